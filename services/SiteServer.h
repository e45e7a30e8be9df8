#pragma once
// The built-in site's HTTP server on the loopback: GET and HEAD of static
// files, a request at a time on each connection, within limits that keep
// what any page or program can make it hold small.
#include "SiteLimits.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

namespace services {

class TSiteConnection;

class TSiteServer : public QObject {
    Q_OBJECT
public:
    TSiteServer(const QString& folder, quint16 port, const TSiteLimits& limits, QObject* parent = nullptr);
    // False while another program holds the port.
    bool Listen();

private:
    void Accept();
    bool MakeRoom();

    QString folder_;
    quint16 port_;
    TSiteLimits limits_;
    QTcpServer tcp_;
    QList<TSiteConnection*> connections_;
};

} // namespace services
