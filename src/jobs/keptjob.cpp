#include "jobs/keptjob.h"
#include <QJsonArray>
#include <QJsonValue>

namespace {
const int kChoiceFields = 13;

struct StateName {
    KeptJob::State state;
    const char *name;
};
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
    int whole(const char *key, int low, int high)
    {
        const QJsonValue value = field(key);
        if (value.isUndefined())
            return 0;
        const double number = value.toDouble(-1);
        if (!value.isDouble() || number != static_cast<int>(number) || number < low || number > high)
            fault(key, "is not a whole number in range");
        return static_cast<int>(number);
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

    const QJsonObject &m_object;
    QString m_error;
};

// The fields that a download attempt reads as texts must be texts.
bool choiceIsSound(const QJsonArray &choice)
{
    if (choice.size() != kChoiceFields)
        return false;
    for (int field : {0, 1, 2, 4, 8, 9, 10, 11, 12}) {
        if (!choice.at(field).isString())
            return false;
    }
    return choice.at(7).isBool() && choice.at(6).isDouble();
}
} // namespace

bool KeptJob::operator==(const KeptJob &other) const
{
    return address == other.address && choice == other.choice && outputTemplate == other.outputTemplate
           && offset == other.offset && title == other.title && size == other.size && bar == other.bar
           && percent == other.percent && duration == other.duration && extension == other.extension
           && thumbnail == other.thumbnail && state == other.state;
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
                       {QStringLiteral("state"), stateName(job.state)}};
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

    if (reader.error().isEmpty() && !choiceIsSound(choice))
        reader.fault("choice", "is not a confirmed choice");
    if (reader.error().isEmpty() && job.outputTemplate.isEmpty())
        reader.fault("template", "is empty");
    if (reader.error().isEmpty() && job.offset != 0 && job.offset != 100)
        reader.fault("offset", "is neither 0 nor 100");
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
    job.choice = choice.toVariantList();
    return job;
}
