#include "analysis/proxyport.h"

#include "platform/connectionsettings.h"

namespace {

const char kApostrophe = '\'';
const char kDoubleQuote = '"';
const char kBackslash = '\\';

char quoteFor(const QByteArray &bytes)
{
    // Double quotes are used only when the bytes hold an apostrophe and no double quote; with both
    // present, the apostrophe stays the delimiter and is escaped inside.
    return bytes.contains(kApostrophe) && !bytes.contains(kDoubleQuote) ? kDoubleQuote : kApostrophe;
}

void appendPrinted(QString &out, unsigned char byte, char quote)
{
    static const char hexDigits[] = "0123456789abcdef";
    if (byte == static_cast<unsigned char>(quote) || byte == kBackslash) {
        out += QLatin1Char(kBackslash);
        out += QLatin1Char(char(byte));
    } else if (byte == '\t') {
        out += QLatin1String("\\t");
    } else if (byte == '\n') {
        out += QLatin1String("\\n");
    } else if (byte == '\r') {
        out += QLatin1String("\\r");
    } else if (byte < 0x20 || byte >= 0x7f) {
        out += QLatin1String("\\x");
        out += QLatin1Char(hexDigits[byte >> 4]);
        out += QLatin1Char(hexDigits[byte & 0x0f]);
    } else {
        out += QLatin1Char(char(byte));
    }
}

QString cutAtFirst(const QString &text, QChar separator)
{
    const int at = text.indexOf(separator);
    return at < 0 ? text : text.left(at);
}

} // namespace

std::optional<QString> txt_wrap_by(const QString &start, const QString &end, const QString &text)
{
    const int startAt = text.indexOf(start);
    if (startAt < 0)
        return std::nullopt;
    // Searching on from behind `start` keeps an earlier or overlapping `end` from matching.
    const int pieceAt = startAt + start.size();
    const int endAt = text.indexOf(end, pieceAt);
    if (endAt < 0)
        return std::nullopt;
    return text.mid(pieceAt, endAt - pieceAt).trimmed();
}

QString printedBytes(const QByteArray &bytes)
{
    const char quote = quoteFor(bytes);
    QString out;
    // At most four characters for a byte, as in \x07, plus the b and two quotes.
    out.reserve(bytes.size() * 4 + 3);
    out += QLatin1Char('b');
    out += QLatin1Char(quote);
    for (const char byte : bytes)
        appendPrinted(out, static_cast<unsigned char>(byte), quote);
    out += QLatin1Char(quote);
    return out;
}

std::optional<QString> proxyPortFromBytes(const QByteArray &bytes)
{
    // The search runs over the printed form on purpose: its escapes are what
    // end the port (127.0.0.1:1080 followed by a 0x07 byte gives 1080).
    const std::optional<QString> piece = txt_wrap_by(QStringLiteral("127.0.0.1:"), QStringLiteral("/"), printedBytes(bytes));
    if (!piece)
        return std::nullopt;
    return cutAtFirst(cutAtFirst(*piece, QLatin1Char(';')), QLatin1Char(kBackslash));
}

std::optional<QString> read_proxy_port()
{
    const std::optional<QByteArray> value = readConnectionSettingsValue();
    if (!value)
        return std::nullopt;
    return proxyPortFromBytes(*value);
}
