// Each change of the game lists and the games folder, ended by a kill at
// every one of its file steps in turn: strace stops the process with
// SIGKILL as it enters the n-th call of a kind, for every call of every
// kind the change makes, so the folder is left as it was before that call,
// which is as it was after the one before. Each time the lists still parse
// and hold what they held before the change or what they hold after it,
// and once the program's start-up clean-up has run, Data/ holds what it
// held before or after: nothing half-made, nothing lost.
#include "library/DownloadLeftovers.h"
#include "library/TGameList.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

// The calls that change files or could, each a kind a kill is put before.
const QStringList kFileCalls{"openat", "creat", "write", "pwrite64", "writev", "fsync", "fdatasync",
                             "rename", "renameat", "renameat2", "link", "linkat", "unlink", "unlinkat",
                             "mkdir", "mkdirat", "rmdir", "ftruncate", "fallocate", "copy_file_range",
                             "sendfile", "close"};
const QStringList kMarkerCalls{"access", "faccessat", "faccessat2"};

struct Change {
    friend void PrintTo(const Change& c, std::ostream* out) { *out << c.name; }
    const char* name;
    // Whether it brings a movie from outside the program folder.
    bool movie = false;
};

// What a folder holds, as the program would see it on its next start.
struct Held {
    QString favourites, local, files;
    bool operator==(const Held&) const = default;
};

void Write(const QString& file, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

// Two favourites, one local game with its movie, and what an interrupted
// download leaves: a partial file, and an unlisted game with kept files.
void MakeFolder(const QString& root)
{
    QDir().mkpath(root + "/Data/Flash");
    for (const auto& [kind, entries] :
         std::map<QString, QList<QPair<QString, QString>>>{
             {QStringLiteral("gamefavorites"),
              {{QStringLiteral("贪吃蛇"), QStringLiteral("http://127.0.0.1/snake.html")},
               {QStringLiteral("打砖块"), QStringLiteral("http://127.0.0.1/bricks.html")}}},
             {QStringLiteral("gamelocal"), {{QStringLiteral("已有游戏"), QStringLiteral("20200101000000.swf")}}}}) {
        TGameList list(TGameList::FileOf(root, kind), TGameList::IfMissing::StartEmpty);
        for (const auto& [name, address] : entries)
            list.Append(name, address);
        ASSERT_TRUE(list.Save());
    }
    const QByteArray movie = "FWS\x0a" + QByteArray(20000, 'm');
    Write(root + "/Data/Flash/20200101000000.swf", movie);
    Write(root + "/Data/Flash/20200101000001.swf.part", movie.left(300));
    Write(root + "/Data/Flash/20200101000002.swf", movie);
    Write(root + "/Data/Flash/20200101000002/level.bin", "level");
    Write(root + "/home/新游戏.swf", "CWS\x0a" + QByteArray(30000, 'n'));
}

QString ListText(const QString& file)
{
    try {
        const TGameList list(file);
        QStringList entries;
        for (int i = 0; i < list.Count(); ++i)
            entries << list.Text(i, TGameList::Name) + QLatin1Char('|') + list.Text(i, TGameList::Address);
        return entries.join(QLatin1Char('\n'));
    } catch (const std::exception& e) {
        return QStringLiteral("unreadable: ") + QString::fromUtf8(e.what());
    }
}

// The lists as they are, then Data/ once the program's start-up clean-up
// has run.
Held HeldIn(const QString& root)
{
    const QString favourites = TGameList::FileOf(root, QStringLiteral("gamefavorites"));
    const QString local = TGameList::FileOf(root, QStringLiteral("gamelocal"));
    Held held{ListText(favourites), ListText(local), {}};
    RemoveDownloadLeftovers(root + "/Data/Flash", local);
    platform::RemoveUnfinishedReplacements(local);
    platform::RemoveUnfinishedReplacements(favourites);
    QStringList files;
    QDirIterator it(root + "/Data", QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QFile file(info.filePath());
        const QByteArray bytes = info.isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        files << info.filePath().mid(root.size()) + QStringLiteral(" %1 %2").arg(info.isDir() ? -1 : info.size()).arg(qHash(bytes));
    }
    files.sort();
    held.files = files.join(QLatin1Char('\n'));
    return held;
}

class CrashPoints : public testing::TestWithParam<Change> {
protected:
    QStringList Arguments(const QString& root) const
    {
        QStringList arguments{root, QString::fromLatin1(GetParam().name)};
        if (GetParam().movie)
            arguments << root + "/home/新游戏.swf";
        return arguments;
    }
    // Runs the change under strace; the process's exit code, or -1 when a
    // signal ended it.
    int Run(const QString& root, const QStringList& straceOptions)
    {
        QProcess process;
        process.start(QStringLiteral("strace"),
                      QStringList{"-f", "-qq"} + straceOptions + QStringList{QStringLiteral(CRASH_POINT_CHANGE)} + Arguments(root));
        EXPECT_TRUE(process.waitForFinished(30000)) << process.errorString().toStdString();
        const QByteArray errors = process.readAllStandardError();
        if (!errors.isEmpty())
            std::printf("%s\n", errors.constData());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    // For every kind of file call, its number among the process's calls of
    // that kind, for each call the change itself makes.
    std::map<QString, QList<int>> CallsOfTheChange()
    {
        QTemporaryDir dir;
        MakeFolder(dir.path());
        const QString log = dir.filePath("calls.log");
        EXPECT_EQ(Run(dir.path(), {"-o", log, "-e", "trace=" + (kFileCalls + kMarkerCalls).join(',')}), 0);
        QFile file(log);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        std::map<QString, int> seen;
        std::map<QString, QList<int>> calls;
        bool begun = false;
        const QRegularExpression call(QStringLiteral("^(?:\\d+\\s+)?(\\w+)\\("));
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QString text = QString::fromUtf8(line);
            const QRegularExpressionMatch match = call.match(text);
            if (!match.hasMatch())
                continue;
            const QString kind = match.captured(1);
            if (kMarkerCalls.contains(kind) && text.contains(QStringLiteral("crash-point-change-begins")))
                begun = true;
            const int number = ++seen[kind];
            if (begun && kFileCalls.contains(kind))
                calls[kind] << number;
        }
        EXPECT_TRUE(begun) << "the change never marked its start";
        return calls;
    }
};

TEST_P(CrashPoints, LeaveTheFolderAsItWasBeforeOrAfter)
{
    QTemporaryDir dir;
    const QString before = dir.filePath("before"), after = dir.filePath("after");
    MakeFolder(before);
    MakeFolder(after);
    ASSERT_EQ(Run(after, {"-o", "/dev/null"}), 0) << "the change itself succeeds";
    const Held heldBefore = HeldIn(before), heldAfter = HeldIn(after);

    const std::map<QString, QList<int>> calls = CallsOfTheChange();
    int points = 0;
    for (const auto& [kind, numbers] : calls) {
        for (const int number : numbers) {
            SCOPED_TRACE((kind + QStringLiteral(" %1").arg(number)).toStdString());
            const QString root = dir.filePath(QStringLiteral("ended-%1").arg(++points));
            MakeFolder(root);
            ASSERT_EQ(Run(root, {"-o", "/dev/null", "-e", "trace=" + kind,
                                 "-e", QStringLiteral("inject=%1:signal=KILL:when=%2").arg(kind).arg(number)}),
                      -1)
                << "the kill landed inside the change";
            const Held held = HeldIn(root);
            EXPECT_TRUE(held == heldBefore || held == heldAfter)
                << "favourites:\n" << held.favourites.toStdString() << "\nlocal:\n" << held.local.toStdString()
                << "\nData/:\n" << held.files.toStdString() << "\nbefore:\n" << heldBefore.files.toStdString()
                << "\nafter:\n" << heldAfter.files.toStdString();
        }
    }
    std::printf("%s: %d crash points\n", GetParam().name, points);
    EXPECT_GT(points, 3) << "the change's own calls were found";
}

INSTANTIATE_TEST_SUITE_P(Changes, CrashPoints,
                         testing::Values(Change{"favourite_add"}, Change{"favourite_remove"},
                                         Change{"local_import", true}, Change{"leftovers"}),
                         [](const testing::TestParamInfo<Change>& info) { return info.param.name; });

} // namespace
