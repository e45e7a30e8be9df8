/*
 * Keeps trying to serve the site's folder on a fixed loopback port. Start makes the first attempt,
 * and each failed one rearms a single-shot timer and asks what answers on the port, at most once
 * until serving begins. A server that listens is kept in server_, which ends the retries.
 */
#include "BuiltInSite.h"

#include "SiteServer.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

namespace services {

const QByteArray TBuiltInSite::ServerName = QByteArrayLiteral("orvanzev-site");

TBuiltInSite::TBuiltInSite(const QString& folder, quint16 port, QObject* parent)
    : QObject(parent), folder_(folder), port_(port)
{
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &TBuiltInSite::TryListen);
}

TBuiltInSite::~TBuiltInSite() = default;

QUrl TBuiltInSite::Origin(quint16 port)
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

QUrl TBuiltInSite::HomePage(quint16 port)
{
    return QUrl(Origin(port).toString() + QStringLiteral("/index.html"));
}

QUrl TBuiltInSite::SiteOf(const QString& homePage, quint16 port)
{
    const QUrl url(homePage.trimmed());
    if ((url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) && !url.host().isEmpty())
        return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    return Origin(port);
}

void TBuiltInSite::Start()
{
    TryListen();
}

void TBuiltInSite::TryListen()
{
    if (server_)
        return;
    auto server = std::make_unique<TSiteServer>(folder_, port_, Limits);
    if (!server->Listen()) {
        AskHolder();
        retry_.start(RetryMs);
        return;
    }
    server_ = std::move(server);
    asked_ = false;
    emit Served();
}

// A game box answers with the site's server name; anything else, or no
// answer at all, is a program of another kind.
void TBuiltInSite::AskHolder()
{
    if (asking_ || asked_)
        return;
    if (!network_) {
        network_ = new QNetworkAccessManager(this);
        network_->setProxy(QNetworkProxy::NoProxy);
    }
    QNetworkRequest request(HomePage());
    request.setTransferTimeout(3000);
    asking_ = true;
    // Only the Server header is looked at, so HEAD fetches no body. A timeout or refused
    // connection also finishes, with no header, and so counts as another program.
    QNetworkReply* reply = network_->head(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        asking_ = false;
        asked_ = true;
        // Nothing is said if this program began serving while the question was out.
        if (server_ || reply->rawHeader("Server") == ServerName)
            return;
        emit PortHeldByOther(port_);
    });
}

} // namespace services
