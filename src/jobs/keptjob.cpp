#include "jobs/keptjob.h"
#include "jobs/addresslines.h"
#include "jobs/entryrange.h"
#include "jobs/outputtemplate.h"
#include "platform/localpath.h"
#include <QDir>
#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {
const int kChoiceFields = 13;
// Taller than any video; the rule's height is compared, never allocated.
const int kTallestRule = 100000;
// An engine's id with its extractor is a short line; anything longer is not one.
const int kLongestArchiveId = 200;

struct StateName {
    KeptJob::State state;
    const char *name;
};
const StateName kStates[] = {{KeptJob::State::Starting, "starting"},
                             {KeptJob::State::Downloading, "downloading"},
                             {KeptJob::State::Paused, "paused"},
                             {KeptJob::State::Failed, "failed"},
                             {KeptJob::State::Restarting, "restarting"},
                             {KeptJob::State::Waiting, "waiting"}};

// Reads the fields of one record and remembers the first one at fault.
class RecordReader {
public:
    // `prefix` goes before each field's name in the error ("entry.").
    explicit RecordReader(const QJsonObject &object, const char *prefix = "") : m_object(object), m_prefix(prefix) {}

    QString text(const char *key)
    {
        const QJsonValue value = field(key);
        if (!value.isUndefined() && !value.isString())
            fault(key, "is not a text");
        return value.toString();
    }
    int whole(const char *key, int low, int high)
    {
        const QJsonValue value = field(key);
        if (value.isUndefined())
            return 0;
        const double number = value.toDouble(-1);
        // In range before it is converted: a double beyond int has no int value.
        if (!value.isDouble() || !(number >= low && number <= high) || number != std::floor(number)) {
            fault(key, "is not a whole number in range");
            return 0;
        }
        return static_cast<int>(number);
    }
    bool flag(const char *key)
    {
        const QJsonValue value = field(key);
        if (!value.isUndefined() && !value.isBool())
            fault(key, "is not true or false");
        return value.toBool();
    }
    QJsonArray array(const char *key)
    {
        const QJsonValue value = field(key);
        if (!value.isUndefined() && !value.isArray())
            fault(key, "is not a list");
        return value.toArray();
    }
    void fault(const char *key, const char *what)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("field \"%1%2\" %3").arg(QLatin1String(m_prefix), QLatin1String(key), QLatin1String(what));
    }
    // Takes the first fault of a reader of a part of the record.
    void adopt(const QString &error)
    {
        if (m_error.isEmpty())
            m_error = error;
    }
    QString error() const { return m_error; }

private:
    QJsonValue field(const char *key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined())
            fault(key, "is missing");
        return value;
    }

    const QJsonObject &m_object;
    const char *m_prefix;
    QString m_error;
};

// The fields that a download attempt reads as texts must be texts.
bool choiceIsSound(const QJsonArray &choice)
{
    if (choice.size() != kChoiceFields)
        return false;
    // Fields 3 and 5 are not checked. Field 6 is the row number of the earlier run, which
    // restoreRow replaces with the new row, so being a number is enough.
    for (int field : {0, 1, 2, 4, 8, 9, 10, 11, 12}) {
        if (!choice.at(field).isString())
            return false;
    }
    return choice.at(7).isBool() && choice.at(6).isDouble();
}

bool sameFolder(const QString &a, const QString &b)
{
#ifdef Q_OS_WIN
    // cleanPath drops a trailing "/" and resolves "..", so spellings of one folder compare equal.
    // It works on the text alone and does not look at the disk.
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
#else
    return QDir::cleanPath(a) == QDir::cleanPath(b);
#endif
}

// The engine writes where the template says: the folder part literally,
// the name part after filling in the video's fields (which it cleans of
// separators). So the folder part must be the chosen folder itself and the
// name must hold no separator of its own.
bool templateIsInside(const QString &outputTemplate, const QString &folder)
{
    const SplitTemplate split = splitTemplate(outputTemplate);
    const QString &name = split.name;
    return split.folder && sameFolder(*split.folder, folder) && isPlainFileName(name) && name != QLatin1String(".")
           && name != QLatin1String("..") && !name.contains(QLatin1Char('\\'));
}

// A null field means no fault. Both pointers refer to string literals, so nothing has to be freed
// or kept alive.
struct Fault {
    const char *field = nullptr;
    const char *what = nullptr;
};

// What is unsafe about the record's places; no field when nothing is.
Fault unsafePlace(const KeptJob &job, const QJsonArray &choice)
{
    const QString folder = choice.at(0).toString();
    if (!isLocalAbsoluteFolder(folder))
        return {"choice", "holds no absolute folder"};
    if (!templateIsInside(job.outputTemplate, folder))
        return {"template", "lies outside the chosen folder"};
    if (!isWebAddress(job.address))
        return {"address", "is not a web address"};
    if (!isWebAddress(choice.at(2).toString()))
        return {"choice", "holds no web address"};
    if (!job.thumbnail.isEmpty() && !isWebAddress(job.thumbnail))
        return {"thumbnail", "is not a web address"};
    return {};
}

// A waiting row has no choice yet: its entry's rule makes one when its turn
// comes. What it will fetch must still be a web address.
Fault unsoundWaiting(const KeptJob &job, const QJsonArray &choice)
{
    if (!choice.isEmpty())
        return {"choice", "is not empty in a waiting record"};
    if (!job.outputTemplate.isEmpty())
        return {"template", "is not empty in a waiting record"};
    if (!job.entry)
        return {"entry", "is missing from a waiting record"};
    if (!isWebAddress(job.address))
        return {"address", "is not a web address"};
    if (!job.thumbnail.isEmpty() && !isWebAddress(job.thumbnail))
        return {"thumbnail", "is not a web address"};
    return {};
}

Fault unconfirmed(const KeptJob &job, const QJsonArray &choice)
{
    if (!choiceIsSound(choice))
        return {"choice", "is not a confirmed choice"};
    if (job.outputTemplate.isEmpty())
        return {"template", "is empty"};
    return unsafePlace(job, choice);
}

// The entry's rule decides what is fetched and where it is written.
Fault unsafeEntry(const ListEntryJob &entry)
{
    if (!isWebAddress(entry.list))
        return {"list", "is not a web address"};
    if (!entry.url.isEmpty() && !isWebAddress(entry.url))
        return {"url", "is not a web address"};
    if (!isLocalAbsoluteFolder(entry.folder))
        return {"folder", "is not an absolute folder"};
    // One line of the download archive.
    if (entry.archiveId.size() > kLongestArchiveId || entry.archiveId.contains(QLatin1Char('\n'))
        || entry.archiveId.contains(QLatin1Char('\r')))
        return {"archiveId", "is not an archive line"};
    return {};
}

QJsonObject entryToJson(const ListEntryJob &entry)
{
    return QJsonObject{{QStringLiteral("list"), entry.list},
                       {QStringLiteral("index"), entry.index},
                       {QStringLiteral("url"), entry.url},
                       {QStringLiteral("archiveId"), entry.archiveId},
                       {QStringLiteral("folder"), entry.folder},
                       {QStringLiteral("height"), entry.rule.height},
                       {QStringLiteral("audio"), entry.rule.audio},
                       {QStringLiteral("thumbnail"), entry.rule.thumbnail},
                       {QStringLiteral("subtitles"), entry.rule.subtitles},
                       {QStringLiteral("listId"), entry.listId}};
}

// The entry, or nullopt with the first fault (its field named "entry.<field>").
std::optional<ListEntryJob> entryFromJson(const QJsonValue &value, QString *error)
{
    if (!value.isObject()) {
        *error = QStringLiteral("field \"entry\" is not an object");
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    RecordReader reader(object, "entry.");
    ListEntryJob entry;
    entry.list = reader.text("list");
    entry.index = reader.whole("index", 1, kLargestEntryIndex);
    entry.url = reader.text("url");
    entry.archiveId = reader.text("archiveId");
    entry.folder = reader.text("folder");
    entry.rule.height = reader.whole("height", 1, kTallestRule);
    entry.rule.audio = reader.flag("audio");
    entry.rule.thumbnail = reader.flag("thumbnail");
    entry.rule.subtitles = reader.flag("subtitles");
    entry.listId = reader.whole("listId", 0, std::numeric_limits<int>::max());
    if (reader.error().isEmpty()) {
        const Fault fault = unsafeEntry(entry);
        if (fault.field)
            reader.fault(fault.field, fault.what);
    }
    *error = reader.error();
    return error->isEmpty() ? std::optional<ListEntryJob>(entry) : std::nullopt;
}

std::optional<KeptJob::State> stateNamed(const QString &name)
{
    for (const StateName &entry : kStates) {
        if (name == QLatin1String(entry.name))
            return entry.state;
    }
    return std::nullopt;
}
} // namespace

bool KeptJob::operator==(const KeptJob &other) const
{
    return address == other.address && choice == other.choice && outputTemplate == other.outputTemplate
           && offset == other.offset && title == other.title && size == other.size && bar == other.bar
           && percent == other.percent && duration == other.duration && extension == other.extension
           && thumbnail == other.thumbnail && device == other.device && state == other.state && entry == other.entry;
}

QString stateName(KeptJob::State state)
{
    for (const StateName &entry : kStates) {
        if (entry.state == state)
            return QLatin1String(entry.name);
    }
    return QString();
}

QJsonObject keptJobToJson(const KeptJob &job)
{
    QJsonObject record{{QStringLiteral("address"), job.address},
                       {QStringLiteral("choice"), QJsonArray::fromVariantList(job.choice)},
                       {QStringLiteral("template"), job.outputTemplate},
                       {QStringLiteral("offset"), job.offset},
                       {QStringLiteral("title"), job.title},
                       {QStringLiteral("size"), job.size},
                       {QStringLiteral("bar"), job.bar},
                       {QStringLiteral("percent"), job.percent},
                       {QStringLiteral("duration"), job.duration},
                       {QStringLiteral("extension"), job.extension},
                       {QStringLiteral("thumbnail"), job.thumbnail},
                       {QStringLiteral("device"), job.device},
                       {QStringLiteral("state"), stateName(job.state)}};
    if (job.entry)
        record.insert(QStringLiteral("entry"), entryToJson(*job.entry));
    return record;
}

std::optional<KeptJob> keptJobFromJson(const QJsonObject &object, QString *error)
{
    RecordReader reader(object);
    KeptJob job;
    job.address = reader.text("address");
    const QJsonArray choice = reader.array("choice");
    job.outputTemplate = reader.text("template");
    job.offset = reader.whole("offset", 0, 100);
    job.title = reader.text("title");
    job.size = reader.text("size");
    job.bar = reader.whole("bar", 0, 110);
    job.percent = reader.text("percent");
    job.duration = reader.text("duration");
    job.extension = reader.text("extension");
    job.thumbnail = reader.text("thumbnail");
    const QString state = reader.text("state");
    // Absent from the files of earlier versions: then not known.
    if (object.contains(QLatin1String("device")))
        job.device = reader.text("device");

    // Absent from the files of earlier versions and from rows that did not come from a list.
    if (object.contains(QLatin1String("entry"))) {
        QString entryError;
        job.entry = entryFromJson(object.value(QLatin1String("entry")), &entryError);
        reader.adopt(entryError);
    }
    const std::optional<KeptJob::State> known = stateNamed(state);
    if (reader.error().isEmpty()) {
        const bool waiting = known == KeptJob::State::Waiting;
        const Fault fault = waiting ? unsoundWaiting(job, choice) : unconfirmed(job, choice);
        if (fault.field)
            reader.fault(fault.field, fault.what);
    }
    static const QRegularExpression digits(QStringLiteral("^\\d{1,20}$"));
    if (reader.error().isEmpty() && !job.device.isEmpty() && !digits.match(job.device).hasMatch())
        reader.fault("device", "is not a device number");
    if (reader.error().isEmpty() && job.offset != 0 && job.offset != 100)
        reader.fault("offset", "is neither 0 nor 100");
    if (reader.error().isEmpty() && !known)
        reader.fault("state", "is not a known state");
    if (known)
        job.state = *known;
    if (!reader.error().isEmpty()) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    job.choice = choice.toVariantList();
    return job;
}
