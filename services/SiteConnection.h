#pragma once
// One client of the built-in site: reads its requests one at a time, never
// more than a head's worth ahead, answers each in turn (a file in pieces as
// the client takes them) and closes after an answer it cannot follow with
// another, or once it has been idle too long.
#include "SiteAnswer.h"
#include "SiteLimits.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class QTcpSocket;

namespace services {

class TSiteConnection : public QObject {
    Q_OBJECT
public:
    using TAnswerer = std::function<TSiteAnswer(const TRequestHead&)>;
    // Takes the socket over.
    TSiteConnection(QTcpSocket* socket, const TSiteLimits& limits, TAnswerer answerer, QObject* parent = nullptr);

    // Nothing is being answered: the connection waits for the client.
    bool Waiting() const;
    int IdleLeftMs() const { return idle_.remainingTime(); }
    // At once, whatever is under way.
    void Close();

signals:
    // Said once; the connection can go.
    void Closed();

private:
    void Read();
    // connection: the Connection field's value, if any.
    void Answer(TSiteAnswer answer, bool withBody, const QByteArray& connection);
    void SendBody();

    QTcpSocket* socket_;
    TSiteLimits limits_;
    TAnswerer answerer_;
    QTimer idle_;
    // Received and not yet used: at most one head's worth.
    QByteArray received_;
    std::unique_ptr<QFile> body_;
    qint64 bodyLeft_ = 0;
    // No further request is read: the last answer closes the connection.
    bool last_ = false;
    bool closed_ = false;
};

} // namespace services
