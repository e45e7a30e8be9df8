// Where a file a game loaded is kept: by host and path, and never outside
// the game's folder, whatever the address holds.
#include "library/KeptFilePath.h"

#include <QDir>
#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(KeptFilePath, LaysFilesOutByHostAndPath)
{
    const struct {
        const char* address;
        const char* path;
    } cases[] = {
        {"http://games.test/g/level1.xml", "games.test/g/level1.xml"},
        {"https://CDN.Games.test/a/b/c/sound.mp3", "cdn.games.test/a/b/c/sound.mp3"},
        {"http://127.0.0.1:8000/swf/tiny.swf", "127.0.0.1_8000/swf/tiny.swf"},
        {"http://games.test/", "games.test/index~8a5edab2.html"},
        {"http://games.test", "games.test/index~8a5edab2.html"},
        {"http://games.test/dir/", "games.test/dir/index~8a5edab2.html"},
        {"http://games.test/%E8%B4%AA%E5%90%83%E8%9B%87.swf", "games.test/贪吃蛇.swf"},
        {"http://games.test/a%20b.png", "games.test/a b.png"},
        {"http://games.test/a//b.png", "games.test/a/_~e3b0c442/b.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeptFilePath(QUrl(QString::fromUtf8(c.address))).value_or("(none)").toStdString(), c.path) << c.address;
}

TEST(KeptFilePath, AQueryMakesAFileOfItsOwnAndTheSameAddressTheSamePath)
{
    const auto plain = KeptFilePath(QUrl("http://g.test/level.xml"));
    const auto v1 = KeptFilePath(QUrl("http://g.test/level.xml?v=1"));
    const auto v2 = KeptFilePath(QUrl("http://g.test/level.xml?v=2"));
    ASSERT_TRUE(plain && v1 && v2);
    EXPECT_NE(*v1, *plain);
    EXPECT_NE(*v1, *v2);
    EXPECT_TRUE(v1->startsWith("g.test/level~") && v1->endsWith(".xml")) << v1->toStdString();
    EXPECT_EQ(KeptFilePath(QUrl("http://g.test/level.xml?v=1")), v1);
    EXPECT_EQ(KeptFilePath(QUrl("http://g.test/level.xml#part")), plain) << "a fragment never reaches the server";
}

TEST(KeptFilePath, NothingForWhatIsNoWebAddress)
{
    for (const char* address : {"file:///etc/passwd", "ftp://g.test/x.swf", "data:text/plain,x", "javascript:alert(1)",
                                "orvanzev://local/x.swf", "http:///x.swf", "http://user:secret@g.test/x.swf", "x.swf", ""})
        EXPECT_EQ(KeptFilePath(QUrl(QString::fromUtf8(address))), std::nullopt) << address;
}

// Each name of a kept path is one plain name: no way up, no separator, no
// name a system reserves, none too long, and the whole stays in its folder.
void ExpectContained(const QString& address)
{
    const auto path = KeptFilePath(QUrl(address));
    ASSERT_TRUE(path.has_value()) << address.toStdString();
    for (const QString& name : path->split('/')) {
        EXPECT_FALSE(name.isEmpty()) << path->toStdString();
        EXPECT_NE(name, ".") << path->toStdString();
        EXPECT_NE(name, "..") << path->toStdString();
        EXPECT_FALSE(name.contains('\\') || name.contains(QChar(0)) || name.contains(':')) << path->toStdString();
        EXPECT_FALSE(name.compare("con", Qt::CaseInsensitive) == 0 || name.startsWith("NUL.", Qt::CaseInsensitive))
            << path->toStdString();
        EXPECT_LE(name.toUtf8().size(), kKeptNameMaxBytes) << path->toStdString();
    }
    const QString base = QStringLiteral("/games/20261211093005");
    EXPECT_TRUE(QDir::cleanPath(base + "/" + *path).startsWith(base + "/")) << path->toStdString();
}

TEST(KeptFilePath, HostileAddressesStayInTheGamesFolder)
{
    const QString longName = QString(300, QChar(0x6E38)) + ".swf";
    for (const QString& address :
         {QStringLiteral("http://g.test/../../etc/passwd"), QStringLiteral("http://g.test/%2e%2e/%2e%2e/etc/passwd"),
          QStringLiteral("http://g.test/a/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd"), QStringLiteral("http://g.test/..%5c..%5cboot.ini"),
          QStringLiteral("http://g.test/a/%00/b.swf"), QStringLiteral("http://g.test/%0a%0d.swf"),
          QStringLiteral("http://g.test/CON"), QStringLiteral("http://g.test/nul.txt"), QStringLiteral("http://g.test/dir./x"),
          QStringLiteral("http://g.test/") + longName, QStringLiteral("http://g.test/") + QString(500, 'a'),
          QStringLiteral("http://g.test/a?") + QString(5000, 'q'), QStringLiteral("http://[::1]:81/x.swf"),
          QStringLiteral("http://g.test/./x.swf"), QStringLiteral("http://g.test/%2e/x.swf"),
          QStringLiteral("http://g.test/C:%5cwindows%5cx.swf")})
        ExpectContained(address);
}

// Addresses whose names become the same safe name, or a folder's address
// beside the file the folder names, are kept apart.
TEST(KeptFilePath, AddressesThatLookAlikeAreKeptApart)
{
    const QStringList alike{"http://g.test/k/a%2Fb.txt", "http://g.test/k/a%2fb.txt", "http://g.test/k/a|b.txt",
                            "http://g.test/k/a%3Fb.txt", "http://g.test/k/a_b.txt", "http://g.test/k/a~b.txt",
                            "http://g.test/k/a%5Cb.txt", "http://g.test/k/a:b.txt", "http://g.test/k/a*b.txt"};
    QSet<QString> paths;
    for (const QString& address : alike)
        paths.insert(KeptFilePath(QUrl(address)).value_or("(none)"));
    EXPECT_EQ(paths.size(), alike.size() - 1) << "only %2F and %2f are one address";
    EXPECT_NE(KeptFilePath(QUrl("http://g.test/dir/")), KeptFilePath(QUrl("http://g.test/dir/index.html")));
    EXPECT_NE(KeptFilePath(QUrl("http://g.test/a//b")), KeptFilePath(QUrl("http://g.test/a/_/b")));
    EXPECT_EQ(KeptFilePath(QUrl("http://g.test/k/a_b.txt")), "g.test/k/a_b.txt") << "a plain name stays as it is";
}

TEST(KeptFilePath, LongNamesKeepTheirExtensionAndStayApart)
{
    const QString one = "http://g.test/" + QString(200, 'a') + "1.swf";
    const QString two = "http://g.test/" + QString(200, 'a') + "2.swf";
    const auto first = KeptFilePath(QUrl(one));
    const auto second = KeptFilePath(QUrl(two));
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(first->endsWith(".swf"));
}

} // namespace
