/*
 * Loads the interface images through imagePath and checks their shape, transparency and animation
 * against the places they are shown in. The current folder is switched to an empty temporary one
 * before the first test and switched back after the last, so a lookup that depends on the starting
 * folder fails here.
 */
#include "app/imagepath.h"
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QTemporaryDir>
#include <QtTest>

// The interface images as a user who starts the program from any folder
// gets them: through the compiled-in copies.
class TestImages : public QObject {
    Q_OBJECT
    QTemporaryDir elsewhere;
    // Lets cleanupTestCase leave the temporary folder before the QTemporaryDir member is destroyed
    // and removes it.
    QString startDir;

private slots:
    void initTestCase()
    {
        QVERIFY(elsewhere.isValid());
        startDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(elsewhere.path()));
    }

    void cleanupTestCase() { QDir::setCurrent(startDir); }

    void stretchedImageKeepsItsWidgetsShape_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("widget");
        // These are widget sizes, not image sizes: an image may be larger as long as its
        // proportions match.
        const QList<QPair<const char *, QSize>> images = {
            {"bn150X40.png", {150, 40}},  {"bn150X40-hover.png", {150, 40}}, {"total.png", {16, 16}},
            {"header-logo.png", {315, 49}}, {"menu.png", {15, 11}},         {"min.png", {14, 2}},
            {"close.png", {11, 11}},      {"line.png", {1, 50}},            {"itemimage.png", {90, 90}},
            {"pause.png", {45, 45}},      {"start.png", {45, 45}},          {"browse.png", {45, 45}},
            {"retry.png", {45, 45}},      {"analyzing.png", {15, 15}},      {"time.png", {15, 15}},
            {"size.png", {15, 14}},       {"houzhui.png", {15, 15}},        {"close2.png", {12, 12}},
            {"frame-b.png", {80, 18}},    {"frame-g.png", {80, 18}},
        };
        for (const auto &image : images)
            QTest::newRow(image.first) << QString::fromLatin1(image.first) << image.second;
    }

    // A border image is stretched over its widget: any other shape distorts it.
    void stretchedImageKeepsItsWidgetsShape()
    {
        QFETCH(QString, name);
        QFETCH(QSize, widget);
        const QImage image(imagePath(name));
        QVERIFY2(!image.isNull(), qPrintable(imagePath(name)));
        // Cross-multiplying compares the two proportions exactly, with no rounding from a
        // division. For a 150 x 40 widget, a 300 x 80 image gives 300 * 40 = 80 * 150 = 12000.
        QCOMPARE(qint64(image.width()) * widget.height(), qint64(image.height()) * widget.width());
        // A narrower image would be enlarged and look blurred. With the proportions already equal,
        // the width answers for the height too.
        QVERIFY(image.width() >= widget.width());
        QVERIFY(image.hasAlphaChannel());
    }

    void radioMarkWithoutExtensionIsFoundAndFitsTheRow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("checked") << QStringLiteral("checked");
        QTest::newRow("unchecked") << QStringLiteral("unchecked");
    }

    // Drawn at its own size by the style, inside a 24 px high radio button.
    void radioMarkWithoutExtensionIsFoundAndFitsTheRow()
    {
        QFETCH(QString, name);
        QImageReader reader(imagePath(name));
        // The format is empty when nothing readable is found, so this also catches a name that
        // leads nowhere.
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage image = reader.read();
        QVERIFY(!image.isNull());
        QVERIFY(image.width() >= 12 && image.width() <= 20);
        QCOMPARE(image.height(), image.width());
    }

    // The spinner plays at its own size in a 45 x 45 place, forever, and is
    // see-through where it draws nothing.
    void spinnerIsALoopingAnimationOfItsPlace()
    {
        QMovie movie(imagePath(QStringLiteral("loadgif.gif")));
        QVERIFY(movie.isValid());
        QVERIFY(movie.frameCount() >= 8);
        // Fixes the starting frame that the later one is compared with.
        QVERIFY(movie.jumpToFrame(0));
        const QImage first = movie.currentImage();
        QCOMPARE(first.size(), QSize(45, 45));
        QCOMPARE(qAlpha(first.pixel(0, 0)), 0);
        // Column 22 is the middle of 45, so this point near the top must be fully opaque while the
        // corner is clear.
        QCOMPARE(qAlpha(first.pixel(22, 6)), 255);
        // Goes half way round, 4 steps for 8 frames. A picture equal to the first one there would
        // mean the spinner seems to stand still.
        for (int step = 0; step < movie.frameCount() / 2; ++step)
            QVERIFY(movie.jumpToNextFrame());
        QVERIFY(movie.currentImage() != first);
        QImageReader reader(imagePath(QStringLiteral("loadgif.gif")));
        // QImageReader reports -1 for an animation that repeats without end, and 0 for one that
        // plays once.
        QCOMPARE(reader.loopCount(), -1);
    }
};

QTEST_MAIN(TestImages)
#include "tst_images.moc"
