/*
 * Turns a parsed request into a status, header fields and an open file. SiteAnswer checks the Host
 * field first, then the method, then the decoded path through SiteTarget, so a request for another
 * host is refused 403 whatever its method. Head writes the fields once the sender knows the length
 * and Connection value.
 */
#include "SiteAnswer.h"

#include "BuiltInSite.h"
#include "SitePath.h"

#include <QMimeDatabase>
#include <QUrl>

namespace services {

namespace {

QByteArray Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 431: return "Request Header Fields Too Large";
    // Any other status still gets a reason phrase, which the status line needs.
    default: return "Error";
    }
}

QByteArray ContentType(const QString& path)
{
    // Movies go out under the type game sites have always used.
    if (path.endsWith(QLatin1String(".swf"), Qt::CaseInsensitive))
        return "application/x-shockwave-flash";
    QByteArray type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toLatin1();
    // Text types get their encoding stated: page.html gives "text/html; charset=utf-8", while
    // a.png stays "image/png".
    if (type.startsWith("text/") || type == "image/svg+xml" || type == "application/javascript")
        type += "; charset=utf-8";
    return type;
}

} // namespace

QByteArray TSiteAnswer::Head(qint64 length, const QByteArray& connection) const
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(Status) + ' ' + Reason(Status) + "\r\n";
    for (const auto& [name, value] : Fields)
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    if (!connection.isEmpty())
        head += "Connection: " + connection + "\r\n";
    return head + "\r\n";
}

TSiteAnswer SiteRefusal(int status)
{
    TSiteAnswer answer{status, {{"Server", TBuiltInSite::ServerName}, {"Content-Type", "text/plain"}}, nullptr};
    if (status == 405)
        answer.Fields.append({QByteArray("Allow"), QByteArray("GET, HEAD")});
    return answer;
}

TSiteAnswer SiteAnswer(const TRequestHead& request, const QString& folder, quint16 port)
{
    const QByteArrayList hosts = request.Values("host");
    // Exactly one Host field, lower-cased, with the port spelled out. On port 47615 both
    // "localhost:47615" and "LOCALHOST:47615" pass. A bare "localhost", or two Host fields, is
    // refused.
    const QByteArray host = hosts.size() == 1 ? hosts.first().toLower() : QByteArray();
    const QByteArray portText = QByteArray::number(port);
    if (host != "127.0.0.1:" + portText && host != "localhost:" + portText)
        return SiteRefusal(403);
    if (request.Method != "GET" && request.Method != "HEAD")
        return SiteRefusal(405);

    const qsizetype query = request.Target.indexOf('?');
    const QByteArray path = query < 0 ? request.Target : request.Target.first(query);
    // Only the path, without its query, is percent-decoded and read as UTF-8 before SiteTarget
    // judges it.
    const TSiteTarget target = SiteTarget(folder, QString::fromUtf8(QByteArray::fromPercentEncoding(path)));
    if (target.Is == TSiteTarget::Kind::Folder) {
        // The Path SiteTarget gave is percent-encoded again for the Location field.
        const QByteArray location = QUrl(target.Path).toString(QUrl::FullyEncoded).toUtf8();
        return {301, {{"Server", TBuiltInSite::ServerName}, {"Location", location}}, nullptr};
    }
    auto file = std::make_unique<QFile>(target.Path);
    if (target.Is != TSiteTarget::Kind::File || !file->open(QIODevice::ReadOnly))
        return SiteRefusal(404);
    return {200,
            {{"Server", TBuiltInSite::ServerName},
             {"Content-Type", ContentType(target.Path)},
             {"Cache-Control", "no-cache"},
             {"X-Content-Type-Options", "nosniff"}},
            std::move(file)};
}

} // namespace services
