#pragma once
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

// The engine's progress record, as the callback receives it.
struct ProgressRecord {
    std::optional<double> downloaded_bytes;
    std::optional<double> total_bytes;
    std::optional<double> total_bytes_estimate;
    std::optional<double> speed;
    std::optional<QString> filename;
    QString status;
    // False for files that are not the chosen streams (the engine also
    // reports subtitle files): they hold at the pause gate but are not shown,
    // or a finished subtitle would complete the row before the video starts.
    bool media = true;
};

// What the callback needs to know about its worker.
struct HookContext {
    int row = 0;
    QVariantList values; // the FormatChoice
    QString mode;        // "0" video, "1" audio
    QString audioext;
    QVariant duration;
    // Percent and file of the previous report: a record without a usable
    // total keeps that percent while it is for the same file. A new file
    // (the m4a part after the video) starts from 0 instead, or it would
    // inherit the video's 100 and complete the row before its audio arrived.
    int lastPercent = 0;
    std::optional<QString> lastFile;
};

// The nine-field ProgressReport for a record, or none when the record carries
// no downloaded byte count (unless it reports a stream already complete). `percentOut` receives the whole percent before the
// m4a scaling (what the worker keeps as its latest percent).
std::optional<QVariantList> makeProgressReport(const ProgressRecord &record, const HookContext &ctx,
                                               QVariant *percentOut = nullptr);

// Title that a downloaded file's path gives: the piece of its base name
// between the first and the second "_", before the first "."; none when the
// name has no "_".
std::optional<QString> titleFromFileName(const QString &path);
