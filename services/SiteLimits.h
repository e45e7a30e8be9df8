#pragma once
// What the built-in site lets any page or program make it hold.
#include <QtGlobal>

namespace services {

struct TSiteLimits {
    // Open connections; a newcomer past them takes the place of the one
    // waiting for a request the longest, or is closed at once.
    int MaxConnections = 64;
    // A connection on which no request arrives whole and no byte leaves for
    // this long is closed.
    int IdleMs = 10000;
    // A request's head (request line and header fields) beyond this many
    // bytes is answered 431 and its connection closed.
    qsizetype MaxHead = 16 * 1024;
};

} // namespace services
