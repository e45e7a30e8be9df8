/*
 * Reads the 64 KiB BIOS ROM at F0000h into a TBiosRomImage through ReadBiosRom, by the chosen
 * mode. One route reads the memory device directly. The other writes the RomDump program into a
 * numbered ~RomDmpN folder under the temporary folder and runs it through a command interpreter
 * that redirects it into Rom.dmp. RomReaderTest gives each test its own folder, a fake memory
 * device and, as interpreter, a fixture shell script that records its command line and copies the
 * output named by environment variables. The tests check the image, RomLastError, whether that
 * record exists and that the temporary folder is left empty.
 */
#include "MissingProof.h"
#include "services/RomDumpProgram.h"
#include "services/U_RomSAPI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Folder of fixture scripts, set where the tests are built.
const fs::path kFixtures = ROM_FIXTURES;
// One real-mode segment: F0000h through FFFFFh.
constexpr std::size_t kRomSize = 65536;
constexpr std::size_t kRomAddress = 0xF0000;

// Bytes that repeat with no short period, so that a shifted or reordered copy shows.
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8) * 13 + seed);
    return bytes;
}

std::vector<std::uint8_t> Bytes(const TBiosRomImage& image) { return {image.begin(), image.end()}; }

std::vector<std::uint8_t> FileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // A missing file reads as no bytes.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, const std::vector<std::uint8_t>& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // next line.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every path under folder with the size of each file, -1 for a folder, -2 for a link.
std::map<std::string, long> Tree(const fs::path& folder)
{
    std::map<std::string, long> tree;
    std::error_code error;
    // An error ends the walk quietly. Links to folders are not descended, so their targets do not
    // appear.
    for (auto entry = fs::recursive_directory_iterator(folder, error); !error && entry != fs::recursive_directory_iterator();
         entry.increment(error)) {
        const auto relative = fs::relative(entry->path(), folder).string();
        // Links are checked first, because is_directory follows a link and would count a linked
        // folder as -1.
        if (entry->is_symlink())
            tree[relative] = -2;
        else if (entry->is_directory())
            tree[relative] = -1;
        else
            tree[relative] = static_cast<long>(entry->file_size());
    }
    return tree;
}

// Without the capabilities that let root open any file, for this thread only,
// so that a file without read permission is refused to root as well.
class TWithoutFileOverride {
public:
    // The header's pid 0 means the calling thread. Version 3 uses two data words, and both
    // capabilities are below bit 32, so only reduced[0] changes. Without these capabilities there
    // is nothing to drop and the calls change nothing.
    TWithoutFileOverride()
    {
        ::syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ::syscall(SYS_capset, &header_, reduced);
    }
    // Puts back the sets saved at construction.
    ~TWithoutFileOverride() { ::syscall(SYS_capset, &header_, saved_); }
    // Not copyable, so the saved sets are restored only once.
    TWithoutFileOverride(const TWithoutFileOverride&) = delete;
    TWithoutFileOverride& operator=(const TWithoutFileOverride&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
};

// Ended: no such process any more, or one that only waits to be reaped.
bool ProcessEnded(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // No stat file means no such process.
    if (!std::getline(stat, line))
        return true;
    // The state letter follows the command name in parentheses. 'Z' is a zombie and 'X' is dead.
    const auto state = line.find(") ");
    return state != std::string::npos && (line[state + 2] == 'Z' || line[state + 2] == 'X');
}

// A folder of its own for each test: tmp/ is the reader's temporary folder,
// mem stands for the memory device, and the test interpreter writes its
// record beside them.
class RomReaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        // Parameterized test names contain '/', which would make more than one path component.
        std::replace(name.begin(), name.end(), '/', '_');
        // The process id keeps concurrent runs apart, and remove_all clears a folder left from an
        // earlier run.
        root_ = fs::temp_directory_path() / ("rom-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(root_);
        fs::create_directories(root_ / "tmp");
        sources_.MemoryDevice = root_ / "mem";
        sources_.TempFolder = root_ / "tmp";
        sources_.ComSpec = (kFixtures / "test_interpreter.sh").string();
        // ComSpec is saved and unset, so that only sources_.ComSpec names an interpreter unless a
        // test sets it. TearDown restores it.
        if (const char* comSpec = std::getenv("ComSpec"))
            savedComSpec_ = comSpec;
        ::unsetenv("ComSpec");
        ::setenv("ROM_TEST_RECORD", Record().c_str(), 1);
        // 0xAA marks an image no route wrote to, which the timeout test checks.
        image_.fill(0xAA);
    }
    void TearDown() override
    {
        // All four variables are removed, so none carries into the next test.
        for (const char* name : {"ROM_TEST_RECORD", "ROM_TEST_IMAGE", "ROM_TEST_LINK", "ROM_TEST_HANG"})
            ::unsetenv(name);
        if (savedComSpec_)
            ::setenv("ComSpec", savedComSpec_->c_str(), 1);
        ::chmod(sources_.MemoryDevice.c_str(), 0644);
        fs::remove_all(root_);
    }

    fs::path Record() const { return root_ / "record"; }
    fs::path Temp() const { return root_ / "tmp"; }

    // The interpreter's output will be these bytes.
    std::vector<std::uint8_t> InterpreterWrites(std::size_t size, std::uint8_t seed = 3)
    {
        auto bytes = Pattern(size, seed);
        // The fixture interpreter copies this file as the program's output.
        WriteFile(root_ / "output", bytes);
        ::setenv("ROM_TEST_IMAGE", (root_ / "output").c_str(), 1);
        return bytes;
    }
    // A memory device file with the ROM area at F0000h between other bytes.
    std::vector<std::uint8_t> DeviceHolds(std::uint8_t seed)
    {
        auto rom = Pattern(kRomSize, seed);
        // 0xF0000 + 0x10000 + 0x1000 bytes. 0x5A before the ROM and 0xA5 after it show a read at
        // the wrong offset or length.
        std::vector<std::uint8_t> device(kRomAddress + kRomSize + 4096, 0xA5);
        std::fill_n(device.begin(), kRomAddress, 0x5A);
        std::copy(rom.begin(), rom.end(), device.begin() + kRomAddress);
        WriteFile(sources_.MemoryDevice, device);
        return rom;
    }
    std::vector<std::string> Recorded() const
    {
        std::ifstream in(Record());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    bool DosRouteRan() const { return fs::exists(Record()); }

    fs::path root_;
    TRomSources sources_;
    TBiosRomImage image_{};
    std::optional<std::string> savedComSpec_;
};

// --- The physical memory device ---------------------------------------------

class RomSection : public RomReaderTest, public testing::WithParamInterface<int> {};

TEST_P(RomSection, ReadsTheAreaAtF0000hOfTheDevice)
{
    const auto rom = DeviceHolds(1);
    // kInfinite is the time limit, here no limit.
    ASSERT_TRUE(ReadBiosRom(image_, GetParam(), kInfinite, sources_));
    EXPECT_EQ(Bytes(image_), rom);
    EXPECT_FALSE(DosRouteRan());
    // The section route needs no temporary files.
    EXPECT_TRUE(fs::is_empty(Temp()));
}

INSTANTIATE_TEST_SUITE_P(Modes, RomSection, testing::Values(brAuto, brPhysicalSection),
                         [](const testing::TestParamInfo<int>& info) { return info.param == brAuto ? "auto" : "section"; });

TEST_F(RomReaderTest, RomSectionMapsACharacterDevice)
{
    // A character device, unlike a short regular file, which fails with ENXIO, has no size check
    // against FFFFFh: reading /dev/zero gives 64 KiB of zeros.
    sources_.MemoryDevice = "/dev/zero";
    ASSERT_TRUE(ReadBiosRomFromSection(image_, kInfinite, sources_)) << RomLastError();
    EXPECT_EQ(Bytes(image_), std::vector<std::uint8_t>(kRomSize, 0));
}

TEST_F(RomReaderTest, RomSectionDeniedFallsBackToTheDosProgram)
{
    DeviceHolds(1);
    const auto output = InterpreterWrites(kRomSize, 9);
    // Mode 0 alone does not stop root, hence the guard below.
    ASSERT_EQ(::chmod(sources_.MemoryDevice.c_str(), 0), 0);
    {
        const TWithoutFileOverride guard;
        // The device must really be unreadable here; if it opens anyway, the test stops instead of
        // checking the wrong thing.
        const int fd = ::open(sources_.MemoryDevice.c_str(), O_RDONLY);
        if (fd >= 0)
            ::close(fd);
        ASSERT_LT(fd, 0) << "the device file is still readable";
        // With the device denied, brAuto falls back to the DOS program.
        ASSERT_TRUE(ReadBiosRom(image_, brAuto, kInfinite, sources_)) << RomLastError();
    }
    EXPECT_EQ(Bytes(image_), output);
    ASSERT_TRUE(DosRouteRan());
    // The first free work folder is ~RomDmp1.
    EXPECT_EQ(Recorded().at(2), (Temp() / "~RomDmp1" / "RomDump.com").string());
    EXPECT_TRUE(fs::is_empty(Temp()));
}

struct SectionFailure {
    const char* name;
    std::function<void(const fs::path& device)> make;
    int error;
};

class RomSectionFailure : public RomReaderTest, public testing::WithParamInterface<SectionFailure> {};

TEST_P(RomSectionFailure, FailsWithTheReasonAndWithoutTheDosProgram)
{
    // The interpreter is ready, so a wrong fallback would succeed and show through DosRouteRan.
    InterpreterWrites(kRomSize);
    GetParam().make(sources_.MemoryDevice);
    EXPECT_FALSE(ReadBiosRom(image_, brAuto, kInfinite, sources_));
    EXPECT_EQ(RomLastError(), GetParam().error);
    EXPECT_FALSE(DosRouteRan());
    EXPECT_TRUE(fs::is_empty(Temp()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RomSectionFailure,
    testing::Values(SectionFailure{"missing", [](const fs::path&) {}, ENOENT},
                    SectionFailure{"ends_before_FFFFFh",
                                   [](const fs::path& device) { WriteFile(device, std::vector<std::uint8_t>(kRomAddress + kRomSize - 1, 1)); },
                                   ENXIO},
                    SectionFailure{"folder", [](const fs::path& device) { fs::create_directory(device); }, EISDIR}),
    [](const testing::TestParamInfo<SectionFailure>& info) { return info.param.name; });

// --- Modes ------------------------------------------------------------------

struct ModeCase {
    const char* name;
    int mode;
    int error;
};

class RomReadMode : public RomReaderTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(RomReadMode, FailsWithItsCode)
{
    DeviceHolds(1);
    InterpreterWrites(kRomSize);
    // Modes -1 and 4 are refused as invalid and brLinearMemory as not implemented, all before
    // either route runs.
    EXPECT_FALSE(ReadBiosRom(image_, GetParam().mode, kInfinite, sources_));
    EXPECT_EQ(RomLastError(), GetParam().error);
    EXPECT_FALSE(DosRouteRan());
}

INSTANTIATE_TEST_SUITE_P(Cases, RomReadMode,
                         testing::Values(ModeCase{"after_the_last", 4, ERROR_INVALID_PARAMETER},
                                         ModeCase{"negative", -1, ERROR_INVALID_PARAMETER},
                                         ModeCase{"linear_memory", brLinearMemory, ERROR_CALL_NOT_IMPLEMENTED}),
                         [](const testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

// --- The DOS program route --------------------------------------------------

struct OutputCase {
    const char* name;
    std::size_t size;
    bool read;
};

class RomDosOutput : public RomReaderTest, public testing::WithParamInterface<OutputCase> {};

TEST_P(RomDosOutput, SucceedsOnlyWithTheWholeSegment)
{
    const auto output = InterpreterWrites(GetParam().size);
    EXPECT_EQ(ReadBiosRom(image_, brDosProgram, kInfinite, sources_), GetParam().read);
    // What came is kept, zeros from where it ended.
    auto expected = output;
    // Zero padding: for "half", 32768 pattern bytes followed by 32768 zeros.
    expected.resize(kRomSize, 0);
    EXPECT_EQ(Bytes(image_), expected);
    EXPECT_TRUE(DosRouteRan());
    EXPECT_TRUE(fs::is_empty(Temp()));
}

INSTANTIATE_TEST_SUITE_P(Cases, RomDosOutput,
                         testing::Values(OutputCase{"whole", kRomSize, true}, OutputCase{"one_byte_short", kRomSize - 1, false},
                                         OutputCase{"half", kRomSize / 2, false}, OutputCase{"nothing", 0, false}),
                         [](const testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

TEST_F(RomReaderTest, RomDosRouteGivesTheInterpreterItsCommandLineAndTheWholeProgram)
{
    InterpreterWrites(kRomSize);
    ASSERT_TRUE(ReadBiosRomByDosProgram(image_, kInfinite, sources_));
    const fs::path folder = Temp() / "~RomDmp1";
    // ">" and the output path reach the interpreter as separate arguments; the reader does not
    // redirect.
    EXPECT_EQ(Recorded(), (std::vector<std::string>{*sources_.ComSpec, "/C", (folder / "RomDump.com").string(), ">",
                                                    (folder / "Rom.dmp").string()}));
    const auto program = RomDumpProgram();
    // The fixture interpreter saves the program it was given beside the record, so this compares
    // every byte written.
    EXPECT_EQ(FileBytes(Record().string() + ".program"), std::vector<std::uint8_t>(program.begin(), program.end()));
}

struct FolderCase {
    const char* name;
    std::function<void(const fs::path& temp, const fs::path& elsewhere)> make;
    const char* folder;
};

class RomDosWorkFolder : public RomReaderTest, public testing::WithParamInterface<FolderCase> {};

TEST_P(RomDosWorkFolder, TakesTheFirstFreeNumberAndLeavesTheRestAlone)
{
    fs::create_directory(root_ / "elsewhere");
    GetParam().make(Temp(), root_ / "elsewhere");
    // Trees taken before and compared after: the reader removes only the folder it made.
    const auto tempBefore = Tree(Temp());
    const auto elsewhereBefore = Tree(root_ / "elsewhere");
    const auto output = InterpreterWrites(kRomSize);

    ASSERT_TRUE(ReadBiosRom(image_, brDosProgram, kInfinite, sources_)) << RomLastError();
    EXPECT_EQ(Bytes(image_), output);
    EXPECT_EQ(Recorded().at(2), (Temp() / GetParam().folder / "RomDump.com").string());
    EXPECT_EQ(Tree(Temp()), tempBefore);
    EXPECT_EQ(Tree(root_ / "elsewhere"), elsewhereBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RomDosWorkFolder,
    testing::Values(
        FolderCase{"two_folders",
                   [](const fs::path& temp, const fs::path&) {
                       // Numbers 1 and 2 are taken, so the reader uses ~RomDmp3 and leaves the old
                       // Rom.dmp files alone.
                       for (const char* name : {"~RomDmp1", "~RomDmp2"}) {
                           fs::create_directory(temp / name);
                           WriteFile(temp / name / "Rom.dmp", {1, 2, 3});
                       }
                   },
                   "~RomDmp3"},
        FolderCase{"plain_file", [](const fs::path& temp, const fs::path&) { WriteFile(temp / "~RomDmp1", {1}); }, "~RomDmp2"},
        FolderCase{"link_to_a_folder",
                   [](const fs::path& temp, const fs::path& elsewhere) { fs::create_directory_symlink(elsewhere, temp / "~RomDmp1"); },
                   "~RomDmp2"},
        FolderCase{"link_to_nothing",
                   [](const fs::path& temp, const fs::path& elsewhere) {
                       fs::create_directory_symlink(elsewhere / "made", temp / "~RomDmp1");
                   },
                   "~RomDmp2"}),
    [](const testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

TEST_F(RomReaderTest, RomDosRouteDoesNotFollowALinkPutInPlaceOfTheOutput)
{
    const auto outside = Pattern(kRomSize, 77);
    WriteFile(root_ / "outside", outside);
    ::setenv("ROM_TEST_LINK", (root_ / "outside").c_str(), 1);
    EXPECT_FALSE(ReadBiosRom(image_, brDosProgram, kInfinite, sources_));
    EXPECT_EQ(RomLastError(), ELOOP);
    EXPECT_NE(Bytes(image_), outside);
    EXPECT_EQ(FileBytes(root_ / "outside"), outside);
    EXPECT_TRUE(fs::is_empty(Temp()));
}

TEST_F(RomReaderTest, RomDosProgramOverrunningTheLimitIsEnded)
{
    const fs::path pids = root_ / "pids";
    ::setenv("ROM_TEST_HANG", pids.c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    // 300 is milliseconds, as the duration checks below show.
    EXPECT_FALSE(ReadBiosRom(image_, brDosProgram, 300, sources_));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 300ms);
    // 2 s of slack above the limit.
    EXPECT_LT(took, 2300ms);
    // A timed-out run leaves the image untouched, unlike a short output.
    EXPECT_EQ(Bytes(image_), std::vector<std::uint8_t>(kRomSize, 0xAA));
    EXPECT_TRUE(fs::is_empty(Temp()));

    // The interpreter and the child it started.
    pid_t interpreter = 0, child = 0;
    // The pids are read only after the call returns.
    std::ifstream(pids) >> interpreter >> child;
    ASSERT_GT(interpreter, 0);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(ProcessEnded(interpreter));
    // The child may end later than the interpreter, so it is polled every 10 ms for up to 2 s.
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!ProcessEnded(child) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(ProcessEnded(child));
}

struct InterpreterCase {
    const char* name;
    // nullopt means sources_.ComSpec is unset.
    std::optional<std::string> source;   // nullopt: the environment's ComSpec
    std::optional<std::string> environment;
    bool read;
};

class RomDosInterpreter : public RomReaderTest, public testing::WithParamInterface<InterpreterCase> {};

TEST_P(RomDosInterpreter, RunsOnlyAnInterpreterThatIsNamed)
{
    const auto output = InterpreterWrites(kRomSize);
    const auto& c = GetParam();
    const std::string testInterpreter = *sources_.ComSpec;
    // "test" stands for the fixture interpreter and "missing" for a path that does not exist.
    // Anything else, nullopt or "", passes unchanged.
    auto named = [&](const std::optional<std::string>& text) -> std::optional<std::string> {
        if (text && *text == "test")
            return testInterpreter;
        if (text && *text == "missing")
            return (root_ / "missing").string();
        return text;
    };
    sources_.ComSpec = named(c.source);
    // The environment variable is set only when the case gives one.
    if (const auto environment = named(c.environment))
        ::setenv("ComSpec", environment->c_str(), 1);

    EXPECT_EQ(ReadBiosRom(image_, brDosProgram, kInfinite, sources_), c.read);
    EXPECT_EQ(DosRouteRan(), c.read);
    if (c.read) {
        EXPECT_EQ(Bytes(image_), output);
    }
    EXPECT_TRUE(fs::is_empty(Temp()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RomDosInterpreter,
    testing::Values(InterpreterCase{"unset", std::nullopt, std::nullopt, false},
                    InterpreterCase{"empty_in_the_environment", std::nullopt, "", false},
                    InterpreterCase{"from_the_environment", std::nullopt, "test", true},
                    InterpreterCase{"given_wins_over_the_environment", "test", "missing", true},
                    InterpreterCase{"given_empty", "", "test", false},
                    InterpreterCase{"missing_file", "missing", std::nullopt, false}),
    [](const testing::TestParamInfo<InterpreterCase>& info) { return info.param.name; });

TEST_F(RomReaderTest, RomDosRouteWithoutATemporaryFolderFails)
{
    InterpreterWrites(kRomSize);
    sources_.TempFolder = root_ / "no-such-folder";
    // Without a temporary folder nothing is written or run, and the error is ENOENT.
    EXPECT_FALSE(ReadBiosRomByDosProgram(image_, kInfinite, sources_));
    EXPECT_EQ(RomLastError(), ENOENT);
    EXPECT_FALSE(DosRouteRan());
}

TEST_F(RomReaderTest, RomDumpProgramIsWrittenWholeAndNeverOverANameThatExists)
{
    const auto program = RomDumpProgram();
    ASSERT_TRUE(WriteRomDumpProgram(root_ / "RomDump.com"));
    EXPECT_EQ(FileBytes(root_ / "RomDump.com"), std::vector<std::uint8_t>(program.begin(), program.end()));

    WriteFile(root_ / "other", {1, 2, 3});
    fs::create_symlink(root_ / "other", root_ / "link");
    // An existing file and a link to it are both refused, and the linked file keeps its bytes.
    for (const char* name : {"other", "link"})
        EXPECT_FALSE(WriteRomDumpProgram(root_ / name)) << name;
    EXPECT_EQ(FileBytes(root_ / "other"), (std::vector<std::uint8_t>{1, 2, 3}));
}

// --- The program in DOSBox --------------------------------------------------

bool HaveDosBox()
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    // Empty PATH entries are skipped, as they would mean the current folder.
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((fs::path(folder) / "dosbox").c_str(), X_OK) == 0)
            return true;
    return false;
}

// What DOSBox keeps at the top of its BIOS segment: the reset jump into
// segment F000h, the BIOS date, the model byte of an AT, and 55h last.
void ExpectDosBoxBiosEnd(const std::vector<std::uint8_t>& rom)
{
    ASSERT_EQ(rom.size(), kRomSize);
    // 0xEA is the x86 far jump. FFF3h and FFF4h hold its segment F000h, low byte first.
    EXPECT_EQ(rom[0xFFF0], 0xEA);
    EXPECT_EQ(rom[0xFFF3], 0x00);
    EXPECT_EQ(rom[0xFFF4], 0xF0);
    // The eight bytes FFF5h to FFFCh.
    EXPECT_EQ(std::string(rom.begin() + 0xFFF5, rom.begin() + 0xFFFD), "01/01/92");
    EXPECT_EQ(rom[0xFFFE], 0xFC);
    EXPECT_EQ(rom[0xFFFF], 0x55);
}

TEST_F(RomReaderTest, RomDosBoxRunsTheProgramAndTheWholeDosRoute)
{
    if (!HaveDosBox()) {
        SKIP_FOR_LACK_OF("dosbox, which scripts/setup installs");
    }
    const std::string interpreter = (kFixtures / "dosbox_interpreter.sh").string();

    // The program alone: its output and its exit code.
    const fs::path folder = root_ / "run";
    fs::create_directory(folder);
    ASSERT_TRUE(WriteRomDumpProgram(folder / "RomDump.com"));
    // Each part is single-quoted for the shell, so ">" reaches the interpreter as an argument
    // instead of redirecting the shell.
    const std::string command = "'" + interpreter + "' /C '" + (folder / "RomDump.com").string() + "' '>' '"
                                + (folder / "Rom.dmp").string() + "'";
    // std::system returns 0 only when the command exits with 0.
    EXPECT_EQ(std::system(command.c_str()), 0) << "the program did not end with exit code 0";
    const auto direct = FileBytes(folder / "Rom.dmp");
    ExpectDosBoxBiosEnd(direct);

    // The whole route, with DOSBox as the command interpreter.
    sources_.ComSpec = interpreter;
    // 30000 ms, the same unit as the 300 in the timeout test.
    ASSERT_TRUE(ReadBiosRom(image_, brDosProgram, 30000, sources_)) << RomLastError();
    // The whole route must give the same bytes as the program run on its own.
    EXPECT_EQ(Bytes(image_), direct);
    EXPECT_TRUE(fs::is_empty(Temp()));
}

} // namespace
