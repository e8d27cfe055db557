/*
 * Turns a kept job into a JSON object and back, and refuses a record whose values do not hold
 * together. Reading first takes the fields through one reader, which gives an empty value or 0 for
 * a faulty field and goes on, so a single error check at the end is enough. The values are then
 * checked against each other, and each of these checks reports only while no fault is known, so it
 * judges fields of the right type. A job comes back only when all checks pass.
 */
#include "jobs/keptjob.h"
#include "jobs/addresslines.h"
#include "jobs/outputtemplate.h"
#include <QDir>
#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>
#include <cmath>

namespace {
const int kChoiceFields = 13;

struct StateName {
    KeptJob::State state;
    const char *name;
};
// Serves both directions. A state without an entry here would be written as an empty text, and its
// record would then be refused on reading as not a known state.
const StateName kStates[] = {{KeptJob::State::Starting, "starting"},
                             {KeptJob::State::Downloading, "downloading"},
                             {KeptJob::State::Paused, "paused"},
                             {KeptJob::State::Failed, "failed"},
                             {KeptJob::State::Restarting, "restarting"}};

// Reads the fields of one record and remembers the first one at fault.
class RecordReader {
public:
    explicit RecordReader(const QJsonObject &object) : m_object(object) {}

    QString text(const char *key)
    {
        const QJsonValue value = field(key);
        if (!value.isUndefined() && !value.isString())
            fault(key, "is not a text");
        return value.toString();
    }
    // Gives 0 for a faulty field, which the caller can't tell from a real 0 except through
    // error(). With the range 0 to 110, 33 passes, while 33.5 fails the floor comparison and 120
    // fails the range. The range test is written as a negation so that a value that compares false
    // with everything is refused too.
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
    QJsonArray array(const char *key)
    {
        const QJsonValue value = field(key);
        if (!value.isUndefined() && !value.isArray())
            fault(key, "is not a list");
        return value.toArray();
    }
    // The first fault stays and later ones are dropped, so the message names the earliest fault in
    // the order of reading, not the last consequence of it.
    void fault(const char *key, const char *what)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("field \"%1\" %2").arg(QLatin1String(key), QLatin1String(what));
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

    // A reference, not a copy: the object must outlive the reader.
    const QJsonObject &m_object;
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
    // The split is at the last "/". For the folder "/v", "/v/a_%(title)s.%(ext)s" gives "/v" and
    // passes, while "/v/sub/a" gives "/v/sub" and is refused. A backslash is not split on, so it
    // would stay in the name and has to be refused there.
    const SplitTemplate split = splitTemplate(outputTemplate);
    const QString &name = split.name;
    return split.folder && sameFolder(*split.folder, folder) && !name.isEmpty() && name != QLatin1String(".")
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
    if (!QDir::isAbsolutePath(folder))
        return {"choice", "holds no absolute folder"};
    if (!templateIsInside(job.outputTemplate, folder))
        return {"template", "lies outside the chosen folder"};
    if (!isWebAddress(job.address))
        return {"address", "is not a web address"};
    if (!isWebAddress(choice.at(2).toString()))
        return {"choice", "holds no web address"};
    // An empty thumbnail is allowed, since a job may be kept before any picture address came. The
    // other two addresses must be present.
    if (!job.thumbnail.isEmpty() && !isWebAddress(job.thumbnail))
        return {"thumbnail", "is not a web address"};
    return {};
}
} // namespace

bool KeptJob::operator==(const KeptJob &other) const
{
    // Compares every field of the struct. A field added there must be added here too, or two jobs
    // that differ only in it count as equal.
    return address == other.address && choice == other.choice && outputTemplate == other.outputTemplate
           && offset == other.offset && title == other.title && size == other.size && bar == other.bar
           && percent == other.percent && duration == other.duration && extension == other.extension
           && thumbnail == other.thumbnail && device == other.device && state == other.state;
}

QString stateName(KeptJob::State state)
{
    for (const StateName &entry : kStates) {
        if (entry.state == state)
            return QLatin1String(entry.name);
    }
    return QString();
}

// The keys must match those that keptJobFromJson reads. The device is written even when empty, and
// reads back as not known.
QJsonObject keptJobToJson(const KeptJob &job)
{
    return QJsonObject{{QStringLiteral("address"), job.address},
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
}

std::optional<KeptJob> keptJobFromJson(const QJsonObject &object, QString *error)
{
    RecordReader reader(object);
    KeptJob job;
    job.address = reader.text("address");
    const QJsonArray choice = reader.array("choice");
    job.outputTemplate = reader.text("template");
    // This range only bounds the conversion to int: an offset of 50 passes here and is refused
    // further down, where just 0 and 100 are accepted.
    job.offset = reader.whole("offset", 0, 100);
    job.title = reader.text("title");
    job.size = reader.text("size");
    // Up to 110, the bar's maximum for a download with the merge flag; other downloads end at 100.
    job.bar = reader.whole("bar", 0, 110);
    job.percent = reader.text("percent");
    job.duration = reader.text("duration");
    job.extension = reader.text("extension");
    job.thumbnail = reader.text("thumbnail");
    const QString state = reader.text("state");
    // Absent from the files of earlier versions: then not known.
    if (object.contains(QLatin1String("device")))
        job.device = reader.text("device");

    if (reader.error().isEmpty() && !choiceIsSound(choice))
        reader.fault("choice", "is not a confirmed choice");
    if (reader.error().isEmpty() && job.outputTemplate.isEmpty())
        reader.fault("template", "is empty");
    if (reader.error().isEmpty()) {
        const Fault place = unsafePlace(job, choice);
        if (place.field)
            reader.fault(place.field, place.what);
    }
    // An empty device skips this test, because it means not known rather than wrong.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,20}$"));
    if (reader.error().isEmpty() && !job.device.isEmpty() && !digits.match(job.device).hasMatch())
        reader.fault("device", "is not a device number");
    if (reader.error().isEmpty() && job.offset != 0 && job.offset != 100)
        reader.fault("offset", "is neither 0 nor 100");
    // The flag is needed because job.state already holds Paused by default, so an unknown name
    // would otherwise pass as a paused job.
    bool known = false;
    for (const StateName &entry : kStates) {
        if (state == QLatin1String(entry.name)) {
            job.state = entry.state;
            known = true;
        }
    }
    if (reader.error().isEmpty() && !known)
        reader.fault("state", "is not a known state");
    if (!reader.error().isEmpty()) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    // Set only after the checks, so a returned job has all thirteen fields. restoreRow relies on
    // that when it overwrites field 6 by its index.
    job.choice = choice.toVariantList();
    return job;
}
