// Adding SWF files the user has to the local list: what is copied, what is
// listed, and what is refused, with the list and the games folder as files.
#include "MissingProof.h"
#include "library/LocalGameImport.h"
#include "library/TGameList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Import time for every call here. Copies are named by the second they are made, so 2026-12-11
// 09:30:05 gives 20261211093005, and a second copy in the same run takes 20261211093006.
const QDateTime kNow(QDate(2026, 12, 11), QTime(9, 30, 5));

// Each test gets a fresh temporary folder. Data/gamelocal.xml does not exist until an import saves
// it, so the first import starts from an empty list.
class LocalGameImport : public testing::Test {
protected:
    // The games folder must exist before any import, because the tests only ever create the list's
    // parent through it.
    LocalGameImport() { QDir(dir_.path()).mkpath("Data/Flash"); }
    QString Games() const { return dir_.filePath("Data/Flash"); }
    QString List() const { return dir_.filePath("Data/gamelocal.xml"); }
    // A file the user has, outside the program folder.
    QString Have(const QString& name, const QByteArray& bytes) const
    {
        // Sources sit under home/, outside Data, so a copy in Data/Flash can only come from the
        // import. mkpath also succeeds when home/ already exists.
        QDir(dir_.path()).mkpath("home");
        QFile file(dir_.filePath("home/" + name));
        // EXPECT rather than ASSERT, because a fatal assertion can only return from a void
        // function.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // A movie of `size` bytes that takes no room: only its header is written.
    QString HaveLarge(const QString& name, qint64 size) const
    {
        const QString file = Have(name, "FWS\x0a");
        // resize pads with zero bytes, so the file keeps a valid SWF header and has exactly `size`
        // bytes.
        EXPECT_TRUE(QFile::resize(file, size));
        return file;
    }
    // Hidden entries are listed too, so that nothing an import leaves in the games folder escapes
    // the comparisons. Sorting by name keeps the expected lists in a fixed order.
    QStringList InGames() const { return QDir(Games()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    QByteArray Read(const QString& file) const
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    QStringList Names() const
    {
        // The list is read again from its file on each call, so Names shows what was saved, not
        // what an import holds in memory.
        TGameList list(List());
        QStringList names;
        for (int i = 0; i < list.Count(); ++i)
            names << list.Text(i, TGameList::Name) + "|" + list.Text(i, TGameList::Address);
        return names;
    }

    QTemporaryDir dir_;
};

TEST(SwfHeader, KnowsTheThreeKindsOfMovie)
{
    // Only the first three bytes at offset 0 are checked, and they are case-sensitive. "FWS" alone
    // passes, while " FWS" and "fws" fail.
    for (const char* head : {"FWS\x0a", "CWS\x0a", "ZWS\x0d", "FWS"})
        EXPECT_TRUE(HasSwfHeader(head)) << head;
    for (const char* head : {"", "FW", "fws", "GIF89a", "<html>", " FWS", "PK\x03\x04"})
        EXPECT_FALSE(HasSwfHeader(head)) << head;
}

TEST_F(LocalGameImport, CopiesEachMovieUnderTheNamingRuleAndListsItByItsFileName)
{
    const QByteArray snake = "FWS\x0a" + QByteArray(5000, 's');
    const QByteArray packed = "CWS\x0a" + QByteArray(70, 'c');
    const TImportReport report =
        ImportLocalGames({Have("贪吃蛇.swf", snake), Have("my.game.v2.SWF", packed)}, List(), Games(), kNow);
    EXPECT_EQ(report.added, 2);
    // The listed name is the file name without its last extension, so "my.game.v2.SWF" is listed
    // as "my.game.v2".
    EXPECT_EQ(report.lines, (QStringList{"已添加“贪吃蛇”。", "已添加“my.game.v2”。"}));
    // Within one second the second copy takes the next free second, also
    // when only the extension's case would tell the two apart.
    EXPECT_EQ(InGames(), (QStringList{"20261211093005.swf", "20261211093006.SWF"}));
    EXPECT_EQ(Read(Games() + "/20261211093005.swf"), snake);
    EXPECT_EQ(Read(Games() + "/20261211093006.SWF"), packed);
    EXPECT_EQ(Names(), (QStringList{"贪吃蛇|20261211093005.swf", "my.game.v2|20261211093006.SWF"}));
}

TEST_F(LocalGameImport, RefusesWhatIsNoMovieWhatIsListedAndWhatCannotBeRead)
{
    // Lists one game at 09:30:05. The second import runs sixty seconds later, so its one new copy
    // is 20261211093105.swf.
    ImportLocalGames({Have("已有.swf", "FWS1")}, List(), Games(), kNow);
    const QStringList before = InGames();
    // Inputs, in order: text, a name already listed (with another header), a missing file, a
    // folder, an empty file, a new movie, and the same stem with an upper-case extension.
    const TImportReport report = ImportLocalGames(
        {Have("readme.txt", "just text"), Have("已有.swf", "ZWS2"), dir_.filePath("home/missing.swf"), dir_.filePath("home"),
         Have("empty.swf", ""), Have("新的.swf", "FWS3"), Have("新的.SWF", "FWS4")},
        List(), Games(), kNow.addSecs(60));
    // One line per input, in input order. The last file is refused because "新的" was taken earlier
    // in this same run, even though its extension's case differs.
    EXPECT_EQ(report.lines, (QStringList{"“readme.txt”不是 Flash 游戏文件（SWF），没有添加。", "本地游戏中已有“已有”，没有添加。",
                                         "无法复制“missing.swf”，没有添加。", "无法复制“home”，没有添加。",
                                         "“empty.swf”不是 Flash 游戏文件（SWF），没有添加。", "已添加“新的”。",
                                         "本地游戏中已有“新的”，没有添加。"}));
    EXPECT_EQ(report.added, 1);
    // Exactly one new file, so none of the refused inputs left a copy.
    EXPECT_EQ(InGames(), (QStringList{before[0], "20261211093105.swf"})) << "no partial copy is left";
    EXPECT_EQ(Names(), (QStringList{"已有|" + before[0], "新的|20261211093105.swf"}));
}

TEST_F(LocalGameImport, AListThatCannotBeReadOrSavedIsLeftAsItWas)
{
    // Unterminated XML, which TGameList cannot read.
    const QByteArray broken = "<?xml version=\"1.0\"?><list><item><txt>a</txt>";
    {
        QFile list(List());
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(broken);
    }
    TImportReport report = ImportLocalGames({Have("a.swf", "FWS1")}, List(), Games(), kNow);
    EXPECT_EQ(report.lines, QStringList{"添加失败：无法读取本地游戏列表，列表没有改动。"});
    // The broken list stays byte for byte, and nothing is copied when the list cannot be read.
    EXPECT_EQ(Read(List()), broken);
    EXPECT_TRUE(InGames().isEmpty());

    // With the list removed, the next import creates a fresh, readable list.
    QFile::remove(List());
    ImportLocalGames({Have("b.swf", "FWS2")}, List(), Games(), kNow);
    const QByteArray saved = Read(List());
    const QStringList games = InGames();
    // An immutable list cannot be replaced, not even by root.
    if (std::system(("chattr +i '" + List().toStdString() + "' 2>/dev/null").c_str()) != 0) {
        SKIP_FOR_LACK_OF("a file system with immutable files");
    }
    report = ImportLocalGames({Have("c.swf", "FWS3")}, List(), Games(), kNow.addSecs(10));
    // Cleared at once, because an immutable file cannot be deleted and would keep the temporary
    // folder from being removed.
    std::system(("chattr -i '" + List().toStdString() + "'").c_str());
    EXPECT_EQ(report.lines, QStringList{"添加失败：无法保存本地游戏列表，列表没有改动。"});
    EXPECT_EQ(report.added, 0);
    EXPECT_EQ(Read(List()), saved);
    // The copy of c.swf was made and then removed when the save failed.
    EXPECT_EQ(InGames(), games) << "the copy went again";
}

TEST_F(LocalGameImport, NamesAreCleanedAsDownloadedNamesAre)
{
    // Each of \x01 and \x1b becomes U+FFFD, while the printable "[1m" that follows the escape is
    // kept.
    const TImportReport report = ImportLocalGames({Have(QString::fromUtf8("ctl\x01\x1b[1m.swf"), "FWS1")}, List(), Games(), kNow);
    EXPECT_EQ(report.added, 1);
    EXPECT_EQ(Names(), QStringList{QString::fromUtf8("ctl\xEF\xBF\xBD\xEF\xBF\xBD[1m|20261211093005.swf")});
}

// Names as a file system can hold them: each line shows on one line and in
// its own direction, the way a collected page's title is stored.
TEST_F(LocalGameImport, NamesAreCleanedAsEveryListedName)
{
    // Line breaks become one space and bidi controls are dropped. Tabs and runs of blanks collapse
    // and are trimmed. DEL and U+009B become U+FFFD, while NEL (U+0085) becomes a space.
    const struct {
        QString file, name;
    } cases[] = {
        {QStringLiteral("nl\nline\u202Egpj.exe.swf"), QStringLiteral("nl linegpj.exe")},
        {QStringLiteral("\ttab\t\tand  spaces .swf"), QStringLiteral("tab and spaces")},
        {QStringLiteral("del\u007Fnel\u0085c1\u009B.swf"), QStringLiteral("del\uFFFDnel c1\uFFFD")},
        {QStringLiteral("\u2067isolate\u2069 \u200Fmarks\u200E\u061C.swf"), QStringLiteral("isolate marks")},
        {QStringLiteral("crlf\r\n\u2028end.swf"), QStringLiteral("crlf end")},
    };
    QStringList files, lines, names;
    // Copies take 05, 06 and so on. The single-digit %1 in the address only holds while there are
    // at most five cases, which reach 09.
    int second = 5;
    for (const auto& c : cases) {
        files << Have(c.file, "FWS1");
        lines << "已添加“" + c.name + "”。";
        names << c.name + QStringLiteral("|2026121109300%1.swf").arg(second++);
    }
    const TImportReport report = ImportLocalGames(files, List(), Games(), kNow);
    EXPECT_EQ(report.lines, lines);
    EXPECT_EQ(Names(), names);
}

TEST_F(LocalGameImport, AMovieLargerThanAGamesFileMayBeIsRefusedBeforeItIsCopied)
{
    constexpr qint64 mb = TGameLimits::kMegabyte;
    const struct {
        const char* limits;
        TGameLimits given;
        QStringList lines;
    } cases[] = {
        {"by its file limit", {2 * mb, 1024 * mb, 2000}, {"已添加“恰好”。", "“大.swf”大于 2 MB，没有添加。"}},
        {"by its game limit", {256 * mb, 2 * mb, 2000}, {"已添加“恰好”。", "“大.swf”大于 2 MB，没有添加。"}},
    };
    // 2 MB is accepted and 2 MB + 1 is refused, so each limit is inclusive.
    const QString exact = HaveLarge("恰好.swf", 2 * mb), large = HaveLarge("大.swf", 2 * mb + 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limits);
        // List and copies are cleared for each case, so the exact-size movie again takes
        // 20261211093005.swf.
        QFile::remove(List());
        for (const QString& game : InGames())
            QFile::remove(Games() + "/" + game);
        // The fifth argument replaces the default limits. The two cases differ only in which of
        // the first two values is 2 MB.
        const TImportReport report = ImportLocalGames({exact, large}, List(), Games(), kNow, c.given);
        EXPECT_EQ(report.lines, c.lines);
        EXPECT_EQ(InGames(), QStringList{"20261211093005.swf"}) << "nothing of the large one is copied";
        EXPECT_EQ(QFileInfo(Games() + "/20261211093005.swf").size(), 2 * mb);
    }
}

// Stopped while its second movie is copied, an import leaves neither that
// movie's part nor the first movie's copy, and the list as it was.
TEST_F(LocalGameImport, AStoppedImportLeavesNothingBehind)
{
    ImportLocalGames({Have("已有.swf", "FWS1")}, List(), Games(), kNow);
    const QByteArray list = Read(List());
    const QStringList games = InGames();
    // A 4-byte movie and an 8 MB sparse one.
    const QStringList files{Have("小.swf", "FWS2"), HaveLarge("大.swf", 8 * TGameLimits::kMegabyte)};
    // Staged import: Check, then Copy, then Finish, in that order.
    TLocalGameImport import(files, List(), Games(), kNow.addSecs(60), {});
    import.Check();
    QStringList seen;
    import.Copy([&](int file, int files, qint64 copied, qint64 size) {
        seen << QStringLiteral("%1/%2 %3/%4").arg(file).arg(files).arg(copied).arg(size);
        if (file == 2)
            EXPECT_EQ(InGames().size(), games.size() + 2) << "the first copy and the second's part";
        // Continues only while the first file is copied, so copying stops after the second file's
        // first report.
        return file == 1;
    });
    // The small file is reported once, whole. The large one is reported after its first 1048576
    // bytes of 8388608, which is where it stops.
    EXPECT_EQ(seen, (QStringList{"1/2 4/4", "2/2 1048576/8388608"}));
    // Both the finished first copy and the second's part are removed.
    EXPECT_EQ(InGames(), games);
    EXPECT_TRUE(import.Finish().lines.isEmpty()) << "nothing to tell";
    EXPECT_EQ(Read(List()), list);
}

// The list may take a name while the movies are copied: that copy goes
// again, and an import that ends without listing removes its copies.
TEST_F(LocalGameImport, WhatTheListTookMeanwhileAndWhatIsNotFinishedIsNotKept)
{
    const auto copyAll = [](int, int, qint64, qint64) { return true; };
    {
        const QString first = Have("甲.swf", "FWS1");
        // Staged at kNow, so its copies become 20261211093005.swf for 甲 and 20261211093006.swf for
        // 乙.
        TLocalGameImport import({first, Have("乙.swf", "FWS2")}, List(), Games(), kNow, {});
        import.Check();
        import.Copy(copyAll);
        // A separate import lists 甲 first, as 20261211093105.swf, before the staged one finishes.
        ImportLocalGames({first}, List(), Games(), kNow.addSecs(60));
        // Finish checks names against the list as it is now. 甲 is refused and its copy removed,
        // and 乙 is listed.
        const TImportReport report = import.Finish();
        EXPECT_EQ(report.lines, (QStringList{"本地游戏中已有“甲”，没有添加。", "已添加“乙”。"}));
        EXPECT_EQ(report.added, 1);
    }
    EXPECT_EQ(Names(), (QStringList{"甲|20261211093105.swf", "乙|20261211093006.swf"}));
    EXPECT_EQ(InGames(), (QStringList{"20261211093006.swf", "20261211093105.swf"}));
    {
        // Never finished: when this object goes out of scope at the closing brace, its copy is
        // removed.
        TLocalGameImport import({Have("丙.swf", "FWS4")}, List(), Games(), kNow, {});
        import.Check();
        import.Copy(copyAll);
        // The two listed games plus the copy not yet listed.
        EXPECT_EQ(InGames().size(), 3);
    }
    EXPECT_EQ(InGames(), (QStringList{"20261211093006.swf", "20261211093105.swf"}));
}

} // namespace
