/*
 * Makes text fit for storing in a list. ListText walks the text one code point at a time, pairing
 * surrogates, and replaces what XML 1.0 cannot hold with U+FFFD. It folds a carriage return, or a
 * carriage return and line feed, into one line feed. It stops before the first character whose
 * UTF-8 bytes would pass kListTextMaxBytes. ListName first drops direction marks, turns each run
 * of white space into one space and other controls into U+FFFD, then passes the result through
 * ListText.
 */
#include "ListText.h"

namespace {

bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

bool BreaksOrSpaces(char16_t c)
{
    return c == u' ' || (c >= 0x9 && c <= 0xD) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool TurnsDirection(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x61C;
}

int Utf8Size(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

} // namespace

QString ListText(const QString& text)
{
    QString stored;
    int bytes = 0;
    // Only as much of the text as can be stored is ever looked at.
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text.at(i).unicode();
        qsizetype units = 1;
        // A lone surrogate stays one unit with a value from 0xD800 to 0xDFFF, which IsXmlChar
        // rejects, so it becomes U+FFFD.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            units = 2;
        }
        i += units;
        // For "a\r\nb" both units are consumed and one line feed is stored, giving "a\nb".
        if (c == 0xD) {
            c = 0xA;
            if (i < text.size() && text.at(i) == QLatin1Char('\n'))
                ++i;
        } else if (!IsXmlChar(c)) {
            c = QChar::ReplacementCharacter;
        }
        bytes += Utf8Size(c);
        // bytes is the running UTF-8 total. With 1023 bytes kept and a 3-byte character next, 1026
        // passes 1024, so that character is dropped whole and the loop ends.
        if (bytes > kListTextMaxBytes)
            break;
        if (QChar::requiresSurrogates(c)) {
            stored += QChar(QChar::highSurrogate(c));
            stored += QChar(QChar::lowSurrogate(c));
        } else {
            stored += QChar(char16_t(c));
        }
    }
    return stored;
}

QString ListName(const QString& text)
{
    QString name;
    bool space = false;
    // Each character kept takes at least a byte: what comes after the
    // limit is cut anyway.
    for (qsizetype i = 0; i < text.size() && name.size() <= kListTextMaxBytes + 1; ++i) {
        const char16_t c = text.at(i).unicode();
        if (TurnsDirection(c))
            continue;
        if (BreaksOrSpaces(c)) {
            // A run of spaces only marks that a space is owed, so a run at the start (name still
            // empty) or at the end adds nothing.
            space = !name.isEmpty();
            continue;
        }
        if (space)
            name += QLatin1Char(' ');
        space = false;
        name += text.at(i).category() == QChar::Other_Control ? QChar(QChar::ReplacementCharacter) : text.at(i);
    }
    name = ListText(name);
    // The byte cut can fall just after an inserted space, leaving it last.
    if (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return name;
}
