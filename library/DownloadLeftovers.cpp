/*
 * Deletes from a games folder the download files and kept-file folders that the local game list
 * does not name, and returns how many it removed. A file must be fourteen digits, an optional
 * extension, then optional ".part" and ".download"; a folder must be exactly fourteen digits and
 * stays when a listed name has those digits before its first dot.
 */
#include "DownloadLeftovers.h"
#include "TGameList.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

int RemoveDownloadLeftovers(const QString& gamesFolder, const QString& localList)
{
    QSet<QString> named;
    // A list that cannot be read removes nothing, since with no names every matching entry would
    // count as left over.
    try {
        const QStringList files = TGameList(localList).Values(TGameList::Address);
        named = QSet<QString>(files.begin(), files.end());
    } catch (const std::exception&) {
        return 0;
    }
    // Anchored whole: "$" would also match before a final line break.
    static const QRegularExpression download(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{14}(\\.[A-Za-z0-9]+)?(\\.part(\\.download)?)?")));
    const QDir games(gamesFolder);
    int removed = 0;
    // Links are excluded in both passes, so none is removed or recursed into.
    for (const QString& file : games.entryList(QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::System))
        if (download.match(file).hasMatch() && !named.contains(file) && QFile::remove(games.filePath(file)))
            ++removed;
    // A folder of kept files whose game no entry names.
    QSet<QString> stems;
    // Example: "12345678901234.swf" keeps the folder "12345678901234".
    for (const QString& file : named)
        stems.insert(file.section(QLatin1Char('.'), 0, 0));
    static const QRegularExpression kept(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{14}")));
    for (const QString& folder : games.entryList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot | QDir::Hidden))
        if (kept.match(folder).hasMatch() && !stems.contains(folder) && QDir(games.filePath(folder)).removeRecursively())
            ++removed;
    return removed;
}
