/*
 * Shows the preferences in tabs, checks them on OK and stores what changed. The constructor builds
 * the pages, fills them from the stored settings and then has a worker thread ask about the
 * engine; engineKnown() takes the answer on the dialog's thread and greys out what that engine
 * cannot do. An update check started by hand runs the same way through a second watcher. accept()
 * calls check() first and writes nothing while a field is refused, so the code that stores the
 * values relies on texts that have passed.
 */
#include "prefs/preferencesdialog.h"
#include "app/imagepath.h"
#include "app/signindialog.h"
#include "engine/update/updaterunner.h"
#include "formats/formatdialog.h"
#include "lists/listsettings.h"
#include "platform/signinsetting.h"
#include "platform/usersettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <cmath>

namespace {
const QString kUpdatesKey = QStringLiteral("engine/updates");

// The selectors prefsPanel, prefsTitle and problem match object names set in the constructor;
// renaming one there loses its style.
const char *const kStyle =
    "#prefsPanel{background-color: #F2F2F7;border-radius:8px;}"
    "QLabel{color: #797c8a;font-size:14px;font-family:Calibri;}"
    "QLabel#prefsTitle{color: #2d5283;font-size:18px;}"
    "QLabel#problem{color: #c0392b;}"
    "QCheckBox,QComboBox{color: #797c8a;font-size:14px;font-family:Calibri;}"
    "QCheckBox:disabled,QLabel:disabled,QLineEdit:disabled,QComboBox:disabled{color: #c4c6cf;}"
    "QLineEdit{background-color: #ffffff;color: #797c8a;font-size:14px;font-family:Calibri;"
    "border:1px solid #e3e4ea;border-radius:4px;padding:2px 6px;}"
    "QTabWidget::pane{background-color: #ffffff;border:none;border-radius:4px;}"
    "QTabBar::tab{background: transparent;color: #989898;font-size:16px;font-family:Calibri;padding:6px 10px;}"
    "QTabBar::tab:selected{color: #008cdd;border-bottom:2px solid #008cdd;}";
const char *const kSmallButtonStyle =
    "QPushButton{color:#008cdd;background:transparent;border:none;font-size:14px;font-family:Calibri;}"
    "QPushButton:hover{text-decoration:underline;}QPushButton:disabled{color:#c4c6cf;}";

QFormLayout *formOn(QWidget *page)
{
    auto *form = new QFormLayout(page);
    form->setContentsMargins(24, 20, 24, 20);
    form->setVerticalSpacing(12);
    form->setLabelAlignment(Qt::AlignLeft);
    return form;
}

QLabel *note(QWidget *parent, const QString &text = QString())
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // These labels show paths, settings and update results, where a "<" could otherwise be taken
    // for markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A whole number in [low, high] or the reason it is not.
std::optional<int> wholeField(const QString &text, int low, int high, const QString &what, QString *why)
{
    bool ok = false;
    // Read as 64 bits, so that -5000000000 still gets the message about negative numbers.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (ok && value < 0) {
        *why = QCoreApplication::translate("PreferencesDialog", "%1 cannot be negative.").arg(what);
    } else if (!ok || value < low || value > high) {
        *why = QCoreApplication::translate("PreferencesDialog", "%1 is a whole number from %2 to %3.")
                   .arg(what).arg(low).arg(high);
    } else {
        // The range check makes this narrowing lossless, as both bounds are ints.
        return int(value);
    }
    return std::nullopt;
}

std::optional<double> secondsField(const QString &text, QString *why)
{
    bool ok = false;
    // The C locale comes first, so that 0.75 reads the same everywhere; the user's own locale then
    // allows 0,75 where the comma is the decimal sign.
    double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale().toDouble(text.trimmed(), &ok);
    // A NaN passes both comparisons, since each is false for it, so only isfinite() keeps it out.
    if (ok && value < 0) {
        *why = QCoreApplication::translate("PreferencesDialog", "The request sleep cannot be negative.");
    } else if (!ok || !std::isfinite(value) || value > 60) {
        *why = QCoreApplication::translate("PreferencesDialog", "The request sleep is 0 to 60 seconds.");
    } else {
        return value;
    }
    return std::nullopt;
}

// Tried, not read off the permission bits: an administrator passes those
// everywhere, and a read-only or virtual file system says no only here.
bool writableFolder(const QString &path)
{
    if (!QFileInfo(path).isDir())
        return false;
    // The probe file is removed again when the object goes out of scope at the return.
    QTemporaryFile probe(QDir(path).filePath(QStringLiteral(".quillow-XXXXXX")));
    return probe.open();
}

// Runs on a worker thread, so it must touch no widget; the result travels back through m_facts.
PreferencesDialog::EngineFacts askTheEngine()
{
    PreferencesDialog::EngineFacts facts;
    const MediaEngine::Loaded loaded = MediaEngine::loaded();
    // With no version, facts.engine stays empty, and engineKnown() then says that no engine could
    // be loaded.
    if (!loaded.version.isEmpty())
        facts.engine = QStringLiteral("yt-dlp %1 (%2)").arg(loaded.version, QDir::toNativeSeparators(loaded.folder));
    facts.files = MediaEngine::filesSupport();
    return facts;
}

// Gives its lines only once the run is over, so startUpdateCheck() runs it on a worker thread to
// keep the dialog responsive.
QStringList updateNow()
{
    return UpdateRunner::runOnce(QCoreApplication::applicationFilePath()).allLines();
}

QString signInText(const SignInSetting &setting)
{
    // The browser is tested first, matching the rule in SignInSetting that it wins when both are
    // set.
    if (!setting.browser.isEmpty())
        return PreferencesDialog::tr("Cookies come from the browser %1.").arg(setting.browser);
    if (!setting.cookiesFile.isEmpty())
        return PreferencesDialog::tr("Cookies come from the file %1.").arg(QDir::toNativeSeparators(setting.cookiesFile));
    return PreferencesDialog::tr("No cookies are sent.");
}
} // namespace

// A caller may pass its own probe and update functions; an empty one is replaced by the real one.
// Both run on worker threads, so a replacement must not touch widgets either. m_before keeps the
// preferences as they were at opening: fill() shows them and accept() compares against them.
PreferencesDialog::PreferencesDialog(QWidget *parent, EngineProbe probe, UpdateCheck update)
    : QDialog(parent), m_probe(probe ? std::move(probe) : EngineProbe(askTheEngine)),
      m_update(update ? std::move(update) : UpdateCheck(updateNow)), m_before(Preferences::read())
{
    setObjectName(QStringLiteral("PreferencesDialog"));
    setWindowTitle(tr("Preferences"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // The window itself is see-through, so that the panel's rounded corners do not stand on a
    // square background.
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    setFixedSize(520, 558);
    setStyleSheet(QString::fromLatin1(kStyle));

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("prefsPanel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(40, 24, 40, 20);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(tr("Preferences"), panel);
    title->setObjectName(QStringLiteral("prefsTitle"));
    auto *close = new QPushButton(panel);
    close->setObjectName(QStringLiteral("prefsClose"));
    close->setAccessibleName(tr("Cancel"));
    close->setFixedSize(12, 12);
    close->setStyleSheet(borderImage(QStringLiteral("close2.png")) + QLatin1Char(';'));
    close->setAutoDefault(false);
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(title, 1);
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);

    // Created before the pages, because field() connects each edit to this label. It joins the
    // layout only after the tabs, so that it appears below them.
    problem = note(panel);
    problem->setObjectName(QStringLiteral("problem"));
    groups = new QTabWidget(panel);
    groups->setObjectName(QStringLiteral("groups"));
    groups->addTab(buildDownloads(), tr("Downloads"));
    groups->addTab(buildLists(), tr("Lists"));
    groups->addTab(buildFiles(), tr("Files"));
    groups->addTab(buildSignIn(), tr("Sign in"));
    groups->addTab(buildEngine(), tr("Engine"));
    layout->addWidget(groups, 1);

    layout->addWidget(problem);

    ok = new QPushButton(tr("OK"), panel);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setFixedSize(150, 40);
    ok->setStyleSheet(FormatDialog::buttonStyle(20, true));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    cancel = smallButton(panel, tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addSpacing(16);
    buttons->addWidget(ok);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // Comes after all the pages are built, as it writes to widgets on most of them.
    fill();
    // Centred on the primary screen, as the format dialog is.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move((area.width() - width()) / 2, (area.height() - height()) / 2);
    }

    // Connected before setFuture(), so that a probe that ends at once is not missed. The signal
    // comes through the event loop, after the constructor has returned.
    connect(&m_facts, &QFutureWatcher<EngineFacts>::finished, this, &PreferencesDialog::engineKnown);
    m_facts.setFuture(QtConcurrent::run(m_probe));
}

// Makes a line edit whose object name is also `name`. `problem` must exist before the first call.
QLineEdit *PreferencesDialog::field(QWidget *parent, const char *name, const QString &placeholder)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setPlaceholderText(placeholder);
    // textEdited comes from typing and not from setText(), so the first correction clears the last
    // refusal, while fill() and the Browse buttons leave it alone.
    connect(edit, &QLineEdit::textEdited, problem, &QLabel::clear);
    return edit;
}

QPushButton *PreferencesDialog::smallButton(QWidget *parent, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setStyleSheet(QString::fromLatin1(kSmallButtonStyle));
    // A push button in a dialog is auto-default unless told otherwise, and would take Enter away
    // from OK while it has the focus.
    button->setAutoDefault(false);
    return button;
}

QWidget *PreferencesDialog::buildDownloads()
{
    auto *page = new QWidget;
    QFormLayout *form = formOn(page);
    // The placeholder shows the folder that an empty field stands for.
    folder = field(page, "folder", FormatDialog::desktopFolder());
    auto *browse = smallButton(page, tr("Browse\u2026"));
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString start = folder->text().isEmpty() ? FormatDialog::desktopFolder() : folder->text();
        const QString chosen = QFileDialog::getExistingDirectory(this, QString(), start);
        // Cancelling the file dialog gives an empty text, which must not wipe the field.
        if (!chosen.isEmpty())
            folder->setText(QDir::toNativeSeparators(chosen));
    });
    auto *row = new QHBoxLayout;
    row->addWidget(folder, 1);
    row->addWidget(browse);
    form->addRow(tr("Default folder:"), row);
    parallel = field(page, "parallel", QStringLiteral("3"));
    form->addRow(tr("Downloads at once:"), parallel);
    form->addRow(QString(), note(page, tr("0 means no limit.")));
    rateLimit = field(page, "rateLimit", QStringLiteral("0"));
    form->addRow(tr("Speed limit:"), rateLimit);
    form->addRow(QString(), note(page, tr("Bytes a second for each download, such as 2M or 500K; 0 means no limit.")));
    return page;
}

QWidget *PreferencesDialog::buildLists()
{
    auto *page = new QWidget;
    QFormLayout *form = formOn(page);
    maxEntries = field(page, "maxEntries", QStringLiteral("5000"));
    form->addRow(tr("Entries read:"), maxEntries);
    requestSleep = field(page, "requestSleep", QStringLiteral("0.75"));
    form->addRow(tr("Request sleep (s):"), requestSleep);
    archive = field(page, "archive", tr("one in each folder"));
    auto *browse = smallButton(page, tr("Browse\u2026"));
    connect(browse, &QPushButton::clicked, this, [this] {
        // Picking an archive that already exists is normal, since it goes on being used; a
        // question about overwriting would be misleading.
        const QString chosen = QFileDialog::getSaveFileName(this, QString(), archive->text(), QString(), nullptr,
                                                            QFileDialog::DontConfirmOverwrite);
        if (!chosen.isEmpty())
            archive->setText(QDir::toNativeSeparators(chosen));
    });
    auto *row = new QHBoxLayout;
    row->addWidget(archive, 1);
    row->addWidget(browse);
    form->addRow(tr("Archive file:"), row);
    form->addRow(QString(), note(page, tr("What completes from a list is recorded here, in the engine's own archive "
                                          "format; empty keeps an archive for each folder.")));
    return page;
}

QWidget *PreferencesDialog::buildFiles()
{
    auto *page = new QWidget;
    QFormLayout *form = formOn(page);
    form->setVerticalSpacing(8);
    audioFormat = new QComboBox(page);
    audioFormat->setObjectName(QStringLiteral("audioFormat"));
    // The visible text is "MP3" while the item's data holds the stored name "mp3";
    // chosenPreferences() and audioFormatChanged() read the data, so translating the text changes
    // nothing stored.
    for (const QString &format : Preferences::kAudioFormats)
        audioFormat->addItem(format == QLatin1String("original") ? tr("as downloaded") : format.toUpper(), format);
    // Connected only after the items are in: the first addItem() moves the index from -1 to 0, and
    // audioFormatChanged() would then use audioQuality, which is created just below.
    connect(audioFormat, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PreferencesDialog::audioFormatChanged);
    audioQuality = field(page, "audioQuality", QStringLiteral("192"));
    audioQuality->setFixedWidth(60);
    auto *audioRow = new QHBoxLayout;
    audioRow->addWidget(audioFormat, 1);
    audioRow->addWidget(audioQuality);
    audioRow->addWidget(new QLabel(tr("kbit/s"), page));
    form->addRow(tr("Audio as:"), audioRow);
    embedMetadata = new QCheckBox(tr("Title, artist, date and description in the file"), page);
    embedMetadata->setObjectName(QStringLiteral("embedMetadata"));
    embedThumbnail = new QCheckBox(tr("The thumbnail as the cover"), page);
    embedThumbnail->setObjectName(QStringLiteral("embedThumbnail"));
    embedChapters = new QCheckBox(tr("Chapters in the file"), page);
    embedChapters->setObjectName(QStringLiteral("embedChapters"));
    for (QCheckBox *box : {embedMetadata, embedThumbnail, embedChapters})
        form->addRow(box);
    subtitleLanguages = field(page, "subtitleLanguages", QStringLiteral("all"));
    form->addRow(tr("Subtitles:"), subtitleLanguages);
    embedSubtitles = new QCheckBox(tr("Subtitles inside the video instead of beside it"), page);
    embedSubtitles->setObjectName(QStringLiteral("embedSubtitles"));
    form->addRow(embedSubtitles);
    sponsorRemove = field(page, "sponsorRemove", tr("none; such as sponsor,selfpromo"));
    form->addRow(tr("Cut segments:"), sponsorRemove);
    sponsorApi = field(page, "sponsorApi", tr("the engine's own server"));
    form->addRow(tr("SponsorBlock:"), sponsorApi);
    filesNote = note(page);
    filesNote->setObjectName(QStringLiteral("filesNote"));
    // Stays hidden until engineKnown() has a reason to show.
    filesNote->hide();
    form->addRow(filesNote);
    return page;
}

QWidget *PreferencesDialog::buildSignIn()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 20, 24, 20);
    QLabel *current = note(page, signInText(SignInSetting::read()));
    current->setObjectName(QStringLiteral("signInNow"));
    signIn = smallButton(page, tr("Sign in\u2026"));
    signIn->setObjectName(QStringLiteral("signIn"));
    // The sign-in dialog is shown without waiting, so this handler returns at once and the label
    // is updated when `finished` arrives. The dialog deletes itself on closing.
    connect(signIn, &QPushButton::clicked, this, [this, current] {
        auto *dialog = new SignInDialog(this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        // The setting is read afresh however the dialog was closed. With `current` as the context,
        // the connection ends together with the label.
        connect(dialog, &QDialog::finished, current, [current] { current->setText(signInText(SignInSetting::read())); });
        dialog->show();
    });
    layout->addWidget(current);
    layout->addWidget(signIn, 0, Qt::AlignLeft);
    layout->addStretch(1);
    return page;
}

QWidget *PreferencesDialog::buildEngine()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    engineUpdates = new QCheckBox(tr("Keep the engine up to date (a check at most once a day)"), page);
    engineUpdates->setObjectName(QStringLiteral("engineUpdates"));
    engineInUse = note(page, tr("Looking for the engine\u2026"));
    engineInUse->setObjectName(QStringLiteral("engineInUse"));
    // Selectable, so that the version and folder can be copied.
    engineInUse->setTextInteractionFlags(Qt::TextSelectableByMouse);
    checkNow = smallButton(page, tr("Check now"));
    checkNow->setObjectName(QStringLiteral("checkNow"));
    checkResult = note(page);
    checkResult->setObjectName(QStringLiteral("checkResult"));
    checkResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    connect(checkNow, &QPushButton::clicked, this, &PreferencesDialog::startUpdateCheck);
    // The watcher reports on the dialog's thread, where widgets may be changed. It also ends the
    // wait that startUpdateCheck() began by disabling the button.
    connect(&m_updateRun, &QFutureWatcher<QStringList>::finished, this, [this] {
        checkNow->setEnabled(true);
        checkResult->setText(m_updateRun.result().join(QLatin1Char('\n')));
    });
    layout->addWidget(engineUpdates);
    layout->addWidget(engineInUse);
    layout->addWidget(checkNow, 0, Qt::AlignLeft);
    layout->addWidget(checkResult);
    layout->addStretch(1);
    return page;
}

// Shows the stored values in the very forms the parsers accept, so that OK without a change passes
// the same checks and reads the same values back.
void PreferencesDialog::fill()
{
    const ListSettings lists = ListSettings::read();
    const Preferences &p = m_before;
    folder->setText(QDir::toNativeSeparators(p.folder));
    parallel->setText(QString::number(lists.parallel));
    rateLimit->setText(Preferences::rateText(p.rateLimit));
    maxEntries->setText(QString::number(lists.maxEntries));
    // Written with a dot and at most six significant digits; secondsField() tries the C locale
    // first and so reads this form under every locale.
    requestSleep->setText(QLocale::c().toString(lists.requestSleep, 'g', 6));
    archive->setText(QDir::toNativeSeparators(lists.archive));
    // indexOf() gives -1 for a format not in the list, which would leave the box empty; 0 selects
    // "original".
    audioFormat->setCurrentIndex(qMax(0, Preferences::kAudioFormats.indexOf(p.audioFormat)));
    audioQuality->setText(QString::number(p.audioQuality));
    embedMetadata->setChecked(p.embedMetadata);
    embedThumbnail->setChecked(p.embedThumbnail);
    embedChapters->setChecked(p.embedChapters);
    // The empty list is shown as "all", which parseLanguages() turns back into the empty list.
    subtitleLanguages->setText(p.subtitleLanguages.isEmpty() ? QStringLiteral("all")
                                                             : p.subtitleLanguages.join(QLatin1Char(',')));
    embedSubtitles->setChecked(p.embedSubtitles);
    sponsorRemove->setText(p.sponsorCategories.join(QLatin1Char(',')));
    sponsorApi->setText(p.sponsorApi);
    // A missing key means updates are on; accept() compares with the same default.
    engineUpdates->setChecked(openUserSettings()->value(kUpdatesKey, true).toBool());
    // Called directly, because setCurrentIndex() emits nothing when the index stays the same, as
    // it does for "original" at 0.
    audioFormatChanged();
}

void PreferencesDialog::audioFormatChanged()
{
    const QString format = audioFormat->currentData().toString();
    // The same three formats for which engineFiles() sends a quality; the others have no rate to
    // choose.
    const bool hasRate = format == QLatin1String("mp3") || format == QLatin1String("m4a") || format == QLatin1String("opus");
    // When engineKnown() has greyed out the format, the quality stays off with it.
    audioQuality->setEnabled(hasRate && audioFormat->isEnabled());
}

void PreferencesDialog::greyOut(QWidget *widget, const QString &reason)
{
    widget->setEnabled(false);
    widget->setToolTip(reason);
}

// Runs once the probe has finished. Until then the fields can be used freely, so a user may
// already have typed into one that is greyed out here.
void PreferencesDialog::engineKnown()
{
    const EngineFacts facts = m_facts.result();
    engineInUse->setText(facts.engine.isEmpty() ? tr("No engine could be loaded.") : tr("In use: %1").arg(facts.engine));
    // Kept for check(), which compares the segment categories with it.
    m_support = facts.files;
    // The keys are the names engineFiles() uses for the same features; a new feature there needs
    // its widget here to be greyed out.
    const QMap<QString, QWidget *> widgets{
        {QStringLiteral("audio"), audioFormat},         {QStringLiteral("metadata"), embedMetadata},
        {QStringLiteral("chapters"), embedChapters},    {QStringLiteral("thumbnail"), embedThumbnail},
        {QStringLiteral("embed_subtitles"), embedSubtitles}, {QStringLiteral("sponsorblock"), sponsorRemove}};
    QStringList said;
    for (auto it = m_support.reasons.constBegin(); it != m_support.reasons.constEnd(); ++it) {
        // A reason without a widget in the map greys out nothing, but still appears in the note.
        if (QWidget *widget = widgets.value(it.key()))
            greyOut(widget, it.value());
        // Two fields belong to this key, and the map holds one widget for each.
        if (it.key() == QLatin1String("sponsorblock"))
            greyOut(sponsorApi, it.value());
        // One cause can rule out several features; the note names it once.
        if (!said.contains(it.value()))
            said << it.value();
    }
    // Said on the page too, not only in tooltips a person may never hover.
    filesNote->setText(tr("Greyed out: %1.").arg(said.join(QStringLiteral("; "))));
    filesNote->setVisible(!said.isEmpty());
    // Disabling the format box does not change its index, so the quality field would otherwise
    // stay enabled.
    audioFormatChanged();
}

void PreferencesDialog::startUpdateCheck()
{
    // Stays disabled until the result is in, so that the button cannot start a second run over the
    // first.
    checkNow->setEnabled(false);
    checkResult->setText(tr("Checking\u2026"));
    m_updateRun.setFuture(QtConcurrent::run(m_update));
}

Preferences PreferencesDialog::chosenPreferences() const
{
    // Starts from the stored values, so that a quality which is greyed out and not read below
    // keeps its old number.
    Preferences p = m_before;
    p.folder = folder->text().trimmed();
    // The fallbacks here are for a refused text, which does not occur once check() has passed.
    p.rateLimit = Preferences::parseRate(rateLimit->text()).value_or(0);
    p.audioFormat = audioFormat->currentData().toString();
    if (audioQuality->isEnabled())
        p.audioQuality = Preferences::parseQuality(audioQuality->text()).value_or(p.audioQuality);
    // A greyed-out box still holds the state fill() gave it, so saving with an engine that lacks a
    // feature does not lose the stored choice.
    p.embedMetadata = embedMetadata->isChecked();
    p.embedThumbnail = embedThumbnail->isChecked();
    p.embedChapters = embedChapters->isChecked();
    p.subtitleLanguages = Preferences::parseLanguages(subtitleLanguages->text()).value_or(QStringList());
    p.embedSubtitles = embedSubtitles->isChecked();
    p.sponsorCategories = Preferences::parseCategories(sponsorRemove->text()).value_or(QStringList());
    p.sponsorApi = Preferences::parseApi(sponsorApi->text()).value_or(QString());
    return p;
}

// Returns the reason for the first refusal, following the order of the tabs, and puts the widget
// at fault in `where` when that is not null. An empty text means that everything passed.
QString PreferencesDialog::check(QWidget **where) const
{
    QString why;
    // Holds `why` by reference, so it returns the text that the failed test has just set.
    auto refuse = [&](QWidget *widget) {
        if (where)
            *where = widget;
        return why;
    };
    const QString dir = folder->text().trimmed();
    // An empty folder passes, as it stands for the Desktop.
    if (!dir.isEmpty() && !QFileInfo(dir).isDir()) {
        why = tr("The default folder %1 does not exist.").arg(dir);
        return refuse(folder);
    }
    if (!dir.isEmpty() && !writableFolder(dir)) {
        why = tr("The default folder %1 cannot be written.").arg(dir);
        return refuse(folder);
    }
    // Zero is allowed here, for no limit, while the entries read from a list must be at least 1.
    if (!wholeField(parallel->text(), 0, 1000, tr("Downloads at once"), &why))
        return refuse(parallel);
    if (!Preferences::parseRate(rateLimit->text(), &why))
        return refuse(rateLimit);
    if (!wholeField(maxEntries->text(), 1, 1000000, tr("Entries read"), &why))
        return refuse(maxEntries);
    if (!secondsField(requestSleep->text(), &why))
        return refuse(requestSleep);
    const QString archivePath = archive->text().trimmed();
    if (!archivePath.isEmpty()) {
        const QFileInfo file(archivePath);
        // The first test that fails sets the message. A file that does not exist yet passes as
        // long as its folder can be written; a folder given in place of a file is refused.
        if (!QDir::isAbsolutePath(archivePath))
            why = tr("The archive file needs a full path, such as %1.").arg(QDir::toNativeSeparators(QDir::home().filePath(QStringLiteral("archive.txt"))));
        else if (!writableFolder(file.absolutePath()))
            why = tr("The archive's folder %1 does not exist or cannot be written.").arg(QDir::toNativeSeparators(file.absolutePath()));
        else if (file.exists() && (!file.isFile() || !file.isWritable()))
            why = tr("The archive file %1 cannot be written.").arg(archivePath);
        if (!why.isEmpty())
            return refuse(archive);
    }
    // A greyed-out quality is not checked, since the user could neither reach nor correct it.
    if (audioQuality->isEnabled() && !Preferences::parseQuality(audioQuality->text(), &why))
        return refuse(audioQuality);
    if (!Preferences::parseLanguages(subtitleLanguages->text(), &why))
        return refuse(subtitleLanguages);
    const std::optional<QStringList> categories = Preferences::parseCategories(sponsorRemove->text(), &why);
    if (!categories)
        return refuse(sponsorRemove);
    // While m_support.known is false, only the program's own list in parseCategories() decides.
    // After that, the engine's list can refuse a name the program knows.
    if (m_support.known && sponsorRemove->isEnabled()) {
        for (const QString &category : *categories) {
            if (!m_support.categories.contains(category)) {
                why = tr("The engine in use does not know the segment category %1.").arg(category);
                return refuse(sponsorRemove);
            }
        }
    }
    if (!Preferences::parseApi(sponsorApi->text(), &why))
        return refuse(sponsorApi);
    return QString();
}

void PreferencesDialog::accept()
{
    QWidget *where = nullptr;
    const QString why = check(&where);
    // Also clears an earlier message when everything passes now.
    problem->setText(why);
    if (!why.isEmpty()) {
        // The refused field may be on another tab, and a hidden widget cannot show the focus, so
        // its page is brought forward first.
        for (int i = 0; i < groups->count(); ++i) {
            if (groups->widget(i)->isAncestorOf(where))
                groups->setCurrentIndex(i);
        }
        where->setFocus();
        return; // nothing is written
    }
    const std::unique_ptr<QSettings> settings = openUserSettings();
    // Passing m_before limits the writing to fields changed since the dialog opened, so a value
    // changed elsewhere in the meantime is not overwritten by an untouched field.
    chosenPreferences().writeTo(*settings, &m_before);
    // The list settings and the update switch: only what changed, so that
    // a value the user wrote by hand stays as it is written.
    const ListSettings lists = ListSettings::read();
    // The conversion needs no test of its own, as check() has already held this text to 0 to 1000.
    const int newParallel = parallel->text().trimmed().toInt();
    if (newParallel != lists.parallel)
        settings->setValue(QStringLiteral("downloads/parallel"), newParallel);
    const int newMax = maxEntries->text().trimmed().toInt();
    if (newMax != lists.maxEntries)
        settings->setValue(QStringLiteral("lists/maxEntries"), newMax);
    QString unused;
    // Dereferenced without a test, because check() has accepted the same text; nothing may reach
    // this line without that check.
    const double newSleep = *secondsField(requestSleep->text(), &unused);
    // qFuzzyCompare() is relative, so with 0 on one side it matches only an exact 0. Adding 1 to
    // both makes a tiny rounding difference near 0 count as equal.
    if (!qFuzzyCompare(newSleep + 1, lists.requestSleep + 1))
        settings->setValue(QStringLiteral("lists/requestSleep"), newSleep);
    // Both sides are compared with forward slashes, so that the native form shown in the field
    // does not count as a change.
    const QString newArchive = QDir::fromNativeSeparators(archive->text().trimmed());
    if (newArchive != QDir::fromNativeSeparators(lists.archive)) {
        if (newArchive.isEmpty())
            settings->remove(QStringLiteral("lists/archive"));
        else
            settings->setValue(QStringLiteral("lists/archive"), QDir::toNativeSeparators(newArchive));
    }
    // Comparing with the default of true leaves the key absent when the user has never touched the
    // switch.
    if (engineUpdates->isChecked() != settings->value(kUpdatesKey, true).toBool())
        settings->setValue(kUpdatesKey, engineUpdates->isChecked());
    // Puts the values into storage before the dialog reports that it was accepted.
    settings->sync();
    QDialog::accept();
}

// The window has no frame to move it by, so the mouse events go to the drag helpers instead.
void PreferencesDialog::mousePressEvent(QMouseEvent *event) { dragPress(this, event); }
void PreferencesDialog::mouseMoveEvent(QMouseEvent *event) { dragMove(this, event); }
void PreferencesDialog::mouseReleaseEvent(QMouseEvent *) { dragRelease(); }
