/*
 * Builds each path the program uses from the one folder given at construction: Data/ entries
 * through DataFile, the player and site folders directly beneath the folder, with ListName and
 * ListKindOf mapping between a ListKind and its name.
 */
#include "ProgramFiles.h"

#include <QDir>

namespace platform {

TProgramFiles::TProgramFiles(const std::filesystem::path& folder) : folder_(QString::fromStdString(folder.string())) {}

QString TProgramFiles::DataFile(const QString& name) const { return QDir(folder_).filePath(QStringLiteral("Data/") + name); }
QString TProgramFiles::LeftPage() const { return DataFile(QStringLiteral("left.html")); }
QString TProgramFiles::FlashFolder() const { return DataFile(QStringLiteral("Flash")); }
QString TProgramFiles::RuffleFolder() const { return QDir(folder_).filePath(QStringLiteral("Ruffle")); }
QString TProgramFiles::SiteFolder() const { return QDir(folder_).filePath(QStringLiteral("Site")); }
QString TProgramFiles::ListFile(ListKind kind) const { return DataFile(ListName(kind) + QStringLiteral(".xml")); }

QString TProgramFiles::ListName(ListKind kind)
{
    return kind == ListKind::Local ? QStringLiteral("gamelocal") : QStringLiteral("gamefavorites");
}

// The reverse of ListName, compared exactly: any other text, such as "gamelocal.xml" with its
// extension or "GameLocal", yields nullopt.
std::optional<ListKind> TProgramFiles::ListKindOf(const QString& name)
{
    for (const ListKind kind : {ListKind::Local, ListKind::Favorites})
        if (name == ListName(kind))
            return kind;
    return std::nullopt;
}

} // namespace platform
