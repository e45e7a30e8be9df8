// The play history: what is kept across a start, the recently played, a
// file that cannot be read or written.
#include "SmallFileSystem.h"
#include "library/PlayHistory.h"
#include "platform/ErrorReport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using play_history::Order;
using PlayedGame = play_history::Game;

namespace {

// An unreadable or missing file reads as empty, so it still compares equal to an empty before.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// UTC, so stored and read-back times compare the same in any local zone.
const QDateTime kNoon = QDateTime(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC);

TEST(PlayHistoryFile, WhatIsPlayedIsReadBackWithItsTimeAndTheOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("library.json");
    {
        // In its own scope, so this object is gone before the file is read again.
        TPlayHistory history(path);
        EXPECT_TRUE(history.Games().isEmpty());
        EXPECT_EQ(history.Order(), Order::Added);
        // Arguments are the key, the name, the address and the time played. The key and the
        // address may differ, as for the second game.
        ASSERT_TRUE(history.Played("local:a.swf", "贪吃蛇", "local:a.swf", kNoon));
        ASSERT_TRUE(history.AddPlayTime("local:a.swf", 65));
        // 65 + 5 = 70 seconds, the total read back below.
        ASSERT_TRUE(history.AddPlayTime("local:a.swf", 5));
        ASSERT_TRUE(history.Played("http://127.0.0.1/b.html", "打砖块", "http://127.0.0.1/b.html?level=2", kNoon.addSecs(60)));
        ASSERT_TRUE(history.SetOrder(Order::PlayTime));
        EXPECT_TRUE(history.AddPlayTime("never played", 10)) << "time for an unknown game is dropped";
    }
    TPlayHistory again(path);
    EXPECT_EQ(again.Games().size(), 2);
    EXPECT_EQ(again.Games().value("local:a.swf"), (PlayedGame{"贪吃蛇", "local:a.swf", kNoon, 70}));
    EXPECT_EQ(again.Games().value("http://127.0.0.1/b.html").address, "http://127.0.0.1/b.html?level=2");
    EXPECT_EQ(again.Order(), Order::PlayTime);
    // Newest first: b was played at noon + 60 s, a at noon.
    EXPECT_EQ(again.Recent(), (QList<QString>{"http://127.0.0.1/b.html", "local:a.swf"}));

    // Forget is saved at once: a fresh object made from the file no longer has the game.
    ASSERT_TRUE(again.Forget("local:a.swf"));
    EXPECT_EQ(TPlayHistory(path).Recent(), QList<QString>{"http://127.0.0.1/b.html"});
}

TEST(PlayHistoryFile, TheRecentAreTheTenPlayedLastNewestFirst)
{
    QTemporaryDir dir;
    TPlayHistory history(dir.filePath("library.json"));
    // Played out of order: game 7 last, game 3 first.
    const QList<int> order{3, 11, 0, 5, 9, 1, 10, 2, 6, 4, 8, 7};
    for (int i = 0; i < order.size(); ++i)
        ASSERT_TRUE(history.Played(QString("local:%1.swf").arg(order[i]), "g", "a", kNoon.addSecs(i)));
    QList<QString> expected;
    for (int i = order.size() - 1; i >= 2; --i)
        expected.append(QString("local:%1.swf").arg(order[i]));
    EXPECT_EQ(history.Recent(), expected);
    // Played again, a game comes first.
    ASSERT_TRUE(history.Played("local:3.swf", "g", "a", kNoon.addSecs(100)));
    EXPECT_EQ(history.Recent().first(), "local:3.swf");
}

// A file that cannot be read gives an empty history, a line in the log,
// and is kept aside; fields of the wrong kind are left out one by one.
TEST(PlayHistoryFile, ABadFileGivesAnEmptyHistoryAndIsKeptAside)
{
    struct Case {
        const char* what;
        QByteArray content;
        // setAside: the file is renamed to path + ".bad" and one line is logged.
        bool setAside;
        int games;
    };
    const QList<Case> cases{
        {"cut short", R"({"games": {"local:a.swf": {"name": "x")", true, 0},
        {"not JSON", "\x89PNG\r\n", true, 0},
        {"an array", "[1, 2]", true, 0},
        {"wrong kinds", R"({"localOrder": 5, "games": {"": {}, "a": 3, "b": {"name": 7, "playSeconds": -9, "lastPlayed": "yesterday"}}})", false, 1},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("library.json");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        QStringList logged;
        // Collects log lines only while the history is read, then the receiver is unset, so later
        // cases log nothing here.
        platform::SetExceptionReceiver([&](const QString& line) { logged << line; });
        TPlayHistory history(path);
        platform::SetExceptionReceiver({});
        EXPECT_EQ(history.Games().size(), c.games) << c.what;
        EXPECT_EQ(history.Order(), Order::Added) << c.what;
        EXPECT_EQ(QFile::exists(path + ".bad"), c.setAside) << c.what;
        EXPECT_EQ(logged.size(), c.setAside ? 1 : 0) << c.what;
        if (c.games) {
            const PlayedGame game = history.Games().value("b");
            EXPECT_EQ(game.playSeconds, 0) << c.what;
            EXPECT_FALSE(game.lastPlayed.isValid()) << c.what;
            EXPECT_TRUE(history.Recent().isEmpty()) << c.what;
        }
    }
}

TEST(PlayHistoryFile, AChangeThatCannotBeWrittenChangesNothing)
{
    SmallFileSystem disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    const QString path = disk.Path("library.json");
    TPlayHistory history(path);
    ASSERT_TRUE(history.Played("local:a.swf", "贪吃蛇", "local:a.swf", kNoon));
    const QByteArray before = ReadBytes(path);
    // Fill(0) leaves no free space, so the next save cannot be written.
    disk.Fill(0);
    // Key and name of thousands of characters, so the save needs more room than is left.
    EXPECT_FALSE(history.Played("local:" + QString(3000, 'x'), QString(4000, 'y'), "a", kNoon));
    EXPECT_FALSE(history.AddPlayTime("local:a.swf", 100));
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(history.Games().size(), 1);
    // The failed AddPlayTime is not kept in memory either: the seconds stay 0.
    EXPECT_EQ(history.Games().value("local:a.swf").playSeconds, 0);
}

} // namespace
