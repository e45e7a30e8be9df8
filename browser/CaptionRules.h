#pragma once
#include <QString>

// Tab captions are limited by their length in bytes (UTF-8, the system code
// page); a shortened caption is whole characters followed by "..".
// Each rule reads no more of its text than its limit needs, whatever the
// text's length.
namespace captions {

// The longest prefix of text, in whole characters, of at most maxBytes bytes.
QString CutToBytes(const QString& text, int maxBytes);
// An address: whole when at most 40 bytes, else its first 20 bytes + "..".
QString FromUrl(const QString& url);
// A title: whole when at most 30 bytes, else its first 30 bytes + "..".
QString FromTitle(const QString& title);
// A game's name: whole when at most 60 bytes, else its first 60 bytes + "..".
QString FromGameName(const QString& name);
// A tab's tooltip, the page's address: whole when at most 1024 bytes, else
// its first 1024 bytes + "..".
QString ToolTip(const QString& address);

// A page's text as the window shows it: every control character and line or
// paragraph separator becomes a space, and the marks that turn the direction
// of the text around it (embeddings, overrides, isolates) are left out, so
// that the text reads on one line in the order it was written.
QString AsShown(const QString& text);
// A caption as a tab shows it: AsShown, with each '&' doubled, since the tab
// bar would take one for the mark of a keyboard shortcut.
QString TabText(const QString& caption);

} // namespace captions
