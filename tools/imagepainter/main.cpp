// Draws every interface image of the program into a folder, and the
// spinner's frames into another for tools/draw-images.sh to join into a GIF.
#include "canvas.h"
#include "drawings.h"
#include "imagetable.h"
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

namespace {
// Carries on after a failure, so one run reports each path that could not be written, and returns
// false if there was one.
bool writeImages(const QDir &out)
{
    bool ok = true;
    for (const ImageEntry &entry : imageTable()) {
        const QImage image = Canvas(entry.displaySize, entry.scale).render(entry.drawing);
        const QString path = out.filePath(entry.fileName);
        // File names may hold a subfolder such as icons/, which save() does not create, so the
        // parent folder is made first. The format is named because "checked" and "unchecked" have
        // no suffix to derive it from.
        if (!QDir().mkpath(QFileInfo(path).path()) || !image.save(path, "PNG")) {
            QTextStream(stderr) << "cannot write " << path << '\n';
            ok = false;
        }
    }
    return ok;
}

// Frames are flattened onto white, the row's own background: a GIF has only
// on/off transparency, so soft edges must already be blended with it.
bool writeSpinnerFrames(const QDir &out)
{
    const SpinnerLayout spinner = spinnerLayout();
    Canvas canvas(spinner.size, 1);
    canvas.setBackground(Qt::white);
    bool ok = true;
    for (int frame = 0; frame < spinner.frameCount; ++frame) {
        const QImage image = canvas.render([&](QPainter &p, const QSizeF &size) {
            drawSpinnerFrame(p, size, frame, spinner.frameCount);
        });
        // Padding to two digits turns frame 3 into frame-03.png, so the names sort in playing
        // order for up to 100 frames.
        const QString name = QStringLiteral("frame-%1.png").arg(frame, 2, 10, QLatin1Char('0'));
        // save() stands left of && so that later frames are still written after one fails.
        ok = image.convertToFormat(QImage::Format_RGB32).save(out.filePath(name), "PNG") && ok;
    }
    return ok;
}

// Prints one tab-separated line per image: file name, drawing, display size and scale. The spinner
// comes last, with the same scale of 1 that writeSpinnerFrames() passes to its canvas.
void printTable()
{
    QTextStream out(stdout);
    for (const ImageEntry &entry : imageTable())
        out << entry.fileName << '\t' << entry.drawingName << '\t' << entry.displaySize.width() << 'x'
            << entry.displaySize.height() << '\t' << entry.scale << '\n';
    const SpinnerLayout spinner = spinnerLayout();
    out << spinner.fileName << '\t' << "drawSpinnerFrame" << '\t' << spinner.size.width() << 'x'
        << spinner.size.height() << '\t' << 1 << '\n';
}
} // namespace

int main(int argc, char **argv)
{
    // Must exist before the drawings run, because Qt's font handling for the logo text needs a
    // QGuiApplication.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // value(0) gives an empty string when there are no arguments, where at(0) would be out of
    // range.
    if (args.value(0) == QLatin1String("--table")) {
        printTable();
        return 0;
    }
    if (args.value(0) == QLatin1String("--frame-delay")) {
        QTextStream(stdout) << spinnerLayout().frameDelayMs << '\n';
        return 0;
    }
    // Wrong usage exits with 2, while a folder or image that cannot be written exits with 1.
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: imagepainter OUTPUT_DIR FRAMES_DIR | --table | --frame-delay\n";
        return 2;
    }
    const QDir out(args.at(0));
    const QDir frames(args.at(1));
    if (!QDir().mkpath(out.path()) || !QDir().mkpath(frames.path()))
        return 1;
    // The spinner frames are skipped when an image failed.
    const bool ok = writeImages(out) && writeSpinnerFrames(frames);
    return ok ? 0 : 1;
}
