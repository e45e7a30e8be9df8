#pragma once
// What the built-in site answers to a request: static files of one folder,
// GET and HEAD only, to requests that name the site by its loopback address
// (a page of another name that resolves here gets nothing).
#include "RequestHead.h"

#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

namespace services {

struct TSiteAnswer {
    int Status = 200;
    // Besides Content-Length and Connection, which go with the sending.
    QList<QPair<QByteArray, QByteArray>> Fields;
    // The body, open for reading; none for an empty one.
    std::unique_ptr<QFile> Body;

    // The status line and the header fields, up to and with the blank line.
    QByteArray Head(qint64 length, const QByteArray& connection) const;
};

TSiteAnswer SiteAnswer(const TRequestHead& request, const QString& folder, quint16 port);
// An answer with a status and no body.
TSiteAnswer SiteRefusal(int status);

} // namespace services
