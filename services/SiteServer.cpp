/*
 * Listens on the loopback at one port and hands each accepted socket to a TSiteConnection
 * answering from the folder. Live connections stay listed until they say Closed. Past
 * MaxConnections, a newcomer gets in only by closing the connection that has waited longest for a
 * request.
 */
#include "SiteServer.h"

#include "SiteAnswer.h"
#include "SiteConnection.h"

#include <QTcpSocket>

namespace services {

TSiteServer::TSiteServer(const QString& folder, quint16 port, const TSiteLimits& limits, QObject* parent)
    : QObject(parent), folder_(folder), port_(port), limits_(limits)
{
    connect(&tcp_, &QTcpServer::newConnection, this, &TSiteServer::Accept);
}

bool TSiteServer::Listen()
{
    return tcp_.listen(QHostAddress::LocalHost, port_);
}

void TSiteServer::Accept()
{
    // Drains every pending socket, since one newConnection signal may stand for several.
    while (QTcpSocket* socket = tcp_.nextPendingConnection()) {
        if (connections_.size() >= limits_.MaxConnections && !MakeRoom()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* connection = new TSiteConnection(
            socket, limits_, [this](const TRequestHead& request) { return SiteAnswer(request, folder_, port_); }, this);
        connections_.append(connection);
        connect(connection, &TSiteConnection::Closed, this, [this, connection] {
            connections_.removeOne(connection);
            // deleteLater, not delete: Closed is emitted from inside the connection's own methods.
            connection->deleteLater();
        });
    }
}

// Closes the connection that has waited for a request the longest, if any
// is waiting: an idle crowd never keeps a newcomer out.
bool TSiteServer::MakeRoom()
{
    TSiteConnection* longest = nullptr;
    for (TSiteConnection* connection : std::as_const(connections_))
        if (connection->Waiting() && (!longest || connection->IdleLeftMs() < longest->IdleLeftMs()))
            longest = connection;
    if (!longest)
        return false;
    longest->Close();
    return true;
}

} // namespace services
