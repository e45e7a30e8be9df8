#pragma once
#include <QUrl>

class QWidget;

// Addresses a page's link hands to another program of the computer
// (mailto:, tencent:, thunder:, ...) instead of loading them itself. The
// engine passes such an address on only after a click in the page; the
// program then asks the user before anything runs.
namespace outside_links {

// Whether the engine would hand this address to another program: its
// scheme is none the engine or the program loads itself.
bool OpensAnotherProgram(const QUrl& url);

// The address as the question shows it: encoded, so that it reads as
// written, and cut to a length a message box can hold.
QString Shown(const QUrl& url);

// Asks, without blocking, whether to open the address with the computer's
// program for it, and opens it on the user's yes. A view has at most one
// such question open; requests while it is open are dropped.
void AskToOpen(QWidget* view, const QUrl& url);

} // namespace outside_links
