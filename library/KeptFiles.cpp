/*
 * Helpers for the kept files of a game: FilesToKeep picks which fetched addresses get a path,
 * KeptFolderOf finds the folder from a downloaded file's name, and GameFileNameTaken guards new
 * names. KeptManifest writes the manifest.json that KeptMovie later reads back through the same
 * folder lookup.
 */
#include "KeptFiles.h"

#include "KeptFilePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

QList<TKeptFile> FilesToKeep(const QList<QUrl>& fetched, const QUrl& movie, int maxFiles)
{
    QList<TKeptFile> files;
    QSet<QString> paths;
    // Seeding the movie's path makes the movie itself, and anything that lands on the same path,
    // be skipped.
    if (const std::optional<QString> moviePath = KeptFilePath(movie))
        paths.insert(*moviePath);
    for (const QUrl& address : fetched) {
        // Checked before each addition, so at most maxFiles are returned; with a maxFiles of 0 the
        // list is empty.
        if (files.size() >= maxFiles)
            break;
        const std::optional<QString> path = KeptFilePath(address);
        // The first address for a path wins; later ones with the same path are dropped.
        if (!path || paths.contains(*path))
            continue;
        paths.insert(*path);
        // Only the requested path is known now, so address and requested start equal; type, size
        // and hash stay empty until fetched.
        files.append({address, address, *path, QString(), 0, QString()});
    }
    return files;
}

std::optional<QString> KeptFolderOf(const QString& gamesFolder, const QString& gameFile)
{
    // The whole name must match. For example, "20240101123000.swf" gives the folder
    // "20240101123000" in gamesFolder, while "game.swf" gives nothing.
    static const QRegularExpression downloaded(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{14})\\.[A-Za-z0-9]+")));
    const QRegularExpressionMatch match = downloaded.match(gameFile);
    if (!match.hasMatch())
        return std::nullopt;
    return QDir(gamesFolder).filePath(match.captured(1));
}

bool GameFileNameTaken(const QString& gamesFolder, const QString& fileName)
{
    const QDir games(gamesFolder);
    if (games.exists(fileName) || games.exists(fileName + QStringLiteral(".part")))
        return true;
    // The stem ends at the first dot. A name without a dot gives a stem equal to the name, and one
    // starting with a dot gives an empty stem; both stop here.
    const QString stem = fileName.left(fileName.indexOf(QLatin1Char('.')));
    if (stem.isEmpty() || stem == fileName)
        return false;
    return games.exists(stem)
           || !games.entryList({stem + QStringLiteral(".*")}, QDir::AllEntries | QDir::Hidden | QDir::System).isEmpty();
}

QByteArray KeptManifest(const QUrl& page, const QUrl& movie, const QList<TKeptFile>& files, const QDateTime& when)
{
    QJsonArray list;
    for (const TKeptFile& file : files)
        list.append(QJsonObject{{QStringLiteral("url"), file.address.toString(QUrl::FullyEncoded)},
                                {QStringLiteral("requested"), file.requested.toString(QUrl::FullyEncoded)},
                                {QStringLiteral("path"), file.path},
                                {QStringLiteral("type"), file.type},
                                {QStringLiteral("size"), double(file.size)},
                                {QStringLiteral("sha256"), file.sha256}});
    const QJsonObject manifest{{QStringLiteral("page"), page.toString(QUrl::FullyEncoded)},
                               {QStringLiteral("movie"), movie.toString(QUrl::FullyEncoded)},
                               {QStringLiteral("time"), when.toString(Qt::ISODate)},
                               {QStringLiteral("files"), list}};
    return QJsonDocument(manifest).toJson(QJsonDocument::Indented);
}

QString KeptMovie(const QString& gamesFolder, const QString& gameFile)
{
    const std::optional<QString> folder = KeptFolderOf(gamesFolder, gameFile);
    if (!folder)
        return {};
    QFile manifest(QDir(*folder).filePath(QStringLiteral("manifest.json")));
    // A manifest larger than 64 MiB is not read. One that does not parse yields an empty object
    // and so an empty string.
    if (!manifest.open(QIODevice::ReadOnly) || manifest.size() > 64 * 1024 * 1024)
        return {};
    return QJsonDocument::fromJson(manifest.readAll()).object().value(QStringLiteral("movie")).toString();
}
