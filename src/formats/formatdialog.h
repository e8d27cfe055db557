#pragma once
#include "engine/engineinstance.h"
#include "formats/format.h"
#include "formats/mediainfo.h"
#include <QDialog>
#include <QVariantList>

// The modal dialog in which the user picks a height or an audio format.
class FormatDialog : public QDialog, public Format_Form {
    Q_OBJECT
public:
    FormatDialog(const MediaInfo &info, const QString &url, int row, const EngineInstance &engine);

    static QString globalPath;

signals:
    void format_finish_signal(QVariantList values);

public slots:
    void downClick();
    void formatClose();

private:
    MediaInfo m_info;
    QString m_url;
    int m_row;
    EngineInstance m_engine;
};
