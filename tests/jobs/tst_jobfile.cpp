// The file of kept jobs: its format, what a bad file or record does, the
// writing thread and the lock that keeps a second copy from writing.
#include "jobs/jobfile.h"
#include "jobs/jobfilewriter.h"
#include "jobs/jobstore.h"
#include "support/folderaccess.h"
#include "support/pipefile.h"
#include "support/superuser.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <unistd.h> // dup and dup2; mingw-w64 has them too

using RecordChange = std::function<void(QJsonObject &)>;
// Writes lists of kept jobs to JSON and reads them back, both in memory and through files in
// temporary folders, and damages them on the way to see what survives. Helpers build sound
// records, and a RecordChange spoils one of them before decodeJobs or loadJobFile reads the
// result. JobFileWriter is tested for what its thread leaves on disk, and JobStore for who holds
// the lock and so may write. The metatype declarations let the data tables carry these types in
// their columns, from which QFETCH takes them.
Q_DECLARE_METATYPE(RecordChange)
Q_DECLARE_METATYPE(KeptJob)

namespace {
// Builds a paused record that the decoder accepts as it stands, so a test that spoils one field
// knows that field is the reason for a refusal. The title also ends the address, which keeps the
// records of one list apart.
KeptJob sampleJob(const QString &title)
{
    KeptJob job;
    job.address = QStringLiteral("http://127.0.0.1:9/watch?v=") + title;
    // Thirteen fields, found by position: the tests below use 0 for the folder, 2 for the web
    // address, 3 for the duration, 6 for a whole number and 7 for the merge flag. The types matter
    // as much as the order, since a text in place of the flag is refused.
    job.choice = {QStringLiteral("/tmp/videos"), QStringLiteral("2"), job.address, 4.5, QStringLiteral("1.50MB"),
                  QStringLiteral("UnKnown"), 3, true, QStringLiteral("140"), QStringLiteral("0"),
                  QStringLiteral("m4a"), QStringLiteral("1"), QStringLiteral("0")};
    // The template has to lie directly in the folder given as the first field of the choice.
    // Changing one without the other makes the record unsound.
    job.outputTemplate = QStringLiteral("/tmp/videos/2024-03-05-14-07-09_%(title)s.%(ext)s");
    job.offset = 100;
    job.title = title;
    job.size = QStringLiteral("1.50MB");
    job.bar = 104;
    job.percent = QStringLiteral("Completed: 94%");
    job.duration = QStringLiteral("00:04");
    job.extension = QStringLiteral("mp4");
    job.thumbnail = QStringLiteral("http://127.0.0.1:9/thumb.jpg");
    job.device = QStringLiteral("2049");
    job.state = KeptJob::State::Paused;
    return job;
}

// The entry shared by the waiting rows and by rows whose choice is made. Its values lie within the
// ranges that the bad rows below step out of, such as 12 for an index that may run from 1 to
// 10000000.
ListEntryJob sampleEntry()
{
    ListEntryJob entry;
    entry.list = QStringLiteral("http://127.0.0.1:9/playlist?list=PL1");
    entry.index = 12;
    entry.url = QStringLiteral("http://127.0.0.1:9/watch?v=twelve");
    entry.archiveId = QStringLiteral("youtube twelve");
    entry.folder = QStringLiteral("/tmp/videos");
    entry.rule.height = 720;
    entry.rule.audio = false;
    entry.rule.thumbnail = true;
    entry.rule.subtitles = false;
    entry.listId = 3;
    return entry;
}

// A list's row before its turn: no choice yet, only its entry.
KeptJob waitingJob(const QString &title)
{
    // The choice and the template stay empty here, because the decoder refuses a waiting record
    // that has either. The entry is what such a record must have instead.
    KeptJob job;
    job.address = sampleEntry().url;
    job.title = title;
    job.state = KeptJob::State::Waiting;
    job.entry = sampleEntry();
    return job;
}

// Makes `o` a waiting record and applies `change` to its entry.
RecordChange waitingEntry(const std::function<void(QJsonObject &)> &change)
{
    // The record handed in is replaced whole and just its title is kept, so the paused record
    // "two" becomes a waiting record "two". The entry is taken out as a copy, hence the last step
    // that puts it back: without it the change would be lost.
    return [change](QJsonObject &o) {
        o = keptJobToJson(waitingJob(o.value(QStringLiteral("title")).toString()));
        QJsonObject entry = o[QStringLiteral("entry")].toObject();
        change(entry);
        o[QStringLiteral("entry")] = entry;
    };
}

// Covers the common case of waitingEntry, one field set to one value. Removing a field needs
// waitingEntry itself.
RecordChange waitingEntryField(const char *key, const QJsonValue &value)
{
    // The lambda runs long after this call, when the test row is used, so it holds its own copy of
    // the key and not the pointer.
    const QString name = QLatin1String(key);
    return waitingEntry([name, value](QJsonObject &entry) { entry[name] = value; });
}

RecordChange waitingRecord(const std::function<void(QJsonObject &)> &change)
{
    // Here the change gets the whole record and not its entry, so that it can remove the entry,
    // replace it with another type or fill fields that should be empty.
    return [change](QJsonObject &o) {
        o = keptJobToJson(waitingJob(o.value(QStringLiteral("title")).toString()));
        change(o);
    };
}

// The array read from a JSON object is a copy, so the changed one is stored again under the same
// key.
void setChoiceField(QJsonObject &o, int field, const QJsonValue &value)
{
    QJsonArray choice = o[QStringLiteral("choice")].toArray();
    choice[field] = value;
    o[QStringLiteral("choice")] = choice;
}

// Hidden and system entries are listed too, so that a leftover temporary file or a pipe cannot go
// unseen. The order by name lets the tests compare with a fixed list.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A process that holds a kernel lock on `path` until it is killed.
bool holdLock(QProcess &holder, const QString &path)
{
    // The path of the helper program is set by the build. It reports "held" on its output, and
    // waiting for that word keeps a test from opening the store before the lock is taken.
    holder.start(QStringLiteral(QUILLOW_LOCK_HOLDER), {path});
    return holder.waitForReadyRead(10000) && holder.readAll().startsWith("held");
}

// Runs this test function again as the user nobody, on the store at `path`.
void asAnotherUser(const QString &path)
{
    // Root can open files whatever their permissions, so a refused lock file can be tested just
    // from another account. Without the tool that switches accounts the test is skipped, not
    // failed.
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        QSKIP("running as root, and setpriv (util-linux) to run as another user is missing");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable tells the second run to use this store and not to make one of its own, which
    // would also start another run in turn.
    env.insert(QStringLiteral("QUILLOW_TEST_UNOPENABLE_LOCK"), path);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // User and group become 65534, and the further groups of root are dropped so that they give no
    // access either. The name of the current test function as argument limits the second run to
    // that function.
    child.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                          QCoreApplication::applicationFilePath(), QString::fromLatin1(QTest::currentTestFunction())});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    // The output of the second run, both streams merged, becomes the failure message here, since
    // its own checks are otherwise not seen. The exit code of a Qt Test program is the number of
    // failed tests, so 0 means it passed.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
}

// A file of three sound records, with `change` applied to the second one's JSON.
QByteArray fileWithSecondRecord(const std::function<void(QJsonObject &)> &change)
{
    // The sound neighbours on both sides show whether a bad record harms what comes before or
    // after it. A caller that expects the bad one to be skipped should get "one" and "three".
    QJsonArray records;
    for (const char *title : {"one", "two", "three"})
        records.append(keptJobToJson(sampleJob(QLatin1String(title))));
    // Array elements come out as copies as well: the changed object has to be written back to
    // place 1.
    QJsonObject second = records.at(1).toObject();
    change(second);
    records[1] = second;
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), kJobFileVersion}, {QStringLiteral("jobs"), records}})
        .toJson();
}

// Reduces jobs to their titles in list order, so one comparison covers which rows are there, how
// many and in what order.
QStringList titles(const QList<KeptJob> &jobs)
{
    QStringList names;
    for (const KeptJob &job : jobs)
        names << job.title;
    return names;
}

// An existing file is emptied first, so tests can write the same path again. A short write counts
// as a failure, since a test would otherwise run on a cut file.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A paused row, a long list's entries waiting after it, and a paused row
// last, whose file is `size` bytes: as many entries as fit, and the titles
// of the first ones a letter longer for the bytes left over.
QList<KeptJob> jobsOfFileSize(qint64 size)
{
    // The sizes are added up record by record, because encoding the whole list anew for each of
    // thousands of entries would take far too long. The caller checks the sum against the real
    // encoder.
    QList<KeptJob> jobs{sampleJob(QStringLiteral("first"))};
    const KeptJob last = sampleJob(QStringLiteral("last"));
    // Starts with the frame of the file, both paused rows and the comma between them. The last row
    // is thus paid for before the entries are counted, though it is appended at the end.
    qint64 total = encodeJobs({jobs.first(), last}).size();
    // The loop has no end condition of its own: each entry adds to the total until the next one no
    // longer fits.
    for (int index = 1;; ++index) {
        KeptJob entry = waitingJob(QStringLiteral("Entry %1 of the long list").arg(index));
        entry.entry->index = index;
        // A record costs its compact JSON plus one byte for the comma that sets it apart from its
        // neighbour.
        const qint64 record = QJsonDocument(keptJobToJson(entry)).toJson(QJsonDocument::Compact).size() + 1;
        if (total + record > size)
            break;
        total += record;
        jobs << entry;
    }
    // Say 250 bytes are left because the next entry needs 400: rows 1 to 250 then get one "!"
    // each, which is one byte in JSON. Row 0 is the paused one and is passed over. The bytes left
    // are fewer than one record takes, so a list of thousands has titles enough.
    for (qint64 i = 1; i <= size - total; ++i)
        jobs[int(i)].title += QLatin1Char('!');
    jobs << last;
    return jobs;
}

// What the code between start() and the end writes to standard error, from any thread.
class StandardErrorCapture {
public:
    // Redirects the descriptor itself and not a Qt message handler, so that text printed through
    // the C library or by the writing thread is caught too. The copy of descriptor 2 is what end()
    // needs to undo this.
    StandardErrorCapture() : m_saved(::dup(2))
    {
        // The file has no descriptor to redirect to until it is open.
        m_file.open();
        // Text still buffered from before belongs to the old standard error and would otherwise
        // land in the capture.
        std::fflush(stderr);
        ::dup2(m_file.handle(), 2);
    }
    // To be called once, after the writing thread has ended: it closes the saved descriptor, and
    // what is written later goes to the real standard error again.
    QByteArray end()
    {
        // Flushed while the descriptor still points at the file; after the switch, buffered text
        // would miss the capture.
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        // Both descriptors share one file position, which stands after the last captured byte, so
        // reading has to go back to the start.
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    // Deleted together with the capture object, so the text lives on just in the bytes that end()
    // returned.
    QTemporaryFile m_file;
    int m_saved;
};
} // namespace

using Opened = JobStore::Opened;

// Each test that touches the disk works in a temporary folder of its own, so no lock or set-aside
// file carries over to the next. loadJobFile reads a file without taking the lock, which lets a
// test look at the disk while a JobStore still holds it.
class TestJobFile : public QObject {
    Q_OBJECT
private slots:
    void recordsComeBackAsTheyWent()
    {
        QList<KeptJob> jobs{sampleJob(QStringLiteral("one")), sampleJob(QStringLiteral("two"))};
        jobs[1].state = KeptJob::State::Failed;
        // Of the offset, 0 and 100 are the two values accepted; the first record has the other
        // one.
        jobs[1].offset = 0;
        jobs[1].choice[3] = QVariant(); // a page without a duration
        const DecodedJobs decoded = decodeJobs(encodeJobs(jobs));
        // Checked before the jobs, so that a file refused as a whole fails with the decoder's
        // reason and not with a bare count.
        QVERIFY2(decoded.unusable.isEmpty(), qPrintable(decoded.unusable));
        QVERIFY(decoded.skipped.isEmpty());
        QCOMPARE(decoded.jobs.size(), 2);
        QCOMPARE(decoded.jobs.at(0), jobs.at(0));
        QCOMPARE(decoded.jobs.at(1).state, KeptJob::State::Failed);
        // isNull() holds for an empty variant and for one that holds a JSON null, so the test does
        // not depend on which of them the decoder gives back.
        QVERIFY(decoded.jobs.at(1).choice.at(3).isNull());
        // The flag and the number have to return as values of use to the program, not as texts.
        QCOMPARE(decoded.jobs.at(0).choice.at(7).toBool(), true);
        QCOMPARE(decoded.jobs.at(0).choice.at(6).toInt(), 3);
        QCOMPARE(decoded.jobs.at(0).device, QStringLiteral("2049"));
    }

    // A list's rows come back as they went, whether their turn had come or not.
    void listRowsComeBackAsTheyWent_data()
    {
        QTest::addColumn<KeptJob>("job");
        QTest::newRow("a waiting entry") << waitingJob(QStringLiteral("twelve"));
        // The entry has no address of its own, so the job's address is that of the list and the
        // index says which entry is meant.
        KeptJob throughTheList = waitingJob(QString());
        throughTheList.address = sampleEntry().list;
        // An empty address and an empty archive line are accepted, unlike wrong ones. The list id
        // of 0 below is likewise the lowest one allowed, as -1 is refused.
        throughTheList.entry->url.clear();
        throughTheList.entry->archiveId.clear();
        throughTheList.entry->rule.audio = true;
        throughTheList.entry->rule.subtitles = true;
        throughTheList.entry->listId = 0;
        QTest::newRow("a waiting entry only reachable through its list") << throughTheList;
        KeptJob confirmed = sampleJob(QStringLiteral("chosen"));
        // A row keeps its entry after the choice is made. State, choice and template are then
        // those of an ordinary paused job.
        confirmed.entry = sampleEntry();
        QTest::newRow("an entry whose choice is made") << confirmed;
    }

    // Comparing the whole job catches a field that is written but not read, or the other way
    // round, without naming the fields here.
    void listRowsComeBackAsTheyWent()
    {
        QFETCH(KeptJob, job);
        const DecodedJobs decoded = decodeJobs(encodeJobs({job}));
        QVERIFY2(decoded.skipped.isEmpty(), qPrintable(decoded.skipped.join(QLatin1Char('\n'))));
        QCOMPARE(decoded.jobs.size(), 1);
        QVERIFY(decoded.jobs.at(0).entry);
        QCOMPARE(decoded.jobs.at(0), job);
    }

    // Files of the earlier format have no device and no list entry: the
    // device is then not known, and the row came from no list.
    void aRecordWithoutADeviceIsRead()
    {
        QJsonObject record = keptJobToJson(sampleJob(QStringLiteral("old")));
        record.remove(QStringLiteral("device"));
        // A job that came from no list has no such key at all, so nothing needs removing to match
        // the earlier format.
        QVERIFY(!record.contains(QStringLiteral("entry")));
        // The version is the current one: files without these fields carry the same number, so the
        // decoder has to go by the missing keys.
        const DecodedJobs decoded = decodeJobs(QJsonDocument(QJsonObject{{QStringLiteral("version"), kJobFileVersion},
                                                                         {QStringLiteral("jobs"), QJsonArray{record}}})
                                                   .toJson());
        QCOMPARE(decoded.jobs.size(), 1);
        QVERIFY(decoded.jobs.at(0).device.isEmpty());
        QVERIFY(!decoded.jobs.at(0).entry);
    }

    // Each row pairs one change to a sound record with a part of the reason expected for it. The
    // reason matters: without it, a record refused for some other fault would pass the test
    // unnoticed.
    void badRecordIsSkippedAlone_data()
    {
        using Change = RecordChange;
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("why");
        QTest::newRow("template missing") << Change([](QJsonObject &o) { o.remove(QStringLiteral("template")); })
                                          << QStringLiteral("\"template\" is missing");
        QTest::newRow("offset is a text") << Change([](QJsonObject &o) { o[QStringLiteral("offset")] = QStringLiteral("100"); })
                                          << QStringLiteral("\"offset\" is not a whole number");
        QTest::newRow("offset out of range") << Change([](QJsonObject &o) { o[QStringLiteral("offset")] = 50; })
                                             << QStringLiteral("\"offset\" is neither 0 nor 100");
        QTest::newRow("bar beyond 110") << Change([](QJsonObject &o) { o[QStringLiteral("bar")] = 111; })
                                        << QStringLiteral("\"bar\"");
        // Dropping the last of thirteen fields leaves the other twelve in their places and sound,
        // so the count alone is wrong.
        QTest::newRow("choice of twelve fields") << Change([](QJsonObject &o) {
            QJsonArray choice = o[QStringLiteral("choice")].toArray();
            choice.removeLast();
            o[QStringLiteral("choice")] = choice;
        }) << QStringLiteral("\"choice\" is not a confirmed choice");
        // A text that reads like a flag is not converted: the value has to be a JSON true or
        // false.
        QTest::newRow("merge flag is a text") << Change([](QJsonObject &o) {
            QJsonArray choice = o[QStringLiteral("choice")].toArray();
            choice[7] = QStringLiteral("True");
            o[QStringLiteral("choice")] = choice;
        }) << QStringLiteral("\"choice\"");
        QTest::newRow("title is a number") << Change([](QJsonObject &o) { o[QStringLiteral("title")] = 7; })
                                           << QStringLiteral("\"title\" is not a text");
        QTest::newRow("unknown state") << Change([](QJsonObject &o) { o[QStringLiteral("state")] = QStringLiteral("completed"); })
                                       << QStringLiteral("\"state\"");
        // The change leaves an object without fields, so which one the reason names depends on the
        // order of the decoder's checks. Just "is missing" is expected for that.
        QTest::newRow("record is not an object") << Change([](QJsonObject &o) { o = QJsonObject(); })
                                                 << QStringLiteral("is missing");
        // Numbers far out of range are refused before they are converted.
        QTest::newRow("offset beyond any whole number") << Change([](QJsonObject &o) { o[QStringLiteral("offset")] = 1e300; })
                                                        << QStringLiteral("\"offset\" is not a whole number in range");
        // Cut to 32 bits, 4294967296 becomes 0, which is a valid bar. The range therefore has to
        // be checked on the JSON number, before the conversion; the negative value in the next row
        // would turn into 0 too.
        QTest::newRow("bar of 2^32") << Change([](QJsonObject &o) { o[QStringLiteral("bar")] = 4294967296.0; })
                                     << QStringLiteral("\"bar\" is not a whole number in range");
        QTest::newRow("bar below zero") << Change([](QJsonObject &o) { o[QStringLiteral("bar")] = -4294967296.0; })
                                        << QStringLiteral("\"bar\" is not a whole number in range");
        // A crafted file must not make the engine write outside the chosen folder.
        QTest::newRow("relative folder") << Change([](QJsonObject &o) {
            // Folder and template are changed together, so they still agree and the missing root
            // is the one thing wrong.
            setChoiceField(o, 0, QStringLiteral("videos"));
            o[QStringLiteral("template")] = QStringLiteral("videos/2024-03-05-14-07-09_%(title)s.%(ext)s");
        }) << QStringLiteral("\"choice\" holds no absolute folder");
        QTest::newRow("template in another folder")
            << Change([](QJsonObject &o) { o[QStringLiteral("template")] = QStringLiteral("/root/.bashrc"); })
            << QStringLiteral("\"template\" lies outside the chosen folder");
        // The text does begin with the chosen folder, so comparing beginnings is not enough.
        // Resolved, "/tmp/videos/../../etc" is "/etc".
        QTest::newRow("template climbing out of the folder") << Change([](QJsonObject &o) {
            o[QStringLiteral("template")] = QStringLiteral("/tmp/videos/../../etc/2024_%(title)s.%(ext)s");
        }) << QStringLiteral("\"template\" lies outside the chosen folder");
        // Being somewhere below the folder does not do: the file has to lie directly in it.
        QTest::newRow("template in a folder below the chosen one") << Change([](QJsonObject &o) {
            o[QStringLiteral("template")] = QStringLiteral("/tmp/videos/sub/2024_%(title)s.%(ext)s");
        }) << QStringLiteral("\"template\" lies outside the chosen folder");
        // The folder matches, but nothing follows the last slash, so there is no file name.
        QTest::newRow("template without a name")
            << Change([](QJsonObject &o) { o[QStringLiteral("template")] = QStringLiteral("/tmp/videos/"); })
            << QStringLiteral("\"template\" lies outside the chosen folder");
        // Windows' own ways to point elsewhere: another machine's share, a
        // device path, a drive without its root, a colon in the name.
        if (QSysInfo::productType() == QLatin1String("windows")) {
            // Puts the template into the same folder, so that the two agree and the form of the
            // folder is the one reason left to refuse the record. These rows are added on Windows
            // alone, because elsewhere a colon or a backslash is an ordinary character in a name.
            const auto placed = [](const QString &folder) {
                return Change([folder](QJsonObject &o) {
                    setChoiceField(o, 0, folder);
                    o[QStringLiteral("template")] = folder + QStringLiteral("/2024-03-05-14-07-09_%(title)s.%(ext)s");
                });
            };
            const QString noFolder = QStringLiteral("\"choice\" holds no absolute folder");
            QTest::newRow("folder on another machine's share") << placed(QStringLiteral("//host/share/videos")) << noFolder;
            QTest::newRow("folder on a share, backslashes") << placed(QStringLiteral("\\\\host\\share")) << noFolder;
            QTest::newRow("device path") << placed(QStringLiteral("\\\\?\\C:\\videos")) << noFolder;
            QTest::newRow("device path with a dot") << placed(QStringLiteral("\\\\.\\C:\\videos")) << noFolder;
            // On Windows this means a folder relative to the current one on drive C, so where it
            // leads depends on the running process.
            QTest::newRow("drive without its root") << placed(QStringLiteral("C:videos")) << noFolder;
            QTest::newRow("template name with a drive") << Change([](QJsonObject &o) {
                o[QStringLiteral("template")] = QStringLiteral("/tmp/videos/C:x_%(title)s.%(ext)s");
            }) << QStringLiteral("\"template\" lies outside the chosen folder");
            QTest::newRow("entry folder on a share") << waitingEntryField("folder", QStringLiteral("//host/share"))
                                                     << QStringLiteral("\"entry.folder\" is not an absolute folder");
        }
        // Tested on every system, unlike the rows above: a backslash is refused even where it
        // would be a plain character of the name.
        QTest::newRow("template name with a backslash") << Change([](QJsonObject &o) {
            o[QStringLiteral("template")] = QStringLiteral("/tmp/videos/..\\..\\x_%(title)s.%(ext)s");
        }) << QStringLiteral("\"template\" lies outside the chosen folder");
        // The name "http.mp4" puts the letters "http" into an address of another scheme. A decoder
        // that searched the text for them would let it through; the other address rows use the
        // same trick.
        QTest::newRow("ftp page address")
            << Change([](QJsonObject &o) { o[QStringLiteral("address")] = QStringLiteral("ftp://h/http.mp4"); })
            << QStringLiteral("\"address\" is not a web address");
        QTest::newRow("file address in the choice")
            << Change([](QJsonObject &o) { setChoiceField(o, 2, QStringLiteral("file:///x/http.txt")); })
            << QStringLiteral("\"choice\" holds no web address");
        QTest::newRow("thumbnail from a file")
            << Change([](QJsonObject &o) { o[QStringLiteral("thumbnail")] = QStringLiteral("file:///etc/shadow"); })
            << QStringLiteral("\"thumbnail\" is not a web address");
        QTest::newRow("device that is no number")
            << Change([](QJsonObject &o) { o[QStringLiteral("device")] = QStringLiteral("sda1"); })
            << QStringLiteral("\"device\" is not a device number");
        // A waiting row has no choice yet, and its entry says what it will be.
        QTest::newRow("waiting record with a choice") << waitingRecord([](QJsonObject &o) {
            // The choice is taken from a sound paused record, so its contents give no cause for
            // refusal. Its presence in a waiting record does.
            o[QStringLiteral("choice")] = keptJobToJson(sampleJob(QStringLiteral("x")))[QStringLiteral("choice")];
        }) << QStringLiteral("\"choice\" is not empty in a waiting record");
        QTest::newRow("waiting record with a template") << waitingRecord([](QJsonObject &o) {
            o[QStringLiteral("template")] = QStringLiteral("/tmp/videos/2024_%(title)s.%(ext)s");
        }) << QStringLiteral("\"template\" is not empty in a waiting record");
        QTest::newRow("waiting record without an entry")
            << waitingRecord([](QJsonObject &o) { o.remove(QStringLiteral("entry")); })
            << QStringLiteral("\"entry\" is missing from a waiting record");
        // The page address is checked for waiting records as well, not just for those with a
        // choice.
        QTest::newRow("waiting record fetching a file") << waitingRecord([](QJsonObject &o) {
            o[QStringLiteral("address")] = QStringLiteral("file:///etc/http");
        }) << QStringLiteral("\"address\" is not a web address");
        QTest::newRow("entry that is no object")
            << waitingRecord([](QJsonObject &o) { o[QStringLiteral("entry")] = QStringLiteral("entry"); })
            << QStringLiteral("\"entry\" is not an object");
        QTest::newRow("entry without its list") << waitingEntry([](QJsonObject &e) { e.remove(QStringLiteral("list")); })
                                                << QStringLiteral("\"entry.list\" is missing");
        QTest::newRow("entry list that is a file") << waitingEntryField("list", QStringLiteral("file:///x/http"))
                                                   << QStringLiteral("\"entry.list\" is not a web address");
        QTest::newRow("entry url that is no web address") << waitingEntryField("url", QStringLiteral("ftp://h/http"))
                                                          << QStringLiteral("\"entry.url\" is not a web address");
        // An empty address is allowed here but another type is not, so the number must not be read
        // as an empty text.
        QTest::newRow("entry url that is a number") << waitingEntryField("url", 7)
                                                    << QStringLiteral("\"entry.url\" is not a text");
        QTest::newRow("entry folder that is relative") << waitingEntryField("folder", QStringLiteral("videos"))
                                                       << QStringLiteral("\"entry.folder\" is not an absolute folder");
        // Indexes count from 1. This row and the next stand just outside both ends of the range, 1
        // to 10000000.
        QTest::newRow("entry index 0") << waitingEntryField("index", 0)
                                       << QStringLiteral("\"entry.index\" is not a whole number in range");
        QTest::newRow("entry index beyond the largest") << waitingEntryField("index", 10000001)
                                                        << QStringLiteral("\"entry.index\" is not a whole number in range");
        // Converting to an integer would make this 2 and so quietly point at another entry of the
        // list.
        QTest::newRow("entry index with a fraction") << waitingEntryField("index", 2.5)
                                                     << QStringLiteral("\"entry.index\" is not a whole number in range");
        QTest::newRow("entry height 0") << waitingEntryField("height", 0)
                                        << QStringLiteral("\"entry.height\" is not a whole number in range");
        QTest::newRow("entry height beyond 100000") << waitingEntryField("height", 100001)
                                                    << QStringLiteral("\"entry.height\" is not a whole number in range");
        QTest::newRow("entry audio as a text") << waitingEntryField("audio", QStringLiteral("true"))
                                               << QStringLiteral("\"entry.audio\" is not true or false");
        // 1 does not count as true, just as the text "true" in the row before does not.
        QTest::newRow("entry thumbnail as a number") << waitingEntryField("thumbnail", 1)
                                                     << QStringLiteral("\"entry.thumbnail\" is not true or false");
        QTest::newRow("entry without subtitles")
            << waitingEntry([](QJsonObject &e) { e.remove(QStringLiteral("subtitles")); })
            << QStringLiteral("\"entry.subtitles\" is missing");
        // The archive holds one entry per line, so a line break within the id would add two of
        // them, "youtube a" and "generic b".
        QTest::newRow("entry archive id of two lines") << waitingEntryField("archiveId", QStringLiteral("youtube a\ngeneric b"))
                                                       << QStringLiteral("\"entry.archiveId\" is not an archive line");
        QTest::newRow("entry archive id of 201 characters") << waitingEntryField("archiveId", QString(201, QLatin1Char('a')))
                                                            << QStringLiteral("\"entry.archiveId\" is not an archive line");
        QTest::newRow("entry list id below zero") << waitingEntryField("listId", -1)
                                                  << QStringLiteral("\"entry.listId\" is not a whole number in range");
        // The second record is a paused one here, with an entry added. The entry is checked
        // although the record already has its choice.
        QTest::newRow("confirmed record with an entry folder that is relative") << Change([](QJsonObject &o) {
            QJsonObject entry = keptJobToJson(waitingJob(QString()))[QStringLiteral("entry")].toObject();
            entry[QStringLiteral("folder")] = QStringLiteral("videos");
            o[QStringLiteral("entry")] = entry;
        }) << QStringLiteral("\"entry.folder\" is not an absolute folder");
    }

    void badRecordIsSkippedAlone()
    {
        QFETCH(RecordChange, change);
        QFETCH(QString, why);
        const DecodedJobs decoded = decodeJobs(fileWithSecondRecord(change));
        QVERIFY(decoded.unusable.isEmpty());
        // The records around the bad one are still there, in their order.
        QCOMPARE(titles(decoded.jobs), QStringList({QStringLiteral("one"), QStringLiteral("three")}));
        QCOMPARE(decoded.skipped.size(), 1);
        // Records are counted from 1 in messages, so the one at place 1 of the array is called
        // record 2.
        QVERIFY2(decoded.skipped.at(0).startsWith(QStringLiteral("record 2 skipped: ")), qPrintable(decoded.skipped.at(0)));
        QVERIFY2(decoded.skipped.at(0).contains(why), qPrintable(decoded.skipped.at(0)));
    }

    // The second column says whether the file itself is moved away. A file that cannot be read as
    // a list is moved, while one with a bad record stays in place and is copied.
    void unusableFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("setAside");
        QTest::addColumn<QStringList>("restored");
        const QStringList none;
        QTest::newRow("not JSON") << QByteArray("{\"version\": 1, \"jobs\": [{\"addr") << true << none;
        // The length is given because the first byte is zero: taken as a C string, the array would
        // be empty and repeat the next row. Four bytes and the seven letters make 11.
        QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe\x01garbage", 11) << true << none;
        // An existing file without contents counts as damaged, in contrast to a missing file,
        // which is an ordinary first start.
        QTest::newRow("empty file") << QByteArray() << true << none;
        QTest::newRow("a list, not an object") << QByteArray("[1, 2]") << true << none;
        QTest::newRow("no version") << QByteArray("{\"jobs\": []}") << true << none;
        // A file of a later format is moved away whole, not read as far as it is understood, so
        // its contents are not lost when this program writes its own.
        QTest::newRow("newer format") << QByteArray("{\"version\": 2, \"jobs\": []}") << true << none;
        QTest::newRow("one bad record")
            << fileWithSecondRecord([](QJsonObject &o) { o.remove(QStringLiteral("choice")); }) << false
            << QStringList({QStringLiteral("one"), QStringLiteral("three")});
    }

    void unusableFileIsSetAside()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, setAside);
        QFETCH(QStringList, restored);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("jobs.json"));
        QVERIFY(writeFile(path, bytes));
        // An earlier set-aside of the same second is not written over.
        const QDateTime now(QDate(2024, 3, 5), QTime(14, 7, 9));
        // With that name taken, the copy has to get the ending "-2", which the checks below look
        // for.
        QVERIFY(writeFile(path + QStringLiteral(".bad-20240305-140709"), "earlier"));

        const LoadedJobs loaded = loadJobFile(path, now);
        QCOMPARE(titles(loaded.jobs), restored);
        // One message per file, on one line, however the file is damaged.
        QCOMPARE(loaded.problems.size(), 1);
        QVERIFY(!loaded.problems.at(0).contains(QLatin1Char('\n')));
        // True for just one of the two outcomes: a moved file is gone from its place, a copied one
        // is still there for the next write to replace.
        QCOMPARE(QFile::exists(path), !setAside);
        if (!restored.isEmpty()) {
            // Skipped records are gone from the next write: the file as it was is kept.
            const QString copy = path + QStringLiteral(".bad-20240305-140709-2");
            QVERIFY2(loaded.problems.at(0).contains(QStringLiteral("kept as ") + copy), qPrintable(loaded.problems.at(0)));
            QFile kept(copy);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), bytes);
        }
        if (setAside) {
            const QString aside = path + QStringLiteral(".bad-20240305-140709-2");
            QVERIFY2(loaded.problems.at(0).contains(aside), qPrintable(loaded.problems.at(0)));
            QFile kept(aside);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            // The kept file equals the damaged one byte for byte, so nothing was tidied up or
            // encoded anew on the way.
            QCOMPARE(kept.readAll(), bytes);
        }
    }

    void missingFileIsAnEmptyList()
    {
        QTemporaryDir dir;
        const LoadedJobs loaded = loadJobFile(dir.filePath(QStringLiteral("jobs.json")));
        QVERIFY(loaded.jobs.isEmpty());
        QVERIFY(loaded.problems.isEmpty());
        // Reading must not create anything either, neither an empty list nor a set-aside file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    }

    void writerKeepsTheNewestListOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data/app/jobs.json")); // the folders do not exist yet
        {
            JobFileWriter writer(path);
            // Lists arrive faster than they can be written, and each replaces the one still
            // waiting, since it holds the complete state. Skipping the older ones loses nothing.
            for (int i = 0; i < 200; ++i)
                writer.submit({sampleJob(QString::number(i))});
            // Returns when the newest list is on disk, so the file can be read right after it.
            writer.flush();
            QCOMPARE(titles(loadJobFile(path).jobs), QStringList{QStringLiteral("199")});
            // How many of the 200 lists were written depends on how the threads ran. One write is
            // the least there can be.
            QVERIFY(writer.writes() >= 1);
            // No flush follows, so this list may still be waiting when the writer goes out of
            // scope.
            writer.submit({sampleJob(QStringLiteral("last"))});
        } // the destructor writes what still waits
        QCOMPARE(titles(loadJobFile(path).jobs), QStringList{QStringLiteral("last")});
        // Replaced at once: no temporary file stays beside it.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("data/app"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("jobs.json")});
    }

    // The rows a file too small for all of them leaves out: waiting ones
    // first, the last first, then started ones, the last first. Rows by
    // title: upper case started (paused), lower case waiting.
    void rowsLeftOutOfABoundedFile_data()
    {
        QTest::addColumn<QStringList>("roomFor"); // the bound: the size of a file of these rows
        QTest::addColumn<int>("less");            // less this many bytes
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<int>("waitingLeftOut");
        QTest::addColumn<int>("startedLeftOut");
        const QStringList all{"A", "b", "c", "D"};
        QTest::newRow("all fit") << all << 0 << all << 0 << 0;
        // One byte too few costs a whole row. It is "c", the last waiting one, and not "D", which
        // stands later in the file but has been started.
        QTest::newRow("a byte short") << all << 1 << QStringList{"A", "b", "D"} << 1 << 0;
        QTest::newRow("room for the started rows") << QStringList{"A", "D"} << 0 << QStringList{"A", "D"} << 2 << 0;
        // With room for "A" alone, "c" and "b" go first, and as that is not enough "D" goes too:
        // two waiting rows and one started.
        QTest::newRow("room for the first row") << QStringList{"A"} << 0 << QStringList{"A"} << 2 << 1;
        // The bound is the size of a file with an empty list, so what is written is still a sound
        // file that decodes to no rows.
        QTest::newRow("room for no row") << QStringList{} << 0 << QStringList{} << 2 << 2;
    }

    void rowsLeftOutOfABoundedFile()
    {
        QFETCH(QStringList, roomFor);
        QFETCH(int, less);
        QFETCH(QStringList, kept);
        QFETCH(int, waitingLeftOut);
        QFETCH(int, startedLeftOut);
        // The names alone say which kind of row is meant, so the same function builds the rows for
        // the bound and those to be fitted into it.
        const auto rows = [](const QStringList &names) {
            QList<KeptJob> jobs;
            for (const QString &name : names)
                jobs << (name == name.toUpper() ? sampleJob(name) : waitingJob(name));
            return jobs;
        };
        // The bound is measured with the encoder itself and not written as a number, so it stays
        // right when the record format changes.
        const qint64 bound = encodeJobs(rows(roomFor)).size() - less;
        const BoundedJobs bounded = encodeJobsWithin(rows({"A", "b", "c", "D"}), bound);
        // Not an equality: dropping whole rows can leave bytes unused, as in the row that is one
        // byte short.
        QVERIFY(bounded.bytes.size() <= bound);
        const DecodedJobs decoded = decodeJobs(bounded.bytes);
        // Leaving rows out must not break the JSON around them, for instance with a comma too
        // many.
        QVERIFY2(decoded.unusable.isEmpty(), qPrintable(decoded.unusable));
        QCOMPARE(titles(decoded.jobs), kept);
        QCOMPARE(bounded.waitingLeftOut, waitingLeftOut);
        QCOMPARE(bounded.startedLeftOut, startedLeftOut);
    }

    // A list of some 23,000 waiting entries fills the file: the writer and
    // the reader agree on its bound. At the bound every row is written and
    // read back; a byte over, the last waiting row is left out, said on
    // standard error, and the rest read back, the started row after it too.
    void theWriterStaysWithinTheReadersBound_data()
    {
        QTest::addColumn<int>("over"); // bytes past the bound with every row in
        QTest::addColumn<int>("leftOut");
        QTest::newRow("at the bound") << 0 << 0;
        QTest::newRow("a byte over it") << 1 << 1;
    }

    // Writes through the real writer and reads with the real loader, as each could hold to a limit
    // of its own. A reader with a lower one would set aside a file that the writer had just made.
    void theWriterStaysWithinTheReadersBound()
    {
        QFETCH(int, over);
        QFETCH(int, leftOut);
        const QList<KeptJob> jobs = jobsOfFileSize(kLargestJobFile + over);
        // Proves the sum in jobsOfFileSize against the encoder. If it were off by a byte, the two
        // rows would no longer stand on either side of the bound.
        QCOMPARE(qint64(encodeJobs(jobs).size()), kLargestJobFile + over);
        QVERIFY(jobs.size() > 20000);
        QStringList expected = titles(jobs);
        // The very last title is that of the paused row, so the last waiting one stands just
        // before it.
        if (leftOut)
            expected.removeAt(expected.size() - 2); // the last waiting row
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("jobs.json"));
        // Begun before the writer exists, so that nothing its thread says is missed.
        StandardErrorCapture errors;
        {
            JobFileWriter writer(path);
            writer.submit(jobs);
        }
        // The writer is gone by now and its thread with it. This comes before the checks because a
        // failed check leaves the function, and its message should reach the real standard error.
        const QByteArray said = errors.end();
        QVERIFY(QFileInfo(path).size() <= kLargestJobFile);
        const LoadedJobs loaded = loadJobFile(path);
        QVERIFY2(loaded.problems.isEmpty(), qPrintable(loaded.problems.join(QLatin1Char('\n'))));
        QCOMPARE(titles(loaded.jobs), expected);
        if (leftOut)
            QVERIFY2(said.contains(": 1 waiting row is not kept in it"), said.constData());
        else
            QCOMPARE(said, QByteArray());
    }

    void onlyTheFirstCopyWrites()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("jobs.json"));
        // Held by a pointer so that it can be destroyed in the middle of the test, while the other
        // stores live on.
        auto first = std::make_unique<JobStore>(path);
        QCOMPARE(first->open(), Opened::Writer);
        first->save({sampleJob(QStringLiteral("first"))});
        // The second store must find this list on disk, not still on its way there.
        first->flush();

        JobStore second(path);
        // Both stores belong to one process here, so the lock has to keep out a second store there
        // too and not just another program.
        QCOMPARE(second.open(), Opened::HeldByAnotherCopy);
        QVERIFY(!second.isWriter());
        QVERIFY(second.load().jobs.isEmpty()); // the first copy's jobs are not taken over
        // Saving through a store that is not the writer has no effect. Were it written, the empty
        // list would replace the row of the first copy.
        second.save({});
        second.flush();
        QCOMPARE(titles(loadJobFile(path).jobs), QStringList{QStringLiteral("first")});

        // Destroying the store lets the lock go, and a store opened afterwards becomes the writer
        // and gets the rows.
        first.reset();
        JobStore third(path);
        QCOMPARE(third.open(), Opened::Writer);
        QCOMPARE(titles(third.load().jobs), QStringList{QStringLiteral("first")});
    }

    // Lock files as a copy of an earlier version left them when it was
    // killed: its process number and name, on this host or another. In a PID
    // namespace of its own the program gets the same small number at every
    // start, so the number may even be that of a live process.
    void leftoverLockIsTakenOver_data()
    {
        QTest::addColumn<QByteArray>("contents");
        // The number and the host are those of this test, so a check for whether that process
        // lives would say yes. The store has to be opened all the same.
        QTest::newRow("a live process on this host") << QByteArray::number(QCoreApplication::applicationPid()) + "\nquillow\n" + QSysInfo::machineHostName().toUtf8() + "\n";
        QTest::newRow("a process on another host") << QByteArray("2\nquillow\nother-machine.example\n");
        QTest::newRow("empty") << QByteArray();
    }

    void leftoverLockIsTakenOver()
    {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("jobs.json"));
        // The contents are left over but nobody holds the lock on the file, and that alone
        // decides.
        QVERIFY(writeFile(path + QStringLiteral(".lock"), contents));
        // The temporary file of a write it did not finish, and the user's own files.
        QVERIFY(writeFile(path + QStringLiteral(".unfinished-Ab12Cd"), "{\"version\":1,\"jo"));
        QVERIFY(writeFile(path + QStringLiteral(".backup"), "the user's"));
        // Has the same ending as the temporary file but lacks "unfinished-", so clearing up by the
        // random letters alone would delete it.
        QVERIFY(writeFile(path + QStringLiteral(".Ab12Cd"), "the user's"));
        QVERIFY(writeFile(path, encodeJobs({sampleJob(QStringLiteral("kept"))})));

        JobStore store(path);
        QCOMPARE(store.open(), Opened::Writer);
        QCOMPARE(titles(store.load().jobs), QStringList{QStringLiteral("kept")});
        // The list names what must be left: just the ".unfinished-" file is gone, and the lock
        // file is there because the store is still open.
        QCOMPARE(filesIn(dir.path()), QStringList({QStringLiteral("jobs.json"), QStringLiteral("jobs.json.Ab12Cd"),
                                                   QStringLiteral("jobs.json.backup"), QStringLiteral("jobs.json.lock")}));
        // The lock file stays, and is never removed.
        store.close(10000);
        QVERIFY(QFileInfo::exists(path + QStringLiteral(".lock")));
    }

    // A pipe or a folder in the file's place, or a file far too large, is set
    // aside; a pipe without blocking the start.
    void fileThatIsNoListIsSetAside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a pipe") << "fifo";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a file over the cap") << "large";
    }

    // None of these can be read as a list, so the outcome is the same for them: no jobs, one
    // message and a free path for the next write.
    void fileThatIsNoListIsSetAside()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("jobs.json"));
        if (kind == QLatin1String("fifo")) {
            QString why;
            if (!makePipeFile(path, &why))
                QSKIP(qPrintable(why));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else {
            // A sound list, padded past the cap with blanks JSON allows.
            QByteArray bytes = encodeJobs({sampleJob(QStringLiteral("one"))});
            // The blanks alone fill the bound and the list comes on top, so the file is too large
            // by the length of the list. As it is still valid JSON, its size is the one reason to
            // refuse it.
            bytes.append(QByteArray(int(kLargestJobFile), ' '));
            QVERIFY(writeFile(path, bytes));
        }
        const QDateTime now(QDate(2024, 3, 5), QTime(14, 7, 9));
        // Runs on another thread because opening a pipe that nobody writes to can block for good,
        // and the test would then hang without a result.
        auto loading = std::async(std::launch::async, [&] { return loadJobFile(path, now); });
        if (loading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Opening the other end and closing it gives the reader an end of file. Without that
            // the test could not even fail, because the future from std::async waits for its
            // thread when it is destroyed.
            QFile writer(path); // lets the blocked read end
            writer.open(QIODevice::WriteOnly);
            writer.close();
            loading.wait();
            QFAIL("reading the file blocked");
        }
        const LoadedJobs loaded = loading.get();
        QVERIFY(loaded.jobs.isEmpty());
        QCOMPARE(loaded.problems.size(), 1);
        QVERIFY2(loaded.problems.at(0).contains(QStringLiteral("set aside as ") + path + QStringLiteral(".bad-20240305-140709")),
                 qPrintable(loaded.problems.at(0)));
        // The path has to be free: a pipe or a folder left there would stand in the way of the
        // next list.
        QVERIFY(!QFileInfo::exists(path));
    }

    // Each start that skips a record keeps a copy; only the newest five stay,
    // and names that are not such copies are left alone.
    void onlyTheNewestFiveBadCopiesStay()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("jobs.json"));
        // Begins like a copy but has no date after it, so it neither counts towards the five nor
        // is removed.
        QVERIFY(writeFile(path + QStringLiteral(".bad-notes"), "mine"));
        QVERIFY(writeFile(path + QStringLiteral(".backup"), "mine"));
        const QByteArray bytes = fileWithSecondRecord([](QJsonObject &o) { o.remove(QStringLiteral("choice")); });
        // Eight starts at the seconds 0 to 6 and then 6 again give eight copies, the last of them
        // ending in "-2". The five newest are 3, 4, 5, 6 and 6-2, so those of 0, 1 and 2 go.
        for (int second = 0; second < 8; ++second) {
            QVERIFY(writeFile(path, bytes));
            // Two starts within the same second as well: "-2" is the newer.
            const QDateTime now(QDate(2024, 3, 5), QTime(14, 7, second == 7 ? 6 : second));
            const LoadedJobs loaded = loadJobFile(path, now);
            // The sound records are loaded at each start, whatever happens to the copies.
            QCOMPARE(loaded.jobs.size(), 2);
        }
        QCOMPARE(filesIn(dir.path()), QStringList({QStringLiteral("jobs.json"), QStringLiteral("jobs.json.backup"),
                                                   QStringLiteral("jobs.json.bad-20240305-140703"),
                                                   QStringLiteral("jobs.json.bad-20240305-140704"),
                                                   QStringLiteral("jobs.json.bad-20240305-140705"),
                                                   QStringLiteral("jobs.json.bad-20240305-140706"),
                                                   QStringLiteral("jobs.json.bad-20240305-140706-2"),
                                                   QStringLiteral("jobs.json.bad-notes")}));
    }

    // The kernel's lock ends with its holder, however it ends: a copy that was
    // killed leaves nothing that keeps the next start out.
    void aKilledHoldersLockIsGone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("jobs.json"));
        // The holder has to be a process of its own, since it is to end without a chance to
        // release anything.
        QProcess holder;
        QVERIFY(holdLock(holder, path + QStringLiteral(".lock")));
        JobStore blocked(path);
        // Shows that the helper's lock is one the store respects; otherwise the success after the
        // kill would prove nothing.
        QCOMPARE(blocked.open(), Opened::HeldByAnotherCopy);
        holder.kill(); // SIGKILL, or TerminateProcess on Windows
        // The lock goes when the process has ended, not when the signal is sent, so opening
        // earlier could still find it held.
        QVERIFY(holder.waitForFinished(10000));
        JobStore next(path);
        QCOMPARE(next.open(), Opened::Writer);
    }

    // A lock file left by a start as another user (root, after one sudo
    // start) is not another running copy: the store says what is wrong. Run
    // as root, the check runs again as a throw-away user, for whom root's
    // file is what it is for the user.
    void aLockFileThatCannotBeOpenedIsToldAsSuch()
    {
        // Set just in the run that asAnotherUser starts. That run skips the preparation and goes
        // straight to the checks at the end, on the store made by root.
        const QString given = qEnvironmentVariable("QUILLOW_TEST_UNOPENABLE_LOCK");
        QTemporaryDir dir;
        const QString path = given.isEmpty() ? dir.filePath(QStringLiteral("jobs.json")) : given;
        if (given.isEmpty()) {
            QVERIFY(writeFile(path + QStringLiteral(".lock"), QByteArray()));
            // Access for the owner alone, which shuts out the other user when the test runs as
            // root.
            QVERIFY(QFile::setPermissions(path + QStringLiteral(".lock"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            if (runsAsSuperUser()) {
                // A temporary folder is open to its owner alone. Others get the right to list and
                // enter it, so that the refusal comes from the lock file and not from the folder.
                QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                              | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                              | QFileDevice::ExeOther));
                // The checks below are done by the second run. A failure noted in the helper
                // leaves just the helper, and the return after it ends this run in either case.
                asAnotherUser(path);
                return;
            }
            // The user's own file, made unreadable: as root's is to the user.
            QString why;
            // Where the owner cannot be shut out of the file, the store would open it and the test
            // would have nothing to show, so it is skipped.
            if (!shutOutOwner(path + QStringLiteral(".lock"), &why))
                QSKIP(qPrintable(why));
        }
        JobStore store(path);
        // This must differ from HeldByAnotherCopy, which would send the user looking for a program
        // that is not running.
        QCOMPARE(store.open(), Opened::Failed);
        // The message names the file without its folder, so the text is the same whatever the
        // temporary folder is called.
        QCOMPARE(store.errorString(), QStringLiteral("cannot open jobs.json.lock: permission denied"));
        QVERIFY(!store.isWriter());
    }

    // The last write of a run lets the lock go: the next start writes at once,
    // while the program that closed may still be ending.
    void closingHandsTheStoreOn()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("jobs.json"));
        JobStore first(path);
        QCOMPARE(first.open(), Opened::Writer);
        first.save({sampleJob(QStringLiteral("last"))});
        // True means that the last list was written within the ten seconds. The object itself
        // lives on, so it is the close and not the destructor that hands over the lock.
        QVERIFY(first.close(10000));
        QVERIFY(!first.isWriter());
        JobStore next(path);
        QCOMPARE(next.open(), Opened::Writer);
        QCOMPARE(titles(next.load().jobs), QStringList{QStringLiteral("last")});
        // The other store is the writer now. A late write from this one would put an empty list
        // over the row it has just loaded.
        first.save({}); // nothing is written after the close
        first.flush();
        QCOMPARE(titles(loadJobFile(path).jobs), QStringList{QStringLiteral("last")});
    }
};

// Needs no display, but does create the application object that asAnotherUser asks for the path of
// this program.
QTEST_GUILESS_MAIN(TestJobFile)
#include "tst_jobfile.moc"
