/*
 * Tests the replacement of a file's whole content. They check that on success the file holds
 * exactly the new bytes and its folder holds nothing else, and that on failure (a missing folder,
 * a write-protected file or a full disk) the old bytes stay and no temporary file is left. They
 * also check that the cleanup removes only names made of the file's full name, a dot and six
 * letters or digits.
 */
#include "MissingProof.h"
#include "platform/AtomicFile.h"
#include "SmallFileSystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using platform::RemoveUnfinishedReplacements;
using platform::ReplaceFileContent;

namespace {

// The marker stands in for a missing file, so a file that could not be read never matches the
// expected bytes.
QByteArray Read(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Being a gtest ASSERT inside a helper, a failure here ends only this helper, not the test that
// called it.
void Write(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST(ReplaceFileContent, TheFileHoldsExactlyTheNewBytes)
{
    struct Case {
        const char* what;
        std::optional<QByteArray> before;
        QByteArray after;
    };
    const Case cases[] = {
        {"missing file is created", std::nullopt, "new"},
        {"longer content", QByteArray("short"), QByteArray(100000, 'x')},
        {"shorter content leaves no tail", QByteArray(100000, 'x'), "short"},
        {"empty content", QByteArray("old"), QByteArray()},
        {"bytes with NUL", QByteArray("old"), QByteArray("a\0b\r\n", 5)},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case keeps one case's files out of the next case's listing.
        QTemporaryDir dir;
        const QString file = dir.filePath("list.xml");
        if (c.before)
            Write(file, *c.before);
        EXPECT_TRUE(ReplaceFileContent(file, c.after)) << c.what;
        EXPECT_EQ(Read(file), c.after) << c.what;
        // QDir::Hidden is included so that a leftover temporary file starting with a dot would
        // still be listed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.xml"}) << c.what;
    }
}

TEST(ReplaceFileContent, AFileInAMissingFolderIsNotCreated)
{
    QTemporaryDir dir;
    EXPECT_FALSE(ReplaceFileContent(dir.filePath("missing/list.xml"), "new"));
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(ReplaceFileContent, AnUnwritableFileStaysAsItWas)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("list.xml");
    Write(file, "old");
    const std::string path = QFile::encodeName(file).toStdString();
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    bool replaced = true;
    // A root user bypasses the mode bits, so an immutable flag is set instead.
    if (::geteuid() == 0) {
        // Root writes read-only files: make it immutable instead.
        ASSERT_EQ(std::system(("chattr +i '" + path + "'").c_str()), 0);
        replaced = ReplaceFileContent(file, "new");
        // The flag is lifted before any check, so the temporary folder can always be deleted,
        // whatever the result.
        std::system(("chattr -i '" + path + "'").c_str());
    } else {
        replaced = ReplaceFileContent(file, "new");
    }
    EXPECT_FALSE(replaced);
    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.xml"});
}

TEST(ReplaceFileContent, AFullDiskLeavesTheOldFileByteForByte)
{
    SmallFileSystem disk;
    if (!disk.Mounted()) {
        SKIP_FOR_LACK_OF("root, to mount a tmpfs");
    }
    const QString file = disk.Path("list.xml");
    const QByteArray old(6000, 'o');
    Write(file, old);
    // Room for part of the new content only: the first writes succeed.
    disk.Fill(8192);
    EXPECT_FALSE(ReplaceFileContent(file, QByteArray(64 * 1024, 'n')));
    EXPECT_EQ(Read(file), old);
    EXPECT_EQ(disk.Files(), QStringList({".filler", "list.xml"})) << "no temporary file stays behind";
}

// What a replacement ended mid-way leaves beside the file goes; the file,
// and whatever only looks alike, stays.
TEST(RemoveUnfinishedReplacements, TakesOnlyTheFilesTemporaryCopies)
{
    QTemporaryDir dir;
    for (const char* name : {"list.xml", "list.xml.Ab3dE9", "list.xml.000000", "list.xml.Ab3dE", "list.xml.Ab3dE9x",
                             "list.xml.bak", "other.xml.Ab3dE9", "listxxml.Ab3dE9"})
        Write(dir.filePath(name), "x");
    // "list.xml.Ab3dE9" and "list.xml.000000" go. Suffixes of five or seven characters and ".bak"
    // stay. "listxxml.Ab3dE9" stays because the dot in the name must match exactly, and
    // "other.xml.Ab3dE9" stays because its name differs.
    EXPECT_EQ(RemoveUnfinishedReplacements(dir.filePath("list.xml")), 2);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"list.xml", "list.xml.Ab3dE", "list.xml.Ab3dE9x", "list.xml.bak", "listxxml.Ab3dE9",
                           "other.xml.Ab3dE9"}));
}

} // namespace
