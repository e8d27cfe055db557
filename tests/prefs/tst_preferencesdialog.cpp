// The preferences dialog against a settings file of its own: what OK
// writes, what it refuses and why, and that Cancel writes nothing.
#include "lists/listsettings.h"
#include "prefs/preferences.h"
#include "prefs/preferencesdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// An engine that has everything but the cover and knows no "hook" segments.
PreferencesDialog::EngineFacts oldEngine()
{
    // The dialog is given this function and asks it for the facts, so the tests do not depend on
    // an engine installed on the machine.
    PreferencesDialog::EngineFacts facts;
    facts.engine = QStringLiteral("yt-dlp 2023.03.04 (/usr/lib/python3/dist-packages)");
    facts.files.known = true;
    // Maps a feature to the reason it is missing. A feature without an entry counts as present,
    // which is why the metadata box stays enabled with this engine.
    facts.files.reasons.insert(QStringLiteral("thumbnail"), QStringLiteral("this engine has no EmbedThumbnail"));
    facts.files.categories = QStringList{"sponsor", "intro", "outro", "selfpromo", "preview", "filler",
                                         "interaction", "music_offtopic"};
    return facts;
}

PreferencesDialog::EngineFacts fullEngine()
{
    // Built from the old engine so that the two differ just in name, cover and the hook category;
    // a test that behaves differently with each can be traced to one of these.
    PreferencesDialog::EngineFacts facts = oldEngine();
    facts.engine = QStringLiteral("yt-dlp 2026.12.06 (/engine)");
    facts.files.reasons.clear();
    facts.files.categories << QStringLiteral("hook");
    return facts;
}

// Stands in for the update run: the dialog shows the line returned here as the result of its
// check.
QStringList noUpdate() { return {QStringLiteral("engine: yt-dlp 2026.12.06 is current")}; }
} // namespace

class TestPreferencesDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void everyFieldRoundTrips();
    void badInputIsRefused_data();
    void badInputIsRefused();
    void cancelAndEscapeLeaveTheFileByteForByte_data();
    void cancelAndEscapeLeaveTheFileByteForByte();
    void okWithoutChangesLeavesTheFileByteForByte();
    void enterWritesFromAnyField();
    void whatTheEngineLacksIsGreyedWithItsReason();
    void checkNowSaysWhatTheUpdateDid();
    void audioQualityOnlyForFormatsWithABitrate();

private:
    QByteArray fileBytes() const;
    void writeFile(const QByteArray &bytes) const;
    QTemporaryDir m_config;
    QTemporaryDir m_folders;
    // The file QSettings itself uses for this organization and application under the temporary
    // config folder, so tests can look at its bytes directly.
    QString m_file;
};

void TestPreferencesDialog::initTestCase()
{
    // Before any QSettings exists: nothing of the user's is read or written.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    m_file = m_config.filePath(QStringLiteral("Quillow/quillow.conf"));
    // writeFile() opens the file with QFile, which does not create missing folders.
    QDir().mkpath(QFileInfo(m_file).absolutePath());
}

void TestPreferencesDialog::init()
{
    QFile::remove(m_file);
    // QSettings keeps a file's contents in memory for the whole process. Syncing after the removal
    // makes it notice that the file is gone, so that values from the test before do not come back.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quillow", "quillow").sync();
}

QByteArray TestPreferencesDialog::fileBytes() const
{
    QFile file(m_file);
    // A missing file gets a text of its own, so that it is not taken for an empty one and creating
    // the file counts as a change.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

void TestPreferencesDialog::writeFile(const QByteArray &bytes) const
{
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void TestPreferencesDialog::everyFieldRoundTrips()
{
    const QString archivePath = m_folders.filePath(QStringLiteral("archive.txt"));
    {
        PreferencesDialog dialog(nullptr, fullEngine, noUpdate);
        // The engine's facts arrive later, through the event loop, and until then the label starts
        // with Looking. Waiting here means that the hook category below is judged against the full
        // engine's list.
        QTRY_VERIFY(!dialog.engineInUse->text().startsWith(QLatin1String("Looking")));
        dialog.folder->setText(m_folders.path());
        // Zero is a legal number of downloads at once and must be kept as 0; it is not the same as
        // leaving the setting out.
        dialog.parallel->setText(QStringLiteral("0"));
        dialog.rateLimit->setText(QStringLiteral("200K"));
        dialog.maxEntries->setText(QStringLiteral("1000"));
        dialog.requestSleep->setText(QStringLiteral("1.5"));
        dialog.archive->setText(archivePath);
        // The position in kAudioFormats is used as the position in the box, so both must list the
        // formats in the same order.
        dialog.audioFormat->setCurrentIndex(Preferences::kAudioFormats.indexOf(QStringLiteral("mp3")));
        dialog.audioQuality->setText(QStringLiteral("128"));
        dialog.embedMetadata->setChecked(true);
        dialog.embedThumbnail->setChecked(true);
        dialog.embedChapters->setChecked(true);
        // The space is typed on purpose: it must be gone when the next dialog shows the list as
        // en,de.
        dialog.subtitleLanguages->setText(QStringLiteral("en, de"));
        dialog.embedSubtitles->setChecked(true);
        dialog.sponsorRemove->setText(QStringLiteral("sponsor,hook"));
        dialog.sponsorApi->setText(QStringLiteral("http://127.0.0.1:8123/"));
        dialog.engineUpdates->setChecked(false);
        dialog.show();
        QTest::mouseClick(dialog.ok, Qt::LeftButton);
        // Checked before the result, so that a refused field shows its reason in the test's output
        // and not just a wrong result code.
        QCOMPARE(dialog.problem->text(), QString());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    const Preferences p = Preferences::read();
    QCOMPARE(p.folder, m_folders.path());
    QCOMPARE(p.rateLimit, qint64(200 * 1024));
    QCOMPARE(p.audioFormat, QStringLiteral("mp3"));
    QCOMPARE(p.audioQuality, 128);
    QVERIFY(p.embedMetadata && p.embedThumbnail && p.embedChapters && p.embedSubtitles);
    QCOMPARE(p.subtitleLanguages, (QStringList{"en", "de"}));
    QCOMPARE(p.sponsorCategories, (QStringList{"sponsor", "hook"}));
    QCOMPARE(p.sponsorApi, QStringLiteral("http://127.0.0.1:8123"));
    // The one dialog edits values that are read back through two classes, so both have to be
    // checked.
    const ListSettings lists = ListSettings::read();
    QCOMPARE(lists.parallel, 0);
    QCOMPARE(lists.maxEntries, 1000);
    QCOMPARE(lists.requestSleep, 1.5);
    QCOMPARE(lists.archive, archivePath);
    // Read from the file itself, to fix the keys and the stored form: 200K is saved as the number
    // 204800, not as the text typed.
    QSettings settings(m_file, QSettings::IniFormat);
    QCOMPARE(settings.value("engine/updates").toBool(), false);
    QCOMPARE(settings.value("downloads/rateLimit").toLongLong(), qint64(204800));

    // And the next dialog shows what was written.
    PreferencesDialog again(nullptr, fullEngine, noUpdate);
    // The dialog shows paths with the platform's own separators, while the stored ones compared
    // above are left as they were set.
    QCOMPARE(again.folder->text(), QDir::toNativeSeparators(m_folders.path()));
    QCOMPARE(again.parallel->text(), QStringLiteral("0"));
    QCOMPARE(again.rateLimit->text(), QStringLiteral("200K"));
    QCOMPARE(again.maxEntries->text(), QStringLiteral("1000"));
    QCOMPARE(again.requestSleep->text(), QStringLiteral("1.5"));
    QCOMPARE(again.archive->text(), QDir::toNativeSeparators(archivePath));
    QCOMPARE(again.audioFormat->currentData().toString(), QStringLiteral("mp3"));
    QCOMPARE(again.audioQuality->text(), QStringLiteral("128"));
    QVERIFY(again.embedMetadata->isChecked() && again.embedThumbnail->isChecked() && again.embedChapters->isChecked());
    QCOMPARE(again.subtitleLanguages->text(), QStringLiteral("en,de"));
    QVERIFY(again.embedSubtitles->isChecked());
    QCOMPARE(again.sponsorRemove->text(), QStringLiteral("sponsor,hook"));
    QCOMPARE(again.sponsorApi->text(), QStringLiteral("http://127.0.0.1:8123"));
    QVERIFY(!again.engineUpdates->isChecked());
}

void TestPreferencesDialog::badInputIsRefused_data()
{
    // The object name of the line edit, by which the test finds it. Renaming a field in the dialog
    // means changing its rows here.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("group");
    QTest::newRow("folder that does not exist") << "folder" << "/nonexistent/quillow" << "does not exist" << "Downloads";
    // /proc exists, but not even root can create a file in it, so the row also holds when the
    // tests run as root.
    QTest::newRow("folder that cannot be written") << "folder" << "/proc" << "cannot be written" << "Downloads";
    QTest::newRow("negative downloads at once") << "parallel" << "-1" << "cannot be negative" << "Downloads";
    QTest::newRow("negative speed limit") << "rateLimit" << "-200K" << "cannot be negative" << "Downloads";
    QTest::newRow("speed limit in words") << "rateLimit" << "slow" << "such as 2M or 500K" << "Downloads";
    QTest::newRow("negative entries") << "maxEntries" << "-5" << "cannot be negative" << "Lists";
    // Zero is refused for the range and a negative number for its sign, so the two rows expect
    // different reasons.
    QTest::newRow("no entries") << "maxEntries" << "0" << "from 1 to 1000000" << "Lists";
    QTest::newRow("negative sleep") << "requestSleep" << "-0.5" << "cannot be negative" << "Lists";
    QTest::newRow("relative archive") << "archive" << "archive.txt" << "full path" << "Lists";
    QTest::newRow("archive in a folder we cannot write") << "archive" << "/proc/archive.txt" << "cannot be written"
                                                          << "Lists";
    QTest::newRow("archive in no folder") << "archive" << "/nonexistent/archive.txt" << "does not exist" << "Lists";
    QTest::newRow("quality too high") << "audioQuality" << "999" << "32 to 320" << "Files";
    QTest::newRow("not a language") << "subtitleLanguages" << "en,english" << "not a language code" << "Files";
    QTest::newRow("not a category") << "sponsorRemove" << "ads" << "not a segment category" << "Files";
    // hook is a valid category, and the round trip above saves it with the full engine. It is
    // refused here because the old engine's list lacks it.
    QTest::newRow("a category this engine lacks") << "sponsorRemove" << "sponsor,hook" << "does not know" << "Files";
    QTest::newRow("not a server") << "sponsorApi" << "file:///tmp" << "http or https" << "Files";
}

void TestPreferencesDialog::badInputIsRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, reason);
    QFETCH(QString, group);
    // Starts from a file with known contents, so that a partial save before the refusal would show
    // up as changed bytes.
    writeFile("[downloads]\nparallel=2\n");
    const QByteArray before = fileBytes();
    PreferencesDialog dialog(nullptr, oldEngine, noUpdate);
    QTRY_VERIFY(!dialog.engineInUse->text().startsWith(QLatin1String("Looking")));
    // Opus has a bitrate, so the quality field is enabled. Disabled, it could not take the focus
    // that is checked below for its row.
    dialog.audioFormat->setCurrentIndex(Preferences::kAudioFormats.indexOf(QStringLiteral("opus")));
    auto *edit = dialog.findChild<QLineEdit *>(field);
    QVERIFY(edit);
    edit->setText(text);
    // None of the rows expects this group, so the dialog has to switch to the field's group by
    // itself for the check below to pass.
    dialog.groups->setCurrentIndex(4); // refused from another group
    dialog.show();
    // The focus can only be checked once the window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.ok, Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QVERIFY2(dialog.problem->text().contains(reason), qPrintable(dialog.problem->text()));
    QCOMPARE(dialog.groups->tabText(dialog.groups->currentIndex()), group); // shows the field
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(fileBytes(), before);
    // Mended, it goes through.
    edit->setText(QString());
    // The other fields stay empty, which OK accepts: no speed limit, for example, or the engine's
    // own server. The fields named here and below get a number instead.
    if (field == QLatin1String("parallel") || field == QLatin1String("maxEntries"))
        edit->setText(QStringLiteral("7"));
    if (field == QLatin1String("requestSleep") || field == QLatin1String("audioQuality"))
        edit->setText(QStringLiteral("96"));
    // For requestSleep this replaces the 96 set just above, so it is saved as 2 while audioQuality
    // keeps 96.
    if (field == QLatin1String("requestSleep"))
        edit->setText(QStringLiteral("2"));
    QTest::mouseClick(dialog.ok, Qt::LeftButton);
    QVERIFY2(dialog.problem->text().isEmpty(), qPrintable(dialog.problem->text()));
    QVERIFY(!dialog.isVisible());
}

void TestPreferencesDialog::cancelAndEscapeLeaveTheFileByteForByte_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Escape") << true;
}

void TestPreferencesDialog::cancelAndEscapeLeaveTheFileByteForByte()
{
    QFETCH(bool, escape);
    // Written by hand, in an order and form QSettings would not write.
    writeFile("[postprocess]\nembedMetadata=true\naudioFormat=flac\n\n[downloads]\nrateLimit=2M\nparallel = 2\n");
    // Taken before the dialog exists, so that a write while it opens would be noticed as well.
    const QByteArray before = fileBytes();
    PreferencesDialog dialog(nullptr, fullEngine, noUpdate);
    // Shows that the file has been read, so that the new values below are real changes: 2M becomes
    // 500K and 2 downloads become 9.
    QCOMPARE(dialog.rateLimit->text(), QStringLiteral("2M"));
    QCOMPARE(dialog.audioFormat->currentData().toString(), QStringLiteral("flac"));
    dialog.rateLimit->setText(QStringLiteral("500K"));
    dialog.embedMetadata->setChecked(false);
    dialog.parallel->setText(QStringLiteral("9"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (escape) {
        // The key goes to a text field, as it would for a person typing. The line edit does not
        // use Escape, so it passes on to the dialog, which rejects.
        dialog.rateLimit->setFocus();
        QTest::keyClick(dialog.rateLimit, Qt::Key_Escape);
    } else {
        QTest::mouseClick(dialog.cancel, Qt::LeftButton);
    }
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(fileBytes(), before);
}

void TestPreferencesDialog::okWithoutChangesLeavesTheFileByteForByte()
{
    // The spaces around the equals sign would be lost if QSettings wrote the file again, and oops
    // is no number. The dialog must cope with the bad value without replacing it in the file when
    // nothing was changed.
    writeFile("[downloads]\nrateLimit=2M\nparallel = 2\n[lists]\nmaxEntries=oops\n");
    const QByteArray before = fileBytes();
    PreferencesDialog dialog(nullptr, fullEngine, noUpdate);
    dialog.show();
    QTest::mouseClick(dialog.ok, Qt::LeftButton);
    // Without this check the test would also pass if OK had been refused, since then nothing is
    // written either.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(fileBytes(), before);
}

void TestPreferencesDialog::enterWritesFromAnyField()
{
    PreferencesDialog dialog(nullptr, fullEngine, noUpdate);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Brings the Files group forward, because a field on a hidden page cannot take the focus.
    dialog.groups->setCurrentIndex(2);
    dialog.subtitleLanguages->setFocus();
    dialog.subtitleLanguages->setText(QStringLiteral("fr"));
    // Return in a line edit reaches the dialog and must do the same as a click on OK, with no
    // button focused.
    QTest::keyClick(dialog.subtitleLanguages, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(Preferences::read().subtitleLanguages, QStringList{"fr"});
}

void TestPreferencesDialog::whatTheEngineLacksIsGreyedWithItsReason()
{
    PreferencesDialog dialog(nullptr, oldEngine, noUpdate);
    QTRY_COMPARE(dialog.engineInUse->text(), QStringLiteral("In use: yt-dlp 2023.03.04 (/usr/lib/python3/dist-packages)"));
    QVERIFY(!dialog.embedThumbnail->isEnabled());
    QCOMPARE(dialog.embedThumbnail->toolTip(), QStringLiteral("this engine has no EmbedThumbnail"));
    QVERIFY(dialog.embedMetadata->isEnabled());
    // The old engine lacks one category, not the feature, so the field stays usable and hook is
    // refused when typed.
    QVERIFY(dialog.sponsorRemove->isEnabled());
    // isHidden() is used because this dialog is never shown: isVisible() would be false for all
    // its widgets, whatever the note's own state.
    QVERIFY(!dialog.filesNote->isHidden());
    QCOMPARE(dialog.filesNote->text(), QStringLiteral("Greyed out: this engine has no EmbedThumbnail."));
    // An engine that has everything says nothing.
    PreferencesDialog full(nullptr, fullEngine, noUpdate);
    // The note has to be looked at after the engine has answered; before that, its being hidden
    // would prove nothing.
    QTRY_VERIFY(!full.engineInUse->text().startsWith(QLatin1String("Looking")));
    QVERIFY(full.filesNote->isHidden());
    QVERIFY(full.embedThumbnail->isEnabled());
}

void TestPreferencesDialog::checkNowSaysWhatTheUpdateDid()
{
    PreferencesDialog dialog(nullptr, fullEngine, noUpdate);
    dialog.show();
    // The button is in this group, which must be in front for the click to reach it.
    dialog.groups->setCurrentIndex(4);
    QTest::mouseClick(dialog.checkNow, Qt::LeftButton);
    // The result may come after the click has returned, so this waits for it. The button must be
    // usable again by then for another check.
    QTRY_COMPARE(dialog.checkResult->text(), QStringLiteral("engine: yt-dlp 2026.12.06 is current"));
    QVERIFY(dialog.checkNow->isEnabled());
}

void TestPreferencesDialog::audioQualityOnlyForFormatsWithABitrate()
{
    PreferencesDialog dialog(nullptr, fullEngine, noUpdate);
    // Lossless formats have no bitrate to choose, and original means no conversion, so the field
    // is off for these three.
    const QMap<QString, bool> hasRate{{"original", false}, {"mp3", true}, {"m4a", true},
                                      {"opus", true},      {"flac", false}, {"wav", false}};
    for (auto it = hasRate.constBegin(); it != hasRate.constEnd(); ++it) {
        // The state is compared right after the change without waiting, so the dialog has to
        // follow the box at once and not wait for the engine's answer.
        dialog.audioFormat->setCurrentIndex(Preferences::kAudioFormats.indexOf(it.key()));
        QCOMPARE(dialog.audioQuality->isEnabled(), it.value());
    }
}

QTEST_MAIN(TestPreferencesDialog)
#include "tst_preferencesdialog.moc"
