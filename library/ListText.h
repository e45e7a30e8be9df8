#pragma once
#include <QString>

// The longest name or title a list stores, in UTF-8 bytes.
inline constexpr int kListTextMaxBytes = 1024;

// A name or title as a list stores it, and so as it reads back: every
// character that XML 1.0 cannot hold (a control character other than tab,
// line feed and carriage return, U+FFFE, U+FFFF, half of a surrogate pair)
// becomes U+FFFD; a carriage return, alone or before a line feed, becomes a
// line feed, as an XML reader would make it; then the text is cut to at most
// kListTextMaxBytes bytes of UTF-8, whole characters only. Every other
// character stays as it is.
QString ListText(const QString& text);

// A game's name as a list stores it, whatever gave it (a page's title or
// declared name, a file's name): each run of white space and line breaks
// (tab, line feed, carriage return, the other breaks of Unicode) becomes
// one space and none is left at either end, as a page's title comes; the
// marks that turn the direction of the text after them are left out; the
// other control characters, delete and the C1 ones among them, become
// U+FFFD; then as ListText, cut without a space at the end. A name made so
// stays as it is when made again.
QString ListName(const QString& text);
