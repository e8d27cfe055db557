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
};

// What the callback needs to know about its worker.
struct HookContext {
    int row = 0;
    QVariantList values; // the FormatChoice
    QString mode;        // "0" video, "1" audio
    QString audioext;
    QVariant duration;
};

// The nine-field ProgressReport for a record, or none when the record carries
// no downloaded byte count. `percentOut` receives the computed percent.
std::optional<QVariantList> makeProgressReport(const ProgressRecord &record, const HookContext &ctx,
                                               QVariant *percentOut = nullptr);
