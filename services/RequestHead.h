#pragma once
// The head of an HTTP/1.x request (its request line and header fields),
// read from what a connection has received so far.
#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QPair>

namespace services {

struct TRequestHead {
    QByteArray Method;
    // The path and query as sent, still percent-encoded.
    QByteArray Target;
    // 0 for HTTP/1.0, 1 for HTTP/1.1.
    int MinorVersion = 1;
    // Names in lower case, values without the blanks around them, in order.
    QList<QPair<QByteArray, QByteArray>> Fields;

    // name in lower case.
    QByteArrayList Values(const QByteArray& name) const;
    // The client may send another request on the connection after this one.
    bool KeepsAlive() const;
    // A body follows the head.
    bool HasBody() const;
};

struct TRequestRead {
    enum class Kind { Incomplete, Complete, TooLarge, Malformed };
    Kind Is = Kind::Incomplete;
    TRequestHead Head;
    // The bytes the head took, its blank line included: the next request
    // starts there.
    qsizetype Length = 0;
};

// bytes: what the connection has received and not used yet. Empty lines
// before the request line are passed over. A head (with those lines) longer
// than limit is TooLarge, as is an incomplete one that already fills it.
TRequestRead ReadRequestHead(const QByteArray& bytes, qsizetype limit);

} // namespace services
