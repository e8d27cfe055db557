// The analysis outcome: opening the format dialog and taking its result.
#include "app/window.h"
#include "formats/formatdialog.h"
#include "jobs/outputtemplate.h"
#include <QDateTime>

void Window::getVideo(QVariantList values)
{
    if (takeEntryAnalysis(values))
        return;
    if (deferDialog(values))
        return;
    openFormatDialog(values);
}

void Window::openFormatDialog(const QVariantList &values)
{
    analysisDone(values.value(2).toInt());
    auto *dialog = new FormatDialog(values.value(0).value<MediaInfo>(), values.value(1).toString(),
                                    values.value(2).toInt(), values.value(3).value<EngineInstance>());
    formatDialog = dialog;
    connect(dialog, &FormatDialog::format_finish_signal, this, &Window::formatFinish);
    dialog->setMouseTracking(true);
    // Another row's analysis may open a dialog above this one while it runs;
    // each dialog is released only once its own modal run is over.
    dialog->exec();
    dialog->deleteLater();
    dialogEnded(values.value(2).toInt());
}

void Window::formatFinish(QVariantList values)
{
    if (values.size() == 2 && values.at(0).toString() == QLatin1String("close")) {
        closeRow(values.at(1).toInt());
        return;
    }
    const int r = values.value(6).toInt();
    if (r < 1 || r > formatVaules1List.size())
        return;
    const QString folder = values.value(0).toString();
    browseFileList[r - 1] = folder;
    formatVaules1List[r - 1] = values;
    const QString outmlp = outputTemplate(folder, QDateTime::currentDateTime());
    outmlpList[r - 1] = outmlp;
    download_url(values, outmlp, false, r);
}
