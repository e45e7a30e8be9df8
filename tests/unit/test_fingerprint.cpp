/*
 * Tests the three parts of the machine fingerprint and how TConfig joins them.
 * platform::FirstAdapterAddress picks one adapter from a given list, and MacText renders its
 * address. SerialFromIdentifyData and THDS turn identify data, handed over by a reader callback,
 * into a disk serial. TRomCtrl and RomTextOf take text out of a BIOS image that a reader fills.
 * Readers are passed in as lambdas so most cases run on fixed bytes; the final test reads the real
 * machine and compares MachineCode with the kernel's interface list plus the default THDS and
 * TRomCtrl.
 */
#include "app/U_Config.h"
#include "platform/NetworkAdapter.h"
#include "services/U_HDS.h"
#include "services/U_RomCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder under the temp directory, named from kind, the process id and
// the test name, so runs and tests share no files. Parameterized test names contain '/', which
// would otherwise create subfolders, so it is replaced. Anything left from an earlier run is
// removed first.
fs::path FreshFolder(const std::string& kind)
{
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    const fs::path folder = fs::temp_directory_path() / (kind + "-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// --- Network adapter --------------------------------------------------------

struct AdapterCase {
    const char* name;
    // Each adapter is written as name, interface index, loopback flag and address text, in the
    // order the initializers below use.
    std::vector<platform::TAdapter> interfaces;
    // The expected MacText: 12 capital hex digits without colons, or empty when no adapter
    // qualifies.
    std::string mac;
};

class FingerprintAdapter : public testing::TestWithParam<AdapterCase> {};

TEST_P(FingerprintAdapter, FirstAdapterByIndexWithoutLoopback)
{
    const auto address = platform::FirstAdapterAddress(GetParam().interfaces);
    // An empty optional maps to "", so the no-adapter cases compare against an empty string.
    EXPECT_EQ(address ? platform::MacText(*address) : "", GetParam().mac);
}

// In lowest_index_not_listing_order, lo is loopback and enp1s0 (index 2) beats eth0 (index 3)
// although it is listed later, giving 000AB3045CFF. In named_lo the flag, not the name lo, decides
// what is loopback. Index 0 and all-zero addresses are skipped. Addresses that are empty, four
// bytes or ten bytes long are passed over, so wlan0 wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, FingerprintAdapter,
    testing::Values(
        AdapterCase{"lowest_index_not_listing_order",
                    {{"lo", 1, true, "00:00:00:00:00:00"}, {"eth0", 3, false, "52:54:00:12:34:56"}, {"enp1s0", 2, false, "00:0a:b3:04:5c:ff"}},
                    "000AB3045CFF"},
        AdapterCase{"loopback_under_another_name",
                    {{"loop9", 1, true, "02:00:00:00:00:01"}, {"eth0", 2, false, "02:00:00:00:00:02"}},
                    "020000000002"},
        AdapterCase{"named_lo", {{"lo", 1, false, "02:00:00:00:00:01"}, {"eth0", 5, false, "02:00:00:00:00:05"}}, "020000000005"},
        AdapterCase{"zero_address_skipped", {{"dummy0", 2, false, "00:00:00:00:00:00"}, {"eth0", 3, false, "aa:bb:cc:dd:ee:ff"}},
                    "AABBCCDDEEFF"},
        AdapterCase{"unknown_index_skipped", {{"eth0", 0, false, "02:00:00:00:00:01"}, {"eth1", 7, false, "02:00:00:00:00:07"}},
                    "020000000007"},
        AdapterCase{"no_ethernet_address",
                    {{"tun0", 2, false, ""}, {"sit0", 3, false, "00:00:00:00"}, {"ib0", 4, false, "80:00:02:08:fe:80:00:00:00:00"},
                     {"wlan0", 5, false, "de:ad:be:ef:00:01"}},
                    "DEADBEEF0001"},
        AdapterCase{"only_loopback", {{"lo", 1, true, "00:00:00:00:00:00"}}, ""},
        AdapterCase{"none", {}, ""}),
    [](const testing::TestParamInfo<AdapterCase>& info) { return info.param.name; });

// This test runs on the real interface list: lo must be present, flagged as loopback, and have a
// positive index.
TEST(FingerprintAdapterSystem, ListsTheLoopbackInterfaceAsLoopback)
{
    const auto adapters = platform::SystemAdapters();
    const auto lo = std::ranges::find(adapters, std::string("lo"), &platform::TAdapter::name);
    ASSERT_NE(lo, adapters.end());
    EXPECT_TRUE(lo->loopback);
    EXPECT_GT(lo->index, 0);
}

// --- Disk serial ------------------------------------------------------------

// Identify data whose serial field reads field (20 bytes) once each word's bytes are swapped.
TIdentifyData IdentifyWithSerial(const std::string& field)
{
    // Every byte is 'x', so a serial reader that strayed outside bytes 20 to 39 would pull 'x'
    // into its result.
    TIdentifyData data{};
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>('x');
    // Each identify word stores its two characters swapped. A field starting "AB" is written as
    // data[20]='B', data[21]='A', and reading it back swaps them again.
    for (std::size_t i = 0; i < 20; i += 2) {
        data[20 + i] = static_cast<std::uint8_t>(field.at(i + 1));
        data[20 + i + 1] = static_cast<std::uint8_t>(field.at(i));
    }
    return data;
}

struct SerialCase {
    const char* name;
    std::string field;
    std::string serial;
    std::string serialNumber;
};

class FingerprintDiskSerial : public testing::TestWithParam<SerialCase> {};

TEST_P(FingerprintDiskSerial, ShapesTheSerialField)
{
    const auto& c = GetParam();
    // The helper reads exactly 20 characters through at(), so a row of the wrong size would throw;
    // this check fails it plainly instead.
    ASSERT_EQ(c.field.size(), 20u);
    const auto data = IdentifyWithSerial(c.field);
    // SerialFromIdentifyData only trims. The fixed width of 12 belongs to THDS and is checked on
    // the next lines.
    EXPECT_EQ(SerialFromIdentifyData(data), c.serial);
    // One device path and a reader that always answers, so SerialNumber depends only on the
    // shaping rules.
    const THDS disk({"/dev/sda"}, [&](const fs::path&) { return std::optional(data); });
    // The cut to 12 counts characters. In cut_keeps_whole_characters, 13 characters in 14 bytes
    // lose only the leading A. In overlong_form, 15 letters plus 3 invalid bytes count as 18, so
    // the last 12 are GHIJKLMNO plus those 3 bytes.
    EXPECT_EQ(disk.SerialNumber, c.serialNumber);
}

// Blanks, tabs, CR, LF and NUL around the text are trimmed; a byte above 0x7F is kept. "5QF1ABCD"
// has 8 characters, so 4 zeros go in front to make 12. "WD-WCAV12345678" has 15, so "WD-" is
// dropped. An all-blank or all-zero field gives empty strings, not twelve zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, FingerprintDiskSerial,
    testing::Values(
        SerialCase{"longer_keeps_the_last_12", "WD-WCAV12345678     ", "WD-WCAV12345678", "WCAV12345678"},
        SerialCase{"shorter_is_filled_with_zeros", "5QF1ABCD            ", "5QF1ABCD", "00005QF1ABCD"},
        SerialCase{"exactly_12_stays_whole", std::string("S2ABCDEF1234") + std::string(8, '\0'), "S2ABCDEF1234", "S2ABCDEF1234"},
        SerialCase{"blanks_before", "     WD-WCAV12345678", "WD-WCAV12345678", "WCAV12345678"},
        SerialCase{"control_bytes_around", std::string("\t\0 AB CD\r\n", 10) + std::string(10, '\0'), "AB CD", "0000000AB CD"},
        SerialCase{"high_bytes_are_not_blanks", "\xC4" "ABC" + std::string(16, ' '), "\xC4" "ABC", "00000000\xC4" "ABC"},
        SerialCase{"all_blanks", std::string(20, ' '), "", ""},
        SerialCase{"all_zeros", std::string(20, '\0'), "", ""},
        // A character of the code page is never cut in two: "é" counts as one.
        SerialCase{"cut_keeps_whole_characters", "A\xC3\xA9" "BCDEFGHIJKL      ", "A\xC3\xA9" "BCDEFGHIJKL",
                   "\xC3\xA9" "BCDEFGHIJKL"},
        // Bytes that form no character of the code page count one each.
        SerialCase{"stray_continuation_bytes", "ABCDEFGHIJKLMNOP\x80\x81\x82\x83", "ABCDEFGHIJKLMNOP\x80\x81\x82\x83",
                   "IJKLMNOP\x80\x81\x82\x83"},
        SerialCase{"cut_short_character", "ABCDEFGHIJK\xE4\xB8" "LMNOPQR", "ABCDEFGHIJK\xE4\xB8" "LMNOPQR",
                   "IJK\xE4\xB8" "LMNOPQR"},
        SerialCase{"lead_byte_without_continuation", "ABCDEFGHIJKLMNOPQRS\xC3", "ABCDEFGHIJKLMNOPQRS\xC3",
                   "IJKLMNOPQRS\xC3"},
        // Shaped like a character but none: an overlong form, a surrogate,
        // a code point past U+10FFFF. Each byte counts one.
        SerialCase{"overlong_form", "ABCDEFGHIJKLMNO\xE0\x80\x80  ", "ABCDEFGHIJKLMNO\xE0\x80\x80",
                   "GHIJKLMNO\xE0\x80\x80"},
        SerialCase{"surrogate", "ABCDEFGHIJKLMNO\xED\xA0\x80  ", "ABCDEFGHIJKLMNO\xED\xA0\x80",
                   "GHIJKLMNO\xED\xA0\x80"},
        SerialCase{"past_the_last_code_point", "ABCDEFGHIJKLMNOP\xF4\x90\x80\x80", "ABCDEFGHIJKLMNOP\xF4\x90\x80\x80",
                   "IJKLMNOP\xF4\x90\x80\x80"}),
    [](const testing::TestParamInfo<SerialCase>& info) { return info.param.name; });

// Both device paths are offered in order. The reader logs every path it is asked about and answers
// only for paths in answering. Asking stops at the first answer, a silent /dev/sda falls through
// to /dev/sg0, and with no answer SerialNumber is empty.
TEST(FingerprintDiskDevices, AsksEachDeviceUntilOneAnswers)
{
    const auto answer = IdentifyWithSerial("5QF1ABCD            ");
    struct Case {
        const char* name;
        std::vector<std::string> answering;
        std::vector<std::string> asked;
        std::string serialNumber;
    };
    const std::vector<Case> cases = {
        {"first_answers", {"/dev/sda", "/dev/sg0"}, {"/dev/sda"}, "00005QF1ABCD"},
        {"first_silent", {"/dev/sg0"}, {"/dev/sda", "/dev/sg0"}, "00005QF1ABCD"},
        {"none_answers", {}, {"/dev/sda", "/dev/sg0"}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> asked;
        const THDS disk({"/dev/sda", "/dev/sg0"}, [&](const fs::path& device) -> std::optional<TIdentifyData> {
            asked.push_back(device.string());
            if (std::find(c.answering.begin(), c.answering.end(), device.string()) == c.answering.end())
                return std::nullopt;
            return answer;
        });
        // The row name shows which case failed, since all rows run inside one test.
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_EQ(disk.SerialNumber, c.serialNumber) << c.name;
    }
}

// --- ROM text ---------------------------------------------------------------

struct RomTextCase {
    const char* name;
    std::string atEC7C; // written from EC7Ch on; the rest of the image is 'Z'
    // The expected GetRomText: the bytes from EC7Ch up to the first zero, at most 99 of them.
    std::string text;
};

class FingerprintRomText : public testing::TestWithParam<RomTextCase> {};

TEST_P(FingerprintRomText, TakesTheBytesFromEC7ChUpToTheFirstZero)
{
    const auto& c = GetParam();
    // The reader first fills the whole image with 'Z', so any byte the case does not write is
    // nonzero and the text ends only at a zero the case supplies. Returning true reports a
    // successful read.
    const TRomCtrl rom([&](TBiosRomImage& image) {
        image.fill('Z');
        std::copy(c.atEC7C.begin(), c.atEC7C.end(), image.begin() + 0xEC7C);
        return true;
    });
    EXPECT_EQ(rom.GetRomText(), c.text);
}

// Control bytes, DEL, bytes above 0x7F and spaces come back unchanged, with no trimming or
// replacement.
const std::string kHighAndControl = "\x01\t\x7F\x80\xFF \xC4\xE3 x";

// In more_than_99, 120 'a' bytes before the zero come back cut to the first 99.
INSTANTIATE_TEST_SUITE_P(
    Cases, FingerprintRomText,
    testing::Values(RomTextCase{"zero_at_EC7Ch", std::string(1, '\0'), ""},
                    RomTextCase{"short_text", std::string("Award BIOS\0rest", 15), "Award BIOS"},
                    RomTextCase{"bytes_kept_as_they_are", kHighAndControl + '\0', kHighAndControl},
                    RomTextCase{"more_than_99", std::string(120, 'a') + '\0', std::string(99, 'a')}),
    [](const testing::TestParamInfo<RomTextCase>& info) { return info.param.name; });

TEST(FingerprintRomTextEnd, TextWithoutAZeroRunsToTheEndOfTheImage)
{
    TBiosRomImage image{};
    // The letters cycle from A to Z, so every byte from EC7Ch to the end is nonzero.
    for (std::size_t i = 0xEC7C; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>('A' + i % 26);
    // With no zero, RomTextOf runs to the last byte of the image and is not capped. GetRomText
    // then applies its 99-byte limit on top.
    const std::string run = RomTextOf(image);
    EXPECT_EQ(run, std::string(image.begin() + 0xEC7C, image.end()));
    const TRomCtrl rom([&](TBiosRomImage& read) {
        read = image;
        return true;
    });
    EXPECT_EQ(rom.GetRomText(), run.substr(0, 99));
}

// A reader that returns false, or throws, gives empty text even though it filled the image with
// 'A'. The buffer of a failed read is not used, and the exception does not escape GetRomText.
TEST(FingerprintRomTextFailure, FailedOrThrowingReadGivesNothing)
{
    const TRomCtrl failed([](TBiosRomImage& image) {
        image.fill('A');
        return false;
    });
    EXPECT_EQ(failed.GetRomText(), "");
    const TRomCtrl threw([](TBiosRomImage& image) -> bool {
        image.fill('A');
        throw std::runtime_error("read fault");
    });
    EXPECT_EQ(threw.GetRomText(), "");
}

// --- Machine code -----------------------------------------------------------

// The address of this machine's first adapter as the kernel lists it: the
// lowest interface index that is no loopback and has an address other than
// zeros, as 12 capital hexadecimal digits.
std::string FirstAdapterInSysfs()
{
    // lowest only matters once text is set. The text.empty() test takes the first qualifying
    // adapter whatever lowest holds.
    int lowest = 0;
    std::string text;
    for (const auto& entry : fs::directory_iterator("/sys/class/net")) {
        const auto read = [&](const char* name) {
            std::ifstream in(entry.path() / name);
            std::string value;
            std::getline(in, value);
            return value;
        };
        // An ifindex that cannot be parsed gives 0 from atoi, and index <= 0 then skips it.
        const int index = std::atoi(read("ifindex").c_str());
        // flags is read as hexadecimal; bit 0x8 is the kernel's loopback flag.
        const bool loopback = std::stoul(read("flags"), nullptr, 16) & 0x8;
        std::string address = read("address");
        // 52:54:00:12:34:56 becomes 525400123456. Only a six-byte address has 12 digits once the
        // colons are removed, so tunnel and InfiniBand addresses fail the size check.
        std::erase(address, ':');
        std::ranges::transform(address, address.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        if (loopback || index <= 0 || address.size() != 12 || address == std::string(12, '0'))
            continue;
        if (text.empty() || index < lowest) {
            lowest = index;
            text = address;
        }
    }
    return text;
}

// The disk's serial number and the ROM's text have readers of their own,
// tried above on fixed device data; the adapter's address is read here from
// the kernel's own list.
TEST(FingerprintMachineCode, ConfigJoinsMacSerialAndRomText)
{
    const fs::path folder = FreshFolder("machine");
    fs::create_directories(folder / "Data");
    const TConfig config(folder, PROGRAM_FILE);
    const std::string mac = FirstAdapterInSysfs();
    // GetMacAddress must match this separate sysfs reading on the machine's real interfaces.
    EXPECT_EQ(GetMacAddress(), mac);
    // MachineCode is a plain join with no separators: MAC, then disk SerialNumber, then ROM text,
    // each from readers that use the real machine.
    EXPECT_EQ(config.MachineCode, mac + THDS().SerialNumber + TRomCtrl().GetRomText());
    fs::remove_all(folder);
}

} // namespace
