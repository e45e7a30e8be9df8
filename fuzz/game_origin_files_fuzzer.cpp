// Any game file name a local list may hold and any request path of the
// game's origin, on a games folder with two games, their own folders,
// links out of them, and the program's files around it: what a game reads
// is its player page, its own file, or a file inside its own folder, a
// folder of the games folder; never another game's or the program's files.
#include "FuzzInput.h"
#include "browser/LocalGamePages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

struct Data {
    QTemporaryDir place;
    QString games;

    Data()
    {
        const QDir data(place.path());
        games = data.filePath(QStringLiteral("Flash"));
        for (const char* folder : {"Flash/20260101000001/sub", "Flash/20260101000002", "Flash/.swf", "Flash/a"})
            data.mkpath(QString::fromLatin1(folder));
        for (const char* file : {"Config.dat", "gamelocal.xml", "Flash/swf.htm", "Flash/20260101000001.swf",
                                 "Flash/20260101000002.swf", "Flash/20260101000001/level.txt",
                                 "Flash/20260101000001/sub/a.txt", "Flash/20260101000002/level.txt",
                                 "Flash/.swf/level.txt", "Flash/a/level.txt", "Flash/a.b.swf"}) {
            QFile out(data.filePath(QString::fromLatin1(file)));
            if (out.open(QIODevice::WriteOnly))
                out.write(file);
        }
        QFile::link(data.filePath(QStringLiteral("Config.dat")), data.filePath(QStringLiteral("Flash/20260101000001/escape")));
        QFile::link(games, data.filePath(QStringLiteral("Flash/20260101000001/up")));
        QFile::link(QStringLiteral("../20260101000002"), data.filePath(QStringLiteral("Flash/20260101000001/other")));
    }
};

bool PlainName(const QString& name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::NeedApplication();
    static Data folders;
    static const QString games = QFileInfo(folders.games).canonicalFilePath();
    CHECK(!games.isEmpty());
    const QList<QByteArray> fields = fuzz::Fields(data, size, 2);
    const QString fileName = QString::fromUtf8(fields[0]);
    const QString path = QString::fromUtf8(fields[1]);
    const QString served = local_games::FileFor(folders.games, fileName, path);
    if (served.isEmpty())
        return 0;
    const QString file = QFileInfo(served).canonicalFilePath();
    if (file == games + QStringLiteral("/swf.htm"))
        return 0;
    CHECK(PlainName(fileName));
    if (served == QDir(folders.games).filePath(fileName))
        return 0;
    // Inside the game's own folder, a folder of the games folder.
    const QString stem = QFileInfo(fileName).completeBaseName();
    CHECK(PlainName(stem));
    CHECK(QFileInfo(served).isFile());
    CHECK(file.startsWith(games + QLatin1Char('/') + stem + QLatin1Char('/')));
    return 0;
}
