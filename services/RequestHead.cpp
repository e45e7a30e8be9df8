/*
 * Parses an HTTP/1.x request head from the bytes received so far, looking at no more than the
 * limit. ReadRequestHead first collects the lines up to the blank one, then checks the request
 * line and each field line. Each failure returns an empty head.
 */
#include "RequestHead.h"

#include <QByteArrayView>

namespace services {

namespace {

// A token as HTTP defines it: at least one letter, digit or listed mark.
bool IsToken(QByteArrayView text)
{
    static constexpr QByteArrayView Marks = "!#$%&'*+-.^_`|~";
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || Marks.contains(c)))
            return false;
    return true;
}

// No control character but tab.
bool IsText(QByteArrayView text)
{
    for (const char c : text)
        if ((uchar(c) < 0x20 && c != '\t') || c == 0x7f)
            return false;
    return true;
}

TRequestRead Malformed()
{
    return {TRequestRead::Kind::Malformed, {}, 0};
}

} // namespace

QByteArrayList TRequestHead::Values(const QByteArray& name) const
{
    QByteArrayList values;
    for (const auto& [fieldName, value] : Fields)
        if (fieldName == name)
            values.append(value);
    return values;
}

bool TRequestHead::KeepsAlive() const
{
    QByteArrayList options;
    for (const QByteArray& value : Values("connection"))
        for (const QByteArray& option : value.split(','))
            options.append(option.trimmed().toLower());
    // close wins over keep-alive. Otherwise HTTP/1.1 keeps alive by default and HTTP/1.0 only when
    // asked: "Keep-Alive, Upgrade" on 1.0 gives true.
    if (options.contains("close"))
        return false;
    return MinorVersion == 1 || options.contains("keep-alive");
}

bool TRequestHead::HasBody() const
{
    if (!Values("transfer-encoding").isEmpty())
        return true;
    // Values are trimmed but not parsed, so "00" counts as a body.
    for (const QByteArray& length : Values("content-length"))
        if (length != "0")
            return true;
    return false;
}

TRequestRead ReadRequestHead(const QByteArray& bytes, qsizetype limit)
{
    const QByteArrayView window = QByteArrayView(bytes).first(qMin(bytes.size(), limit));
    qsizetype at = 0;
    while (at < window.size() && (window[at] == '\r' || window[at] == '\n'))
        ++at;
    QList<QByteArrayView> lines;
    for (;;) {
        const qsizetype end = window.indexOf('\n', at);
        // No line end within the window: TooLarge once the received bytes reach the limit,
        // otherwise more is awaited. With limit 16384, 16384 bytes without a blank line give
        // TooLarge.
        if (end < 0)
            return {bytes.size() >= limit ? TRequestRead::Kind::TooLarge : TRequestRead::Kind::Incomplete, {}, 0};
        QByteArrayView line = window.sliced(at, end - at);
        if (line.endsWith('\r'))
            line.chop(1);
        at = end + 1;
        if (line.isEmpty())
            break;
        lines.append(line);
    }

    TRequestRead read{TRequestRead::Kind::Complete, {}, at};
    // lines is never empty here, because leading CR and LF were skipped, so the first line read
    // has text.
    const QList<QByteArray> request = lines.first().toByteArray().split(' ');
    if (request.size() != 3 || !IsToken(request[0]) || request[1].isEmpty() || !IsText(request[1]) ||
        request[1].contains('\t'))
        return Malformed();
    if (request[2] == "HTTP/1.0")
        read.Head.MinorVersion = 0;
    else if (request[2] != "HTTP/1.1")
        return Malformed();
    read.Head.Method = request[0];
    read.Head.Target = request[1];
    for (const QByteArrayView line : QList<QByteArrayView>(lines.begin() + 1, lines.end())) {
        // A line that carries on the one before it starts with a blank: refused too.
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || !IsToken(line.first(colon)) || !IsText(line.sliced(colon + 1)))
            return Malformed();
        read.Head.Fields.append({line.first(colon).toByteArray().toLower(), line.sliced(colon + 1).trimmed().toByteArray()});
    }
    return read;
}

} // namespace services
