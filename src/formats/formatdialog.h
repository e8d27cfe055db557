#pragma once
#include "app/dragtomove.h"
#include "engine/engineinstance.h"
#include "formats/format.h"
#include "formats/formattables.h"
#include "formats/mediainfo.h"
#include <QDialog>
#include <QList>
#include <QVariantList>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;

// The modal dialog in which the user picks a height or an audio format.
// It ends once, by Download (a FormatChoice) or by any kind of close (the
// close form), and hides itself; the opener deletes it.
class FormatDialog : public QDialog, public Format_Form, public DragToMove {
    Q_OBJECT
public:
    FormatDialog(const MediaInfo &info, const QString &url, int row, const EngineInstance &engine);

    // Last folder chosen with Browse in any dialog of this run.
    static QString globalPath;
    // The folder picker: (parent, start folder) -> chosen folder, empty when
    // cancelled. Replaceable so that Browse can be driven without a desktop.
    static std::function<QString(QWidget *, const QString &)> folderPicker;
    // "<home><separator>Desktop": where the picker starts and the default folder.
    static QString desktopFolder();
    // The folder the dialogs start in: the preference downloads/folder while
    // it names a folder, else the Desktop folder.
    static QString startFolder();
    // Browse: the folder picked, kept as the run's last folder; empty when
    // the picker was cancelled.
    static QString pickFolder(QWidget *parent);
    // The blue button's style sheet, with text of `fontPx` pixels; lit as
    // under the pointer while it has the focus when `focusLit`.
    static QString buttonStyle(int fontPx, bool focusLit = false);

    // What the user has chosen so far.
    QString format, size;
    QString formatAudio, sizeAudio, audioext;
    QString downloadVideoOrAudio = QStringLiteral("0");
    QString downloadThumnail = QStringLiteral("0");
    QString downloadSubtitle = QStringLiteral("0");
    FormatTables tables;

    // Widgets.
    QLabel *label_title = nullptr;
    QLabel *label_title_bottom = nullptr;
    QLabel *label_time = nullptr;
    QLabel *label_duration = nullptr;
    QPushButton *label_close = nullptr;
    QScrollArea *scroll = nullptr;
    QScrollArea *scrollAudio = nullptr; // null when there are no audio rows
    QWidget *topFiller = nullptr;
    QWidget *topFillerAudio = nullptr;
    QList<QRadioButton *> radioButtonList;
    QList<QLabel *> label1List, label5List, label3List;
    QList<QRadioButton *> radioButtonAudioList;
    QList<QLabel *> label1AudioList, label5AudioList, label3AudioList;
    QRadioButton *radioVideo = nullptr;
    QRadioButton *radioAudio = nullptr;
    QLabel *labelVideo = nullptr;
    QLabel *labelAudio = nullptr;
    QButtonGroup *modeGroup = nullptr;
    QCheckBox *checkSubtitle = nullptr;
    QCheckBox *checkThumbnail = nullptr;
    QLabel *labelSubtitle = nullptr;
    QLabel *labelThumbnail = nullptr;
    QLabel *label_save = nullptr;
    QLineEdit *lineEdit = nullptr;
    QPushButton *pushButton1 = nullptr;
    QPushButton *pushButton = nullptr;

    // The FormatChoice that Download would send now.
    QVariantList currentChoice() const;

signals:
    void format_finish_signal(QVariantList values);

public slots:
    void radioClick(QAbstractButton *button);
    void radioAudioClick(QAbstractButton *button);
    void radioVideoOrAudioClick(QAbstractButton *button);
    void changecb(int state);
    void changesb(int state);
    void browseClick();
    void downClick();
    void formatClose();
    // Escape and the window manager's close end the dialog as its close button does.
    void reject() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildAudioList();
    void buildHeader();
    void buildVideoList();
    void buildModeButtons();
    void buildOptions();
    void buildSaveRow();
    QScrollArea *buildListFrame(QWidget **filler);
    QRadioButton *addRadio(QWidget *filler, int i);
    QLabel *addLabel(QWidget *filler, const QRect &geometry, const QString &text, const QString &style);
    QLabel *addOptionLabel(const QRect &geometry, const QString &text, const QString &style);
    bool finishOnce();

    MediaInfo m_info;
    QString m_url;
    int m_row;
    EngineInstance m_engine;
    bool m_finished = false;
};
