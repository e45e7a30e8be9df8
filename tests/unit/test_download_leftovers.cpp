/*
 * Tests RemoveDownloadLeftovers, which deletes unfinished or unlisted downloads from a games
 * folder using its gamelocal.xml list and returns how many entries it removed. It also tests
 * TFolderUse, which reports whether this process is a folder's only user. GamesFolder gives each
 * test a temporary Data folder with a Flash subfolder inside. Tests fill it with small files and a
 * list, then compare the sorted names left behind.
 */
#include "library/DownloadLeftovers.h"
#include "platform/FolderUse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A Data folder with a games folder holding what the tests put there.
class GamesFolder {
public:
    // The temporary folder and everything in it are deleted when the GamesFolder is destroyed.
    GamesFolder() { QDir(dir_.path()).mkpath("Flash"); }
    QString Games() const { return dir_.filePath("Flash"); }
    QString List() const { return dir_.filePath("gamelocal.xml"); }
    void Put(const QString& name) const
    {
        QFile file(QDir(Games()).filePath(name));
        // ASSERT_TRUE in a void helper returns only from Put, but the failure still marks the
        // calling test as failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("game");
    }
    void PutList(const QByteArray& bytes) const
    {
        QFile file(List());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList Left() const
    {
        // Hidden and System are included so dot files and links are listed too. Sorting by name
        // lets the result be compared with a sorted list.
        return QDir(Games()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    }

private:
    QTemporaryDir dir_;
};

// Each url entry names a file that must survive even though its name has the shape of a download.
const QByteArray kListWithLeftovers = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>"
                         "<item><txt>A</txt><url><![CDATA[20240101120000.swf]]></url></item>"
                         "<item><txt>B</txt><url><![CDATA[20240101120001.part]]></url></item>"
                         "<item><txt>C</txt><url><![CDATA[20240101120002]]></url></item></list>";

// Only plain files with fourteen-digit names are removed, with the suffix .swf in any case,
// .swf.part, .part, .swf.part.download or none. Thirteen or fifteen digits, a prefix, any other
// suffix, or an exact listed name keep a file. "…000.swf.part" goes although "…000.swf" is listed,
// because only the exact listed name is kept. The return value must equal the seven removed names.
TEST(DownloadLeftovers, PartialAndUnnamedDownloadsGoEverythingElseStays)
{
    GamesFolder folder;
    folder.PutList(kListWithLeftovers);
    const QStringList kept{"20240101120000.swf", "20240101120001.part", "20240101120002", // named by entries
                           "swf.htm", "notes.txt", "2024010112000.swf", "202401011200000.swf", "x20240101120009.swf",
                           "20240101120009.s-f", "20240101120009..swf", "Snake.swf.part", "20240101120009.swf.tmp"};
    const QStringList removed{"20240101120009.swf", "20240101120009.swf.part", "20240101120009.part", "20240101120009",
                              "20240101120010.SWF", "20240101120000.swf.part",
                              // the engine's name for a transfer still running
                              "20240101120013.swf.part.download"};
    for (const QString& name : kept + removed)
        folder.Put(name);
    // A folder or a link named like a download is never ours to remove.
    QDir(folder.Games()).mkdir("20240101120011.swf");
    QFile::link(QDir(folder.Games()).filePath("swf.htm"), QDir(folder.Games()).filePath("20240101120012.swf"));

    EXPECT_EQ(RemoveDownloadLeftovers(folder.Games(), folder.List()), removed.size());
    QStringList expected = kept + QStringList{"20240101120011.swf", "20240101120012.swf"};
    expected.sort();
    EXPECT_EQ(folder.Left(), expected);
}

// "$" in a pattern also matches before a final line break.
TEST(DownloadLeftovers, NamesEndingInALineBreakAreNoDownloads)
{
    GamesFolder folder;
    folder.PutList(kListWithLeftovers);
    folder.Put("20240101120009.swf\n");
    folder.Put("20240101120009.part\n");
    // A folder whose name ends in a line break must be left alone just like the two files.
    ASSERT_TRUE(QDir(folder.Games()).mkdir("20240101120097\n"));
    const QStringList before = folder.Left();
    EXPECT_EQ(RemoveDownloadLeftovers(folder.Games(), folder.List()), 0);
    EXPECT_EQ(folder.Left(), before);
}

// A fourteen-digit subfolder is removed whole unless a listed game has that stem. "…000" stays
// because "…000.swf" is listed, "…099" is the single removal, and thirteen digits never match. A
// link named "…098" stays, and the folder it points to keeps its contents.
TEST(DownloadLeftovers, KeptFilesGoOnlyWithNoGameOfTheirStem)
{
    GamesFolder folder;
    folder.PutList(kListWithLeftovers);
    const QDir games(folder.Games());
    for (const char* path : {"20240101120000/127.0.0.1_80/level.xml", "20240101120099/h/a/b.xml", "2024010112009/x",
                             "keep/20240101120098/x"})
        ASSERT_TRUE(games.mkpath(QString::fromLatin1(path)));
    QFile::link(games.filePath("keep/20240101120098"), games.filePath("20240101120098"));
    const QDir outside(games.filePath("keep"));

    EXPECT_EQ(RemoveDownloadLeftovers(folder.Games(), folder.List()), 1);
    EXPECT_EQ(folder.Left(), (QStringList{"20240101120000", "2024010112009", "20240101120098", "keep"}));
    EXPECT_TRUE(QFileInfo::exists(games.filePath("20240101120000/127.0.0.1_80/level.xml"))) << "its game is listed";
    EXPECT_TRUE(outside.exists("20240101120098/x")) << "a link is never followed";
}

TEST(DownloadLeftovers, NothingGoesWhenTheListCannotBeRead)
{
    // The three lists cover no file, a truncated document, and an entry without its url. Each must
    // leave both download-shaped files in place and report zero.
    for (const QByteArray& list : {QByteArray(), QByteArray("<list><item>"),
                                   QByteArray("<list><item><txt>A</txt></item></list>") /* an entry without its file */}) {
        GamesFolder folder;
        // A null QByteArray means no list file is written, which is a different case from an empty
        // one.
        if (!list.isNull())
            folder.PutList(list);
        folder.Put("20240101120009.swf");
        folder.Put("20240101120009.swf.part");
        EXPECT_EQ(RemoveDownloadLeftovers(folder.Games(), folder.List()), 0) << list.toStdString();
        EXPECT_EQ(folder.Left().size(), 2);
    }
}

// The first TFolderUse is exclusive until it calls Share. A second one opened while the first is
// alive is never exclusive. Once both are destroyed at the end of the block, a new one is
// exclusive again.
TEST(FolderUse, OnlyTheFirstUserHoldsTheFolderAlone)
{
    GamesFolder folder;
    {
        platform::TFolderUse first(folder.Games());
        EXPECT_TRUE(first.Exclusive());
        first.Share();
        EXPECT_FALSE(first.Exclusive());
        platform::TFolderUse second(folder.Games());
        EXPECT_FALSE(second.Exclusive()) << "another program uses the folder";
    }
    platform::TFolderUse later(folder.Games());
    EXPECT_TRUE(later.Exclusive()) << "the others have ended";
}

} // namespace
