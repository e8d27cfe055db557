/*
 * Turns stored settings and typed text into checked values, writes them back, and builds the map
 * the engine receives for one download. The same parsers serve both ways in: from() ignores a
 * refusal and keeps the default, while a caller that passes `why` gets the reason. writeTo()
 * removes a value equal to its default instead of storing it, so an absent key and a default read
 * alike. addTo() passes on what engineFiles() collects.
 */
#include "prefs/preferences.h"
#include "platform/usersettings.h"
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>
#include <cmath>

namespace {
// These keys are the stored format: renaming one would lose what users have saved under it.
const QString kFolder = QStringLiteral("downloads/folder");
const QString kRate = QStringLiteral("downloads/rateLimit");
const QString kAudioFormat = QStringLiteral("postprocess/audioFormat");
const QString kAudioQuality = QStringLiteral("postprocess/audioQuality");
const QString kMetadata = QStringLiteral("postprocess/embedMetadata");
const QString kThumbnail = QStringLiteral("postprocess/embedThumbnail");
const QString kChapters = QStringLiteral("postprocess/embedChapters");
const QString kLanguages = QStringLiteral("subtitles/languages");
const QString kEmbedSubtitles = QStringLiteral("subtitles/embed");
const QString kSponsorRemove = QStringLiteral("sponsorblock/remove");
const QString kSponsorApi = QStringLiteral("sponsorblock/api");

constexpr qint64 kHighestRate = qint64(1) << 40; // a terabyte a second: no limit anyone means

// `why` may be null, as when from() wants only the value.
void say(QString *why, const QString &text)
{
    if (why)
        *why = text;
}

// QSettings gives back a list for a text with commas in it.
QString textOf(const QSettings &s, const QString &key)
{
    // Joining the list again gives the parsers one text whichever way the value came back.
    const QVariant value = s.value(key);
    return value.userType() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                      : value.toString();
}

// Only "true", in upper or lower case, and "1" count as on; a missing key, "yes" or "on" reads as
// off.
bool flagOf(const QSettings &s, const QString &key)
{
    const QString text = s.value(key).toString().trimmed().toLower();
    return text == QLatin1String("true") || text == QLatin1String("1");
}

// Trims the parts, drops empty ones and repeats, and keeps the order of first appearance: "en,
// de,,en" gives en and de. The comparison heeds case, so "EN,en" stays two items unless the caller
// lowers the text first.
QStringList itemsOf(const QString &text)
{
    QStringList items;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QString item = part.trimmed();
        if (!item.isEmpty() && !items.contains(item))
            items << item;
    }
    return items;
}

void setOrRemove(QSettings &s, const QString &key, const QVariant &value, bool isDefault)
{
    if (isDefault)
        s.remove(key);
    else
        s.setValue(key, value);
}
} // namespace

// "original" has to stay first, because the dialog falls back to index 0. The lower-case names are
// the stored values and also the extensions that finalExtension() returns.
const QStringList Preferences::kAudioFormats = {QStringLiteral("original"), QStringLiteral("mp3"),
                                                QStringLiteral("m4a"), QStringLiteral("opus"),
                                                QStringLiteral("flac"), QStringLiteral("wav")};

// The categories a cut can remove; highlights and chapters are points and
// titles, nothing to cut.
const QStringList Preferences::kSponsorCategories = {
    QStringLiteral("sponsor"), QStringLiteral("intro"), QStringLiteral("outro"),
    QStringLiteral("selfpromo"), QStringLiteral("preview"), QStringLiteral("filler"),
    QStringLiteral("interaction"), QStringLiteral("music_offtopic"), QStringLiteral("hook")};

Preferences Preferences::from(const QSettings &s)
{
    Preferences p;
    p.folder = s.value(kFolder).toString();
    // An absent key gives an empty text, which parseRate() reads as 0, no limit.
    if (const std::optional<qint64> rate = parseRate(s.value(kRate).toString()))
        p.rateLimit = *rate;
    // Lowered before the lookup, so that "MP3" written by hand still matches.
    const QString format = s.value(kAudioFormat).toString().trimmed().toLower();
    if (kAudioFormats.contains(format))
        p.audioFormat = format;
    // An empty text is no number, so an absent key leaves the default of 192.
    if (const std::optional<int> quality = parseQuality(s.value(kAudioQuality).toString()))
        p.audioQuality = *quality;
    p.embedMetadata = flagOf(s, kMetadata);
    p.embedThumbnail = flagOf(s, kThumbnail);
    p.embedChapters = flagOf(s, kChapters);
    // textOf() matters here: toString() on a list of several items is empty, and "en,de" would
    // then read as all languages.
    if (const std::optional<QStringList> languages = parseLanguages(textOf(s, kLanguages)))
        p.subtitleLanguages = *languages;
    p.embedSubtitles = flagOf(s, kEmbedSubtitles);
    if (const std::optional<QStringList> categories = parseCategories(textOf(s, kSponsorRemove)))
        p.sponsorCategories = *categories;
    if (const std::optional<QString> api = parseApi(s.value(kSponsorApi).toString()))
        p.sponsorApi = *api;
    return p;
}

Preferences Preferences::read()
{
    // The settings object lives only for this call; from() returns a Preferences that does not
    // refer to it.
    const std::unique_ptr<QSettings> settings = openUserSettings();
    return from(*settings);
}

void Preferences::writeTo(QSettings &s, const Preferences *before) const
{
    const Preferences d;
    // Without `before` each key is written or removed. With it, a key whose field has not changed
    // is left exactly as it stands. Going from 256 back to 192 for the quality counts as a change
    // to the default, so the key is removed.
    const auto put = [&](const QString &key, const QVariant &value, bool isDefault, bool unchanged) {
        if (!before || !unchanged)
            setOrRemove(s, key, value, isDefault);
    };
    // Only gives the comparisons below something to refer to when `before` is null; put() ignores
    // their result then.
    const Preferences &b = before ? *before : d;
    put(kFolder, folder, folder.isEmpty(), folder == b.folder);
    put(kRate, rateLimit, rateLimit == d.rateLimit, rateLimit == b.rateLimit);
    put(kAudioFormat, audioFormat, audioFormat == d.audioFormat, audioFormat == b.audioFormat);
    put(kAudioQuality, audioQuality, audioQuality == d.audioQuality, audioQuality == b.audioQuality);
    // A flag is stored only as true, since false is the default and removes the key.
    put(kMetadata, true, !embedMetadata, embedMetadata == b.embedMetadata);
    put(kThumbnail, true, !embedThumbnail, embedThumbnail == b.embedThumbnail);
    put(kChapters, true, !embedChapters, embedChapters == b.embedChapters);
    // Joined by hand: a list value would be written in QSettings' own form.
    put(kLanguages, subtitleLanguages.join(QLatin1Char(',')), subtitleLanguages.isEmpty(),
        subtitleLanguages == b.subtitleLanguages);
    put(kEmbedSubtitles, true, !embedSubtitles, embedSubtitles == b.embedSubtitles);
    put(kSponsorRemove, sponsorCategories.join(QLatin1Char(',')), sponsorCategories.isEmpty(),
        sponsorCategories == b.sponsorCategories);
    put(kSponsorApi, sponsorApi, sponsorApi.isEmpty(), sponsorApi == b.sponsorApi);
}

std::optional<qint64> Preferences::parseRate(const QString &text, QString *why)
{
    // A number with a dot, an optional k or m, then an optional b or ib and /s: 2M, 2MB and "2
    // MiB/s" all give 2097152. A decimal comma or another unit is refused.
    static const QRegularExpression form(QStringLiteral("^(\\d+(?:\\.\\d+)?)\\s*([km]?)(?:i?b)?(?:/s)?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return qint64(0);
    const QRegularExpressionMatch match = form.match(trimmed);
    if (!match.hasMatch()) {
        say(why, trimmed.startsWith(QLatin1Char('-')) ? QStringLiteral("The speed limit cannot be negative.")
                                                       : QStringLiteral("The speed limit is a number of bytes a second, such as 2M or 500K."));
        return std::nullopt;
    }
    const QString unit = match.captured(2).toLower();
    const double scale = unit == QLatin1String("m") ? 1024.0 * 1024.0 : unit == QLatin1String("k") ? 1024.0 : 1.0;
    // "1.5m" gives 1.5 × 1048576 = 1572864, and "0.3k", 307.2 bytes, becomes 307.
    const double bytes = std::round(match.captured(1).toDouble() * scale);
    // Tested while still a double, because casting a value beyond the range of qint64 is
    // undefined. "1048576M" is exactly the bound and passes.
    if (!std::isfinite(bytes) || bytes > double(kHighestRate)) {
        say(why, QStringLiteral("The speed limit is too large."));
        return std::nullopt;
    }
    return qint64(bytes);
}

// Takes the largest unit that divides the value without a remainder, so that parseRate() gives the
// same number back: 2097152 becomes 2M, 1536000 becomes 1500K and 1000 stays 1000. Zero is kept
// out of both divisions, or it would show as 0M.
QString Preferences::rateText(qint64 bytes)
{
    if (bytes > 0 && bytes % (1024 * 1024) == 0)
        return QString::number(bytes / (1024 * 1024)) + QLatin1Char('M');
    if (bytes > 0 && bytes % 1024 == 0)
        return QString::number(bytes / 1024) + QLatin1Char('K');
    return QString::number(bytes);
}

std::optional<QStringList> Preferences::parseLanguages(const QString &text, QString *why)
{
    // The engine's language codes: en, de, pt-BR, zh-Hans, es-419.
    static const QRegularExpression code(QStringLiteral("^[A-Za-z]{2,3}(?:-[A-Za-z0-9]{1,8})*$"));
    // The empty list stands for all languages, the same value the field has by default.
    if (text.trimmed().isEmpty() || text.trimmed().compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
        return QStringList();
    const QStringList languages = itemsOf(text);
    for (const QString &language : languages) {
        // Only the form is checked: a well-formed code that no language has passes too.
        if (!code.match(language).hasMatch()) {
            say(why, QStringLiteral("\"%1\" is not a language code such as en, de or pt-BR.").arg(language));
            return std::nullopt;
        }
    }
    return languages;
}

std::optional<QStringList> Preferences::parseCategories(const QString &text, QString *why)
{
    QStringList categories;
    // Lowered first, so that "Sponsor,sponsor" is one item and matches the list of known names.
    for (const QString &item : itemsOf(text.toLower())) {
        // One unknown name refuses the whole list, and from() then keeps the default of no cuts.
        if (!kSponsorCategories.contains(item)) {
            say(why, QStringLiteral("\"%1\" is not a segment category; these are: %2.")
                         .arg(item, kSponsorCategories.join(QStringLiteral(", "))));
            return std::nullopt;
        }
        categories << item;
    }
    return categories;
}

std::optional<int> Preferences::parseQuality(const QString &text, QString *why)
{
    bool ok = false;
    // toInt() refuses an empty text and fractions such as 192.5; both bounds are themselves
    // allowed.
    const int quality = text.trimmed().toInt(&ok);
    if (!ok || quality < kLowestQuality || quality > kHighestQuality) {
        say(why, QStringLiteral("The audio quality is %1 to %2 kbit/s.").arg(kLowestQuality).arg(kHighestQuality));
        return std::nullopt;
    }
    return quality;
}

std::optional<QString> Preferences::parseApi(const QString &text, QString *why)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only a plain base address passes. The engine appends a path to it, which would land inside a
    // query or fragment if there were one.
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
        url.host().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty()) {
        say(why, QStringLiteral("The SponsorBlock server is an http or https address, such as https://sponsor.ajay.app."));
        return std::nullopt;
    }
    QString address = url.toString();
    // All slashes at the end go, as one left over would double with the engine's path; a path
    // before them stays.
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1); // the engine adds its own path
    return address;
}

QString Preferences::finalExtension(bool videoMode, const QString &audioExtension) const
{
    if (videoMode)
        return QStringLiteral("mp4");
    return convertsAudio() ? audioFormat : audioExtension;
}

// Each entry is added only when its preference is set, so that a missing key means the engine's
// usual behaviour and the defaults give an empty map.
QVariantMap Preferences::engineFiles(bool videoMode, const QString &audioExtension, bool thumbnailTicked,
                                     bool subtitlesTicked) const
{
    // The containers the engine gives a cover with ffmpeg alone; Ogg, Opus
    // and FLAC need a Python module the engine does not always have, and
    // the download would fail for the want of it.
    static const QStringList covers = {QStringLiteral("mp4"), QStringLiteral("m4a"), QStringLiteral("mp3"),
                                       QStringLiteral("mkv"), QStringLiteral("mka"), QStringLiteral("mov")};
    QVariantMap files;
    if (rateLimit > 0)
        files.insert(QStringLiteral("ratelimit"), rateLimit);
    if (!videoMode && convertsAudio()) {
        QVariantMap audio{{QStringLiteral("codec"), audioFormat}};
        // FLAC and WAV are lossless, so a rate in kbit/s means nothing for them.
        if (audioFormat != QLatin1String("flac") && audioFormat != QLatin1String("wav"))
            audio.insert(QStringLiteral("quality"), audioQuality);
        files.insert(QStringLiteral("audio"), audio);
    }
    if (embedMetadata)
        files.insert(QStringLiteral("metadata"), true);
    if (embedChapters)
        files.insert(QStringLiteral("chapters"), true);
    // Judged by the extension after conversion: an opus stream converted to mp3 gets its cover, an
    // m4a stream converted to flac does not. `keep` carries the format dialog's own thumbnail
    // tick.
    if (embedThumbnail && covers.contains(finalExtension(videoMode, audioExtension).toLower()))
        files.insert(QStringLiteral("thumbnail"), QVariantMap{{QStringLiteral("keep"), thumbnailTicked}});
    // An empty list means all languages and is left out.
    if (subtitlesTicked && !subtitleLanguages.isEmpty())
        files.insert(QStringLiteral("subtitle_languages"), subtitleLanguages);
    // Only a video's container holds a subtitle stream.
    if (subtitlesTicked && embedSubtitles && videoMode)
        files.insert(QStringLiteral("embed_subtitles"), true);
    if (!sponsorCategories.isEmpty()) {
        QVariantMap sponsor{{QStringLiteral("categories"), sponsorCategories}};
        if (!sponsorApi.isEmpty())
            sponsor.insert(QStringLiteral("api"), sponsorApi);
        files.insert(QStringLiteral("sponsorblock"), sponsor);
    }
    return files;
}

void Preferences::addTo(QVariantMap &engineSettings, bool videoMode, const QString &audioExtension,
                        bool thumbnailTicked, bool subtitlesTicked) const
{
    const QVariantMap files = engineFiles(videoMode, audioExtension, thumbnailTicked, subtitlesTicked);
    if (!files.isEmpty())
        engineSettings.insert(QStringLiteral("quillow_files"), files);
}
