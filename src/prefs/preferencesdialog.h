#pragma once
#include "app/dragtomove.h"
#include "engine/mediaengine.h"
#include "prefs/preferences.h"
#include <QDialog>
#include <QFutureWatcher>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// "Preferences…": every setting of the program in one modal dialog, in
// groups. OK checks every field and writes only when all are sound, and
// then only what changed; Cancel and Escape write nothing. What the engine
// in use cannot do is greyed out with the reason.
class PreferencesDialog : public QDialog, public DragToMove {
    Q_OBJECT
public:
    // What the dialog tells about the engine; asked off the GUI thread.
    struct EngineFacts {
        QString engine; // "yt-dlp 2025.04.30", or empty when none loaded
        MediaEngine::FilesSupport files;
    };
    using EngineProbe = std::function<EngineFacts()>;
    // The update run by "Check now": the lines it says.
    using UpdateCheck = std::function<QStringList()>;

    explicit PreferencesDialog(QWidget *parent = nullptr, EngineProbe probe = EngineProbe(),
                               UpdateCheck update = UpdateCheck());

    // Every field read and checked: empty with the first field's reason and
    // that field, or the reason is empty.
    QString check(QWidget **field = nullptr) const;

    QTabWidget *groups = nullptr;
    QLineEdit *folder = nullptr;
    QLineEdit *parallel = nullptr;
    QLineEdit *rateLimit = nullptr;
    QLineEdit *maxEntries = nullptr;
    QLineEdit *requestSleep = nullptr;
    QLineEdit *archive = nullptr;
    QComboBox *audioFormat = nullptr;
    QLineEdit *audioQuality = nullptr;
    QCheckBox *embedMetadata = nullptr;
    QCheckBox *embedThumbnail = nullptr;
    QCheckBox *embedChapters = nullptr;
    QLineEdit *subtitleLanguages = nullptr;
    QCheckBox *embedSubtitles = nullptr;
    QLineEdit *sponsorRemove = nullptr;
    QLineEdit *sponsorApi = nullptr;
    QLabel *filesNote = nullptr; // what the engine in use cannot do, and why
    QPushButton *signIn = nullptr;
    QCheckBox *engineUpdates = nullptr;
    QLabel *engineInUse = nullptr;
    QPushButton *checkNow = nullptr;
    QLabel *checkResult = nullptr;
    QLabel *problem = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;

public slots:
    void accept() override; // checks, then writes

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *buildDownloads();
    QWidget *buildLists();
    QWidget *buildFiles();
    QWidget *buildSignIn();
    QWidget *buildEngine();
    QLineEdit *field(QWidget *parent, const char *name, const QString &text);
    QPushButton *smallButton(QWidget *parent, const QString &text);
    void fill();
    void audioFormatChanged();
    void engineKnown();
    void startUpdateCheck();
    void greyOut(QWidget *widget, const QString &reason);
    Preferences chosenPreferences() const;

    EngineProbe m_probe;
    UpdateCheck m_update;
    Preferences m_before;
    QFutureWatcher<EngineFacts> m_facts;
    QFutureWatcher<QStringList> m_updateRun;
    MediaEngine::FilesSupport m_support;
};
