#pragma once
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class QSettings;

// What the user wants done to downloads and their files: the speed limit,
// the audio conversion, what goes inside the file, the subtitle languages
// and the sponsor segments cut out. Every default leaves a download exactly
// as it is without preferences; a value the file holds that makes no sense
// reads as its default.
struct Preferences {
    QString folder;            // downloads/folder: where the dialogs start; empty: the Desktop
    qint64 rateLimit = 0;      // downloads/rateLimit: bytes per second, 0 = no limit
    QString audioFormat = QStringLiteral("original"); // postprocess/audioFormat
    int audioQuality = 192;    // postprocess/audioQuality: kbit/s for mp3, m4a and opus
    bool embedMetadata = false;  // postprocess/embedMetadata
    bool embedThumbnail = false; // postprocess/embedThumbnail
    bool embedChapters = false;  // postprocess/embedChapters
    QStringList subtitleLanguages; // subtitles/languages: empty means all
    bool embedSubtitles = false;   // subtitles/embed
    QStringList sponsorCategories; // sponsorblock/remove: empty means none
    QString sponsorApi;            // sponsorblock/api: empty means the engine's own server

    static const QStringList kAudioFormats;
    static const QStringList kSponsorCategories;
    static constexpr int kLowestQuality = 32;
    static constexpr int kHighestQuality = 320;

    static Preferences from(const QSettings &settings);
    static Preferences read(); // the user's settings
    // Writes every value, or only those that differ from `before`; a
    // default is removed, so that a file without preferences stays without them.
    void writeTo(QSettings &settings, const Preferences *before = nullptr) const;

    // The texts the dialog takes, each parsed or refused with its reason.
    // "2M", "500K", "1.5m", "250000" and "0"; K and M count 1024.
    static std::optional<qint64> parseRate(const QString &text, QString *why = nullptr);
    static QString rateText(qint64 bytesPerSecond);
    // "all" or a list such as "en,de,fr"; empty for all.
    static std::optional<QStringList> parseLanguages(const QString &text, QString *why = nullptr);
    // "sponsor,selfpromo"; an empty text is none.
    static std::optional<QStringList> parseCategories(const QString &text, QString *why = nullptr);
    static std::optional<int> parseQuality(const QString &text, QString *why = nullptr);
    static std::optional<QString> parseApi(const QString &text, QString *why = nullptr);

    bool convertsAudio() const { return audioFormat != QLatin1String("original"); }
    // The extension of the file a download ends as: video is always MP4; in
    // audio mode, the converted format's or else the chosen stream's.
    QString finalExtension(bool videoMode, const QString &audioExtension) const;
    // The engine setting quillow_files that carries these preferences to the
    // adapter for one download; empty, and so left out, when none is set.
    // The ticks are the format dialog's thumbnail and subtitle choices.
    QVariantMap engineFiles(bool videoMode, const QString &audioExtension, bool thumbnailTicked,
                            bool subtitlesTicked) const;
    void addTo(QVariantMap &engineSettings, bool videoMode, const QString &audioExtension, bool thumbnailTicked,
               bool subtitlesTicked) const;
};
