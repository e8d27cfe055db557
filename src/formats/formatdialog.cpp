#include "formats/formatdialog.h"

QString FormatDialog::globalPath;

FormatDialog::FormatDialog(const MediaInfo &info, const QString &url, int row, const EngineInstance &engine)
    : m_info(info), m_url(url), m_row(row), m_engine(engine)
{
    setupUi(this);
}

void FormatDialog::downClick() { hide(); }

void FormatDialog::formatClose()
{
    emit format_finish_signal({QStringLiteral("close"), m_row});
    hide();
}
