// The settings file of the games: what is kept, what a bad file gives, and
// which game a page plays.
#include "SmallFileSystem.h"
#include "library/GameSettings.h"
#include "platform/ErrorReport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace game_settings;

namespace {

// The error log's lines while a test runs.
class LoggedErrors {
public:
    LoggedErrors() { platform::SetExceptionReceiver([this](const QString& line) { lines << line; }); }
    ~LoggedErrors() { platform::SetExceptionReceiver({}); }
    QStringList lines;
};

Game SomeGame()
{
    Game game;
    game.keys = {{QStringLiteral("KeyW"), QStringLiteral("ArrowUp")}, {QStringLiteral("KeyQ"), QString()}};
    game.quality = Quality::Low;
    game.scale = Scale::Stretch;
    game.muted = true;
    return game;
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST(GameSettingsFile, WhatIsSetIsReadBackAndDefaultsLeaveNoTrace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("gamesettings.json");
    {
        TGameSettings settings(path);
        EXPECT_EQ(settings.Count(), 0);
        EXPECT_FALSE(QFile::exists(path)) << "nothing written until something is set";
        ASSERT_TRUE(settings.Set("http://127.0.0.1/a.html", SomeGame()));
        ASSERT_TRUE(settings.Set("local:b.swf", Game{{}, Quality::Medium, Scale::Fit, false}));
    }
    TGameSettings again(path);
    EXPECT_EQ(again.For("http://127.0.0.1/a.html"), SomeGame());
    EXPECT_EQ(again.For("local:b.swf").quality, Quality::Medium);
    EXPECT_TRUE(again.For("local:c.swf").IsDefault());
    ASSERT_TRUE(again.Remove("http://127.0.0.1/a.html"));
    ASSERT_TRUE(again.Set("local:b.swf", Game{}));
    EXPECT_EQ(TGameSettings(path).Count(), 0);
    EXPECT_FALSE(Read(path).contains("a.html"));
}

// A file that cannot be read gives the defaults, a line in the log, and is
// kept aside whole; the next change writes a sound file. Parts of a sound
// file that make no sense are left out, the rest is kept.
TEST(GameSettingsFile, ABadFileGivesTheDefaultsAndIsKeptAside)
{
    const struct {
        const char* what;
        QByteArray bytes;
    } bad[] = {
        {"cut short", R"({"games":{"local:a.swf":{"muted":tr)"},
        {"not an object", "[1,2,3]"},
        {"not JSON", "\x00\x01garbage"},
        {"empty", ""},
    };
    for (const auto& c : bad) {
        QTemporaryDir dir;
        const QString path = dir.filePath("gamesettings.json");
        Write(path, c.bytes);
        LoggedErrors log;
        TGameSettings settings(path);
        EXPECT_EQ(settings.Count(), 0) << c.what;
        EXPECT_EQ(log.lines.size(), 1) << c.what;
        EXPECT_EQ(Read(path + ".bad"), c.bytes) << c.what;
        ASSERT_TRUE(settings.Set("local:a.swf", SomeGame())) << c.what;
        EXPECT_EQ(TGameSettings(path).For("local:a.swf"), SomeGame()) << c.what;
    }

    QTemporaryDir dir;
    const QString path = dir.filePath("gamesettings.json");
    Write(path, R"({"games":{
        "local:a.swf":{"keys":{"KeyW":"ArrowUp","KeyF11":"KeyA","KeyS":"NoSuchKey","KeyD":7,"KeyQ":""},
                       "quality":"ultra","scale":"noScale","muted":"yes"},
        "local:b.swf":"not an object",
        "":{"muted":true}}})");
    LoggedErrors log;
    TGameSettings settings(path);
    EXPECT_TRUE(log.lines.isEmpty());
    Game expected;
    expected.keys = {{"KeyW", "ArrowUp"}, {"KeyQ", ""}};
    expected.scale = Scale::Original;
    EXPECT_EQ(settings.For("local:a.swf"), expected);
    EXPECT_EQ(settings.Count(), 1);
}

// A file of 100 MB is not read at all; one of 10,000 games is read and
// written whole, each in well under a second.
TEST(GameSettingsFile, LargeFilesAreRefusedOrReadWhole)
{
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("gamesettings.json");
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.write(R"({"games":{"local:a.swf":{"muted":true}},"padding":")") > 0);
            ASSERT_TRUE(file.resize(100LL * 1024 * 1024));
        }
        LoggedErrors log;
        QElapsedTimer took;
        took.start();
        TGameSettings settings(path);
        EXPECT_LT(took.elapsed(), 1000);
        EXPECT_EQ(settings.Count(), 0);
        EXPECT_EQ(log.lines.size(), 1);
        EXPECT_EQ(QFileInfo(path + ".bad").size(), 100LL * 1024 * 1024);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("gamesettings.json");
    QJsonObject games;
    for (int i = 0; i < 10000; ++i)
        games.insert(QStringLiteral("http://127.0.0.1/game%1.html").arg(i),
                     QJsonObject{{"keys", QJsonObject{{"KeyW", "ArrowUp"}, {"KeyA", "ArrowLeft"}}}, {"muted", true}});
    Write(path, QJsonDocument(QJsonObject{{"games", games}}).toJson());
    QElapsedTimer took;
    took.start();
    TGameSettings settings(path);
    ASSERT_EQ(settings.Count(), 10000);
    ASSERT_TRUE(settings.Set("local:new.swf", SomeGame()));
    EXPECT_LT(took.elapsed(), 3000);
    TGameSettings again(path);
    EXPECT_EQ(again.Count(), 10001);
    EXPECT_EQ(again.For("http://127.0.0.1/game9999.html").keys.value("KeyA"), "ArrowLeft");
}

// A file that cannot be written: the change is refused and nothing of it
// stays, in the file or in memory.
TEST(GameSettingsFile, AChangeThatCannotBeWrittenChangesNothing)
{
    SmallFileSystem disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    const QString path = disk.Path("gamesettings.json");
    TGameSettings settings(path);
    ASSERT_TRUE(settings.Set("local:a.swf", SomeGame()));
    const QByteArray before = Read(path);
    disk.Fill(0);
    Game big = SomeGame();
    for (const KeyName& key : Keys())
        big.keys.insert(key.code, QStringLiteral("ArrowUp"));
    QString name(100000, QLatin1Char('x'));
    EXPECT_FALSE(settings.Set("local:" + name.left(3000), big));
    EXPECT_EQ(Read(path), before);
    EXPECT_EQ(settings.Count(), 1);
    EXPECT_EQ(settings.For("local:a.swf"), SomeGame());
}

TEST(GameSettingsFile, APageIsKnownByItsGame)
{
    const struct {
        const char* page;
        const char* game;
    } cases[] = {
        {"http://127.0.0.1:8123/games/snake.html?from=home#top", "http://127.0.0.1:8123/games/snake.html"},
        {"https://user:secret@example.test/play/", "https://example.test/play/"},
        {"orvanzev://game-3f2a/swf.htm?%E8%B4%AA%E5%90%83%E8%9B%87.swf#name", "local:贪吃蛇.swf"},
        {"orvanzev://game-3f2a/saves.htm", ""},
        {"orvanzev://ruffle/swf.htm?a.swf", ""},
        {"file:///tmp/a.html", ""},
        {"about:blank", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GameOf(QUrl(QString::fromUtf8(c.page))).toStdString(), c.game) << c.page;
}

} // namespace
