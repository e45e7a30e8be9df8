#include "SiteConnection.h"

#include <QTcpSocket>

namespace services {

namespace {

// What is handed to the socket at a time, and how much may wait in it
// before more is read from a file or the next request is taken.
constexpr qint64 Piece = 64 * 1024;

} // namespace

TSiteConnection::TSiteConnection(QTcpSocket* socket, const TSiteLimits& limits, TAnswerer answerer, QObject* parent)
    : QObject(parent), socket_(socket), limits_(limits), answerer_(std::move(answerer))
{
    socket_->setParent(this);
    // Qt reads no more than this from the system until it is taken: what a
    // client sends beyond it waits on the client's side.
    socket_->setReadBufferSize(limits_.MaxHead);
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, &TSiteConnection::Close);
    connect(socket_, &QTcpSocket::readyRead, this, &TSiteConnection::Read);
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
        idle_.start(limits_.IdleMs);
        SendBody();
        Read();
    });
    connect(socket_, &QTcpSocket::disconnected, this, &TSiteConnection::Close);
    idle_.start(limits_.IdleMs);
    // Once whoever made the connection listens to it.
    QMetaObject::invokeMethod(this, &TSiteConnection::Read, Qt::QueuedConnection);
}

bool TSiteConnection::Waiting() const
{
    return !closed_ && !last_ && !body_ && socket_->bytesToWrite() == 0;
}

void TSiteConnection::Close()
{
    if (closed_)
        return;
    closed_ = true;
    idle_.stop();
    socket_->abort();
    emit Closed();
}

void TSiteConnection::Read()
{
    while (!closed_ && !last_ && !body_ && socket_->bytesToWrite() < Piece) {
        received_ += socket_->read(limits_.MaxHead - received_.size());
        const TRequestRead read = ReadRequestHead(received_, limits_.MaxHead);
        if (read.Is == TRequestRead::Kind::Incomplete)
            return;
        if (read.Is != TRequestRead::Kind::Complete) {
            last_ = true;
            Answer(SiteRefusal(read.Is == TRequestRead::Kind::TooLarge ? 431 : 400), false, "close");
            return;
        }
        const TRequestHead& request = read.Head;
        received_.remove(0, read.Length);
        idle_.start(limits_.IdleMs);
        // A body is never read, so nothing after it can be told apart from
        // it.
        const bool readable = request.Method == "GET" || request.Method == "HEAD";
        last_ = !readable || request.HasBody() || !request.KeepsAlive();
        const QByteArray connection = last_ ? "close" : request.MinorVersion == 0 ? "keep-alive" : "";
        Answer(answerer_(request), request.Method != "HEAD", connection);
    }
}

void TSiteConnection::Answer(TSiteAnswer answer, bool withBody, const QByteArray& connection)
{
    const qint64 length = answer.Body ? answer.Body->size() : 0;
    socket_->write(answer.Head(length, connection));
    if (withBody && length > 0) {
        body_ = std::move(answer.Body);
        bodyLeft_ = length;
    }
    SendBody();
}

void TSiteConnection::SendBody()
{
    while (body_ && socket_->bytesToWrite() < Piece) {
        const QByteArray piece = body_->read(qMin(Piece, bodyLeft_));
        // The file shrank or cannot be read: the answer cannot be finished.
        if (piece.isEmpty()) {
            Close();
            return;
        }
        socket_->write(piece);
        bodyLeft_ -= piece.size();
        if (bodyLeft_ == 0)
            body_.reset();
    }
    if (last_ && !body_ && socket_->state() == QAbstractSocket::ConnectedState)
        socket_->disconnectFromHost();
}

} // namespace services
