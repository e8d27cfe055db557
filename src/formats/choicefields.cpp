#include "formats/choicefields.h"

namespace {
QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

QVariantList formatChoice(const FormatTables &tables, const ChoiceFields &fields)
{
    // A size the engine gave as a double of whole bytes travels as a whole number.
    QVariant m4aSize = tables.m4aSize;
    if (m4aSize.userType() != QMetaType::QString && m4aSize.canConvert<qlonglong>())
        m4aSize = QVariant(m4aSize.toLongLong());
    return {fields.folder,
            fields.formatId,
            fields.url,
            fields.duration ? QVariant(*fields.duration) : QVariant(),
            fields.sizeText,
            m4aSize,
            fields.row,
            fields.audio ? false : tables.hasM4a,
            tables.audioFormat,
            flag(fields.audio),
            fields.audioExt,
            flag(fields.thumbnail),
            flag(fields.subtitles)};
}
