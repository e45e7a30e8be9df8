/*
 * Exercises TConfig, which on construction reads Data/Config.dat under a program folder, or writes
 * it there on a first run. It also exercises GetFileVersionText, which reads a version string from
 * an executable. ConfigTest gives each test its own empty folder. It writes raw bytes into the
 * file before a load and reads the bytes back afterwards, so each test can check both the parsed
 * fields and that loading left the file unchanged. The cases cover the first-run file, lenient
 * parsing, range-checked options read only from [Options], version lookup, and the errors raised
 * when Data cannot take the file.
 */
#include "app/U_Config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A string literal with the NUL bytes inside it.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) { return std::string(text, N - 1); }

// A program folder of its own for each test.
class ConfigTest : public testing::Test {
protected:
    // The pid and test name in the folder keep runs of the suite from sharing files. remove_all
    // before create_directories means each test starts with an empty Data folder even if that path
    // already exists.
    void SetUp() override
    {
        // A parameterised test's name holds a '/', which would leave its first half behind as a folder.
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        folder_ = fs::temp_directory_path() / ("config-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "Data");
        file_ = folder_ / "Data" / "Config.dat";
    }
    // Write permission is restored first because ReadOnlyDataFolderIsReportedAndLeftEmpty sets
    // Data to 0555, and remove_all then could not delete anything inside it.
    void TearDown() override
    {
        ::chmod((folder_ / "Data").c_str(), 0755);
        fs::remove_all(folder_);
    }
    // Binary mode writes CR, NUL and high bytes exactly as given. The temporary stream closes at
    // the end of this statement, so the bytes are on disk before Load reads them.
    void Write(const std::string& text) const { std::ofstream(file_, std::ios::binary) << text; }
    // Binary mode returns CRLF pairs unchanged, so the comparisons see the exact bytes TConfig
    // wrote or kept.
    std::string Contents() const
    {
        std::ifstream in(file_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // A fixed machine code: these tests are about the file, not this machine.
    TConfig Load() const { return TConfig(folder_, PROGRAM_FILE, [] { return std::string(kMachineCode); }); }

    // Load passes this fixed value as the machine code source, and the first-run test checks that
    // it comes back unchanged in MachineCode.
    static constexpr const char* kMachineCode = "020000000005WD-1234BIOS";

    fs::path folder_, file_;
};

// A first run must write exactly these six keys under [System], in this order, with CRLF line
// ends. UpdatePath and CheckURL are written empty, and the fields read back match what was
// written.
TEST_F(ConfigTest, FirstRunWritesTheSixKeysInOrderAndReadsThem)
{
    const TConfig config = Load();
    EXPECT_EQ(Contents(), "[System]\r\nSoftName=zev子\r\nUpdatePath=\r\nHomePage=about:blank\r\n"
                          "ReportURL=about:blank\r\nCheckURL=\r\nSoftwareWebSit=about:blank\r\n");
    EXPECT_EQ(config.SoftName, "zev子");
    EXPECT_EQ(config.UpdatePath, "");
    EXPECT_EQ(config.HomePage, "about:blank");
    EXPECT_EQ(config.ReportURL, "about:blank");
    EXPECT_EQ(config.CheckURL, "");
    EXPECT_EQ(config.SoftwareWebSit, "about:blank");
    // Filled at construction from the machine code source.
    EXPECT_EQ(config.MachineCode, kMachineCode);
}

// The four expectations are the fields TConfig must read from the text. Where a key is absent they
// hold the value it falls back to.
struct FileCase {
    friend void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }
    const char* name;
    std::string text;
    const char* softName;
    const char* homePage;
    const char* checkUrl;
    const char* updatePath;
};

class ConfigFileCases : public ConfigTest, public testing::WithParamInterface<FileCase> {};

// The last check fails if loading an existing file rewrites it in any way, even one that keeps its
// meaning.
TEST_P(ConfigFileCases, ReadsAnExistingFileWithoutRewritingIt)
{
    const auto& c = GetParam();
    Write(c.text);
    const TConfig config = Load();
    EXPECT_EQ(config.SoftName, c.softName);
    EXPECT_EQ(config.HomePage, c.homePage);
    EXPECT_EQ(config.CheckURL, c.checkUrl);
    EXPECT_EQ(config.UpdatePath, c.updatePath);
    EXPECT_EQ(Contents(), c.text);
}

// In an existing file a missing CheckURL reads as "about:blank", while the first-run file writes
// it empty and reads "". A key present with nothing after '=' reads as "". Section and key names
// match regardless of case and surrounding blanks. Values lose outer spaces, tabs and double
// quotes. Lines that are no key=value pair are skipped. In the binary case, lines holding NUL
// bytes do not stop parsing, and non-UTF-8 bytes come back byte for byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigFileCases,
    testing::Values(
        FileCase{"section_without_keys", "[System]\r\n", "zev子", "about:blank", "about:blank", ""},
        FileCase{"empty_file", "", "zev子", "about:blank", "about:blank", ""},
        FileCase{"empty_values", "[System]\nSoftName=\nHomePage=\nCheckURL=\n", "", "", "", ""},
        FileCase{"case_and_blanks", "  [ SYSTEM ]\n  softname =  我的游戏盒 \ncheckurl\t=\t\"http://u/check\"\n", "我的游戏盒",
                 "about:blank", "http://u/check", ""},
        FileCase{"garbage_lines", "garbage\n[[[\n=\n[System]\nnonsense\nHomePage=http://h/\n", "zev子", "http://h/",
                 "about:blank", ""},
        FileCase{"binary_bytes", Bytes("\x7f\x45\x4c\x46\x00\x01\n[System]\x00\nUpdatePath=\xff\xfe\n"), "zev子",
                 "about:blank", "about:blank", "\xff\xfe"}),
    [](const testing::TestParamInfo<FileCase>& info) { return info.param.name; });

// The option is on by default and only the value 0 turns it off. It counts only under an [Options]
// section matched regardless of case, so the same key under [System] is ignored.
TEST_F(ConfigTest, AnyMovieDownloadIsOnUnlessTheOptionSaysZero)
{
    const struct {
        const char* text;
        bool on;
    } cases[] = {
        {"[System]\r\n", true},
        {"[Options]\r\nAnyMovieDownload=1\r\n", true},
        {"[Options]\r\nAnyMovieDownload=0\r\n", false},
        {"[options]\r\n anymoviedownload = 0 \r\n", false},
        {"[System]\r\nAnyMovieDownload=0\r\n", true},
    };
    // Each case overwrites the same file and constructs a fresh TConfig, so no state carries over
    // between cases.
    for (const auto& c : cases) {
        Write(c.text);
        EXPECT_EQ(Load().AnyMovieDownload, c.on) << c.text;
        EXPECT_EQ(Contents(), c.text) << "nothing writes the option";
    }
}

// Unlike AnyMovieDownload, this option is off by default and only 1 under [Options] turns it on.
TEST_F(ConfigTest, HiddenTabsPauseUnlessTheOptionKeepsThemRunning)
{
    const struct {
        const char* text;
        bool keep;
    } cases[] = {
        {"[System]\r\n", false},
        {"[Options]\r\nKeepHiddenTabsRunning=1\r\n", true},
        {"[Options]\r\nKeepHiddenTabsRunning=0\r\n", false},
        {"[System]\r\nKeepHiddenTabsRunning=1\r\n", false},
    };
    for (const auto& c : cases) {
        Write(c.text);
        EXPECT_EQ(Load().KeepHiddenTabsRunning, c.keep) << c.text;
        EXPECT_EQ(Contents(), c.text) << "nothing writes the option";
    }
}

// 47615 is used unless [Options] gives a whole number from 1 to 65535. 4294975911 exceeds 2^32 by
// 8615, so a parse that wrapped to 32 bits would land on a valid port; the case expects the
// default instead.
TEST_F(ConfigTest, TheBuiltInSitePortIsTheUsualOneUnlessTheOptionNamesAnother)
{
    const struct {
        const char* text;
        int port;
    } cases[] = {
        {"[System]\r\n", 47615},
        {"[Options]\r\nBuiltInSitePort=8123\r\n", 8123},
        {"[Options]\r\nBuiltInSitePort=65535\r\n", 65535},
        {"[Options]\r\nBuiltInSitePort=0\r\n", 47615},
        {"[Options]\r\nBuiltInSitePort=-1\r\n", 47615},
        {"[Options]\r\nBuiltInSitePort=65536\r\n", 47615},
        {"[Options]\r\nBuiltInSitePort=4294975911\r\n", 47615},
        {"[Options]\r\nBuiltInSitePort=port\r\n", 47615},
        {"[System]\r\nBuiltInSitePort=8123\r\n", 47615},
    };
    for (const auto& c : cases) {
        Write(c.text);
        EXPECT_EQ(Load().BuiltInSitePort, c.port) << c.text;
        EXPECT_EQ(Contents(), c.text) << "nothing writes the option";
    }
}

// The defaults are 256 MB per file, 1024 MB per game and 2000 files. 8796093022207 is 2^43 - 1,
// and times 2^20 bytes it still fits in int64, so it is accepted. 8796093022208 would reach 2^63
// and overflow, so it falls back. 2147483647 is INT_MAX and passes, while 2147483648 does not.
// Zero, negative, non-numeric and 20-digit values all fall back, each option on its own.
TEST_F(ConfigTest, AGamesLimitsAreTheUsualOnesUnlessTheOptionsNameOthers)
{
    constexpr std::int64_t mb = 1024 * 1024;
    const struct {
        const char* text;
        std::int64_t fileBytes, gameBytes;
        int files;
    } cases[] = {
        {"[System]\r\n", 256 * mb, 1024 * mb, 2000},
        {"[Options]\r\nMaxGameFileMB=16\r\nMaxGameMB=64\r\nMaxGameFiles=20\r\n", 16 * mb, 64 * mb, 20},
        {"[Options]\r\nMaxGameMB=8796093022207\r\nMaxGameFiles=2147483647\r\n", 256 * mb, 8796093022207 * mb,
         2147483647},
        {"[Options]\r\nMaxGameFileMB=0\r\nMaxGameMB=-1\r\nMaxGameFiles=many\r\n", 256 * mb, 1024 * mb, 2000},
        {"[Options]\r\nMaxGameMB=8796093022208\r\nMaxGameFiles=2147483648\r\n", 256 * mb, 1024 * mb, 2000},
        {"[Options]\r\nMaxGameFileMB=99999999999999999999\r\n", 256 * mb, 1024 * mb, 2000},
        {"[System]\r\nMaxGameFileMB=16\r\nMaxGameMB=64\r\nMaxGameFiles=20\r\n", 256 * mb, 1024 * mb, 2000},
    };
    for (const auto& c : cases) {
        Write(c.text);
        const TGameLimits limits = Load().GameLimits;
        EXPECT_EQ(limits.fileBytes, c.fileBytes) << c.text;
        EXPECT_EQ(limits.gameBytes, c.gameBytes) << c.text;
        EXPECT_EQ(limits.files, c.files) << c.text;
        EXPECT_EQ(Contents(), c.text) << "nothing writes the options";
    }
}

// The first Load creates the file and the appended key changes it. The second Load must leave both
// the bytes and the modification time as they were, so even a rewrite with the same content fails
// the test.
TEST_F(ConfigTest, SecondRunDoesNotChangeTheFile)
{
    Load();
    Write(Contents() + "Extra=1\r\n");
    const std::string before = Contents();
    const auto stamp = fs::last_write_time(file_);
    Load();
    EXPECT_EQ(Contents(), before);
    EXPECT_EQ(fs::last_write_time(file_), stamp);
}

// The message must name the full file path, and a failed load must not create the missing Data
// folder.
TEST_F(ConfigTest, MissingDataFolderIsReportedWithTheFullPath)
{
    fs::remove_all(folder_ / "Data");
    try {
        Load();
        FAIL() << "no error";
    } catch (const EConfigError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + file_.string());
    }
    EXPECT_FALSE(fs::exists(folder_ / "Data"));
}

// Root ignores folder permissions, so as root the load runs in a forked child that has switched to
// an unprivileged user and group. The child's exit code carries the result: 0 means it threw
// EConfigError, 1 means it loaded without error, and 2 means the switch failed. _exit skips the
// test framework's exit handlers in the child. Either way, Data must stay empty, so a failed load
// leaves no partial file.
TEST_F(ConfigTest, ReadOnlyDataFolderIsReportedAndLeftEmpty)
{
    ::chmod((folder_ / "Data").c_str(), 0555);
    // Root writes into read-only folders: load as an ordinary user then.
    const pid_t child = ::geteuid() == 0 ? ::fork() : -1;
    if (child == 0) {
        int status = 2;
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            try {
                Load();
                status = 1;
            } catch (const EConfigError&) {
                status = 0;
            }
        }
        ::_exit(status);
    }
    if (child > 0) {
        int status = -1;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    } else {
        EXPECT_THROW(Load(), EConfigError);
    }
    EXPECT_TRUE(fs::is_empty(folder_ / "Data"));
}

// A regular file sitting where the Data folder belongs must also end in EConfigError.
TEST_F(ConfigTest, DataFolderThatIsAFileIsReported)
{
    fs::remove_all(folder_ / "Data");
    std::ofstream(folder_ / "Data") << "not a folder";
    EXPECT_THROW(Load(), EConfigError);
}

// The two-argument constructor has no machine code source. The check shows SoftVersion comes from
// the executable given, and is empty when that executable has no version.
TEST_F(ConfigTest, VersionComesFromTheExecutable)
{
    EXPECT_EQ(Load().SoftVersion, ORVANZEV_VERSION);
    EXPECT_EQ(TConfig(folder_, NO_VERSION_FIXTURE).SoftVersion, "");
}

struct VersionCase {
    friend void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.name; }
    const char* name;
    std::string file;
    const char* expected;
};

class FileVersionText : public testing::TestWithParam<VersionCase> {};

TEST_P(FileVersionText, ReadsTheFileVersion)
{
    EXPECT_EQ(GetFileVersionText(GetParam().file), GetParam().expected);
}

// When the fixture holds both a file version and a product version, only the file version is
// returned. An executable without a version, a source file and a missing path all give "".
INSTANTIATE_TEST_SUITE_P(
    Cases, FileVersionText,
    testing::Values(VersionCase{"program", PROGRAM_FILE, ORVANZEV_VERSION},
                    VersionCase{"file_version_not_product_version", VERSION_FIXTURE, "2.10.300.4000"},
                    VersionCase{"executable_without_version", NO_VERSION_FIXTURE, ""},
                    VersionCase{"not_an_executable", __FILE__, ""},
                    VersionCase{"missing_file", "/nonexistent/orvanzev", ""}),
    [](const testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

// A copy of the version fixture whose version block claims an impossible size.
fs::path WithHugeVersionBlock(const fs::path& folder)
{
    // The copy is patched in place so the fixture itself stays intact. The steps are: read the
    // ELF64 header, find the section-name table, and rewrite one section header.
    const fs::path copy = folder / "huge_version";
    fs::copy_file(VERSION_FIXTURE, copy);
    std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
    Elf64_Ehdr header{};
    file.read(reinterpret_cast<char*>(&header), sizeof header);
    Elf64_Shdr names{};
    // The section-name table's header is entry e_shstrndx in the table that starts at e_shoff.
    file.seekg(static_cast<std::streamoff>(header.e_shoff + header.e_shstrndx * sizeof(Elf64_Shdr)));
    file.read(reinterpret_cast<char*>(&names), sizeof names);
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        const auto at = static_cast<std::streamoff>(header.e_shoff + i * sizeof(Elf64_Shdr));
        Elf64_Shdr section{};
        file.seekg(at);
        file.read(reinterpret_cast<char*>(&section), sizeof section);
        // Reading at most 15 bytes into 16 zeroed bytes keeps a terminator, which is room enough
        // for ".fileversion".
        char name[16] = {};
        file.seekg(static_cast<std::streamoff>(names.sh_offset + section.sh_name));
        file.read(name, sizeof name - 1);
        if (std::string(name) == ".fileversion") {
            // Only sh_size changes, to 2^62, so the section still exists but claims far more bytes
            // than the file holds.
            section.sh_size = std::uint64_t{1} << 62;
            file.seekp(at);
            file.write(reinterpret_cast<const char*>(&section), sizeof section);
            return copy;
        }
    }
    // An empty path means no such section was found, and the test's ASSERT_FALSE stops there.
    return {};
}

TEST_F(ConfigTest, VersionBlockThatCannotBeReadGivesMinusOne)
{
    const fs::path file = WithHugeVersionBlock(folder_);
    ASSERT_FALSE(file.empty());
    // "-1" marks a version block that exists but cannot be read, as distinct from "" for no
    // version at all.
    EXPECT_EQ(GetFileVersionText(file), "-1");
}

} // namespace
