// Makes one change of a program folder's game lists and games folder, the
// way the program makes it, for the crash-point test to end at each of its
// file steps. Before the change it asks for a file named
// "crash-point-change-begins", which marks where the change's own steps
// start among the process's calls.
//   file_change FOLDER favourite_add|favourite_remove|local_import MOVIE|leftovers
#include "library/DownloadLeftovers.h"
#include "library/LocalGameImport.h"
#include "library/TGameList.h"

#include <QDateTime>
#include <QString>
#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc < 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString change = QString::fromLocal8Bit(argv[2]);
    const QString favourites = TGameList::FileOf(folder, QStringLiteral("gamefavorites"));
    const QString local = TGameList::FileOf(folder, QStringLiteral("gamelocal"));
    const QString games = folder + QStringLiteral("/Data/Flash");
    ::access("crash-point-change-begins", F_OK);
    try {
        if (change == QLatin1String("favourite_add")) {
            TGameList list(favourites, TGameList::IfMissing::StartEmpty);
            list.Append(QStringLiteral("新的收藏"), QStringLiteral("http://127.0.0.1/new.html"));
            return list.Save() ? 0 : 1;
        }
        if (change == QLatin1String("favourite_remove")) {
            TGameList list(favourites);
            list.Remove(0);
            return list.Save() ? 0 : 1;
        }
        if (change == QLatin1String("local_import") && argc == 4) {
            const TImportReport report = ImportLocalGames({QString::fromLocal8Bit(argv[3])}, local, games,
                                                          QDateTime(QDate(2026, 12, 16), QTime(12, 0)));
            return report.added == 1 ? 0 : 1;
        }
        if (change == QLatin1String("leftovers"))
            return RemoveDownloadLeftovers(games, local) > 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 2;
}
