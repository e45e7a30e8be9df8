/*
 * Reads a JSON object from a file no larger than mostBytes. A missing file yields an empty object;
 * any other failure also yields one, renames the file to <path>.bad and reports the reason.
 */
#include "JsonDataFile.h"
#include "platform/ErrorReport.h"

#include <QFile>
#include <QJsonDocument>

QJsonObject ReadJsonDataFile(const QString& path, qint64 mostBytes, const QString& what)
{
    QFile file(path);
    if (!file.exists())
        return {};
    QString fault;
    QJsonDocument document;
    // The size is checked before opening, so an oversized file is never read.
    if (file.size() > mostBytes) {
        fault = QStringLiteral("larger than %1 bytes").arg(mostBytes);
    } else if (!file.open(QIODevice::ReadOnly)) {
        fault = file.errorString();
    } else {
        QJsonParseError error;
        document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError)
            fault = error.errorString();
        else if (!document.isObject())
            fault = QStringLiteral("not an object");
    }
    file.close();
    if (fault.isEmpty())
        return document.object();
    const QString aside = path + QStringLiteral(".bad");
    // QFile::rename does not overwrite, so an earlier .bad copy is removed first.
    QFile::remove(aside);
    // When the rename fails, the log line leaves out where the file was kept.
    const bool kept = QFile::rename(path, aside);
    platform::ReportException(QStringLiteral("%1 %2 could not be read (%3); the defaults apply%4")
                                  .arg(what, path, fault, kept ? QStringLiteral(", the file is kept as ") + aside : QString()));
    return {};
}
