/*
 * Builds the tab captions and tooltip from byte-limited text. CutToBytes walks the text by whole
 * characters, adding up each one's UTF-8 bytes until the next would pass the limit. Shorten keeps
 * a text whole within its limit and otherwise cuts it and adds "..".
 */
#include "CaptionRules.h"

namespace captions {
namespace {

int ByteLength(const QString& text) { return static_cast<int>(text.toUtf8().size()); }

// E.g. FromUrl with a 41-byte address gives its first 20 bytes followed by "..".
QString Shorten(const QString& text, int wholeUpTo, int cutTo)
{
    // A character takes at least one byte: a longer text is never whole.
    if (text.size() <= wholeUpTo && ByteLength(text) <= wholeUpTo)
        return text;
    return CutToBytes(text, cutTo) + QStringLiteral("..");
}

} // namespace

QString CutToBytes(const QString& text, int maxBytes)
{
    int bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        // A surrogate pair is one 4-byte character and is never split; a lone surrogate is taken
        // by itself. E.g. "中文" with maxBytes 4 gives "中", since 3 + 3 bytes would pass the limit.
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size()
                          && text.at(end + 1).isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const int size = ByteLength(text.mid(end, units));
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        end += units;
    }
    return text.left(end);
}

QString FromUrl(const QString& url) { return Shorten(url, 40, 20); }

QString FromTitle(const QString& title) { return Shorten(title, 30, 30); }

QString FromGameName(const QString& name) { return Shorten(name, 60, 60); }

QString ToolTip(const QString& address) { return Shorten(address, 1024, 1024); }

QString AsShown(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            continue;
        const QChar::Category category = c.category();
        const bool breaking = category == QChar::Other_Control || category == QChar::Separator_Line
                              || category == QChar::Separator_Paragraph;
        shown += breaking ? QChar(u' ') : c;
    }
    return shown;
}

QString TabText(const QString& caption) { return AsShown(caption).replace(QLatin1Char('&'), QStringLiteral("&&")); }

} // namespace captions
