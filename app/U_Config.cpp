/*
 * Builds the configuration from Data/Config.dat in the program folder, first writing the System
 * keys' first-run defaults when the file is absent, then reading each key with its absent default.
 * Options are range-checked with built-in fallbacks, game limits go from megabytes to bytes, and
 * the version text comes from the executable's version resource. The machine code source is called
 * last, once per construction.
 */
#include "U_Config.h"

#include "platform/FileVersionInfo.h"
#include "platform/NetworkAdapter.h"
#include "platform/PrivateProfile.h"
#include "platform/ProgramFolder.h"
#include "services/BuiltInSite.h"
#include "services/U_HDS.h"
#include "services/U_RomCtrl.h"

#include <array>
#include <limits>
#include <string_view>
#include <system_error>


namespace {

constexpr std::string_view kSection = "System";

// firstRun is what a new file gets; absent is returned when an existing file lacks the key. Only
// CheckURL differs, empty versus about:blank.
struct KeyDefaults {
    std::string_view key;
    std::string_view firstRun;
    std::string_view absent;
};

// In the order the first run writes them.
constexpr std::array<KeyDefaults, 6> kKeys = {{
    {"SoftName", "zev子", "zev子"},
    {"UpdatePath", "", ""},
    {"HomePage", "about:blank", "about:blank"},
    {"ReportURL", "about:blank", "about:blank"},
    {"CheckURL", "", "about:blank"},
    {"SoftwareWebSit", "about:blank", "about:blank"},
}};

// The key's absent default is found in kKeys; a key not in the table yields an empty string
// without reading the profile.
std::string Read(const platform::PrivateProfile& profile, std::string_view key)
{
    for (const auto& entry : kKeys)
        if (entry.key == key)
            return profile.GetString(kSection, key, entry.absent);
    return {};
}

// A positive whole number up to most, or fallback.
std::int64_t PositiveOption(const platform::PrivateProfile& profile, std::string_view key, std::int64_t most,
                            std::int64_t fallback)
{
    // The read default 0 lies outside 1..most, so a missing key also gives fallback.
    const long value = profile.GetInt("Options", key, 0);
    return value >= 1 && value <= most ? value : fallback;
}

TGameLimits ReadGameLimits(const platform::PrivateProfile& profile)
{
    constexpr std::int64_t mb = TGameLimits::kMegabyte;
    // Caps the megabyte count so that multiplying it by kMegabyte cannot overflow int64.
    constexpr std::int64_t mostMegabytes = std::numeric_limits<std::int64_t>::max() / mb;
    const TGameLimits usual;
    TGameLimits limits;
    limits.fileBytes = PositiveOption(profile, "MaxGameFileMB", mostMegabytes, usual.fileBytes / mb) * mb;
    limits.gameBytes = PositiveOption(profile, "MaxGameMB", mostMegabytes, usual.gameBytes / mb) * mb;
    limits.files = int(PositiveOption(profile, "MaxGameFiles", std::numeric_limits<int>::max(), usual.files));
    return limits;
}

bool IsExistingFile(const std::filesystem::path& path)
{
    std::error_code error;
    // With the error_code overloads a failed check returns false instead of throwing, so an
    // unreadable path counts as no file.
    return std::filesystem::exists(path, error) && !std::filesystem::is_directory(path, error);
}

} // namespace

TConfig::TConfig() : TConfig(platform::ProgramFolder(), platform::ExecutablePath()) {}

TConfig::TConfig(const std::filesystem::path& programFolder, const std::filesystem::path& executable,
                 const MachineCodeSource& machineCode)
{
    const auto file = programFolder / "Data" / "Config.dat";
    // Writes the six keys in table order; the first failed write ends construction with
    // EConfigError naming the file.
    if (!IsExistingFile(file)) {
        for (const auto& entry : kKeys)
            if (!platform::WritePrivateProfileString(file, kSection, entry.key, entry.firstRun))
                throw EConfigError("Unable to write to " + file.string());
    }
    const auto profile = platform::PrivateProfile::Load(file);
    SoftName = Read(profile, "SoftName");
    SoftVersion = GetFileVersionText(executable);
    UpdatePath = Read(profile, "UpdatePath");
    HomePage = Read(profile, "HomePage");
    ReportURL = Read(profile, "ReportURL");
    CheckURL = Read(profile, "CheckURL");
    SoftwareWebSit = Read(profile, "SoftwareWebSit");
    AnyMovieDownload = profile.GetInt("Options", "AnyMovieDownload", 1) != 0;
    KeepHiddenTabsRunning = profile.GetInt("Options", "KeepHiddenTabsRunning", 0) != 0;
    const long sitePort = profile.GetInt("Options", "BuiltInSitePort", services::TBuiltInSite::DefaultPort);
    // A port outside 1..65535, such as 0 or 70000, falls back to DefaultPort.
    BuiltInSitePort = sitePort >= 1 && sitePort <= 65535 ? int(sitePort) : services::TBuiltInSite::DefaultPort;
    GameLimits = ReadGameLimits(profile);

    MachineCode = machineCode();
}

std::string TConfig::ReadMachineCode()
{
    return GetMacAddress() + THDS().SerialNumber + TRomCtrl().GetRomText();
}

std::string GetMacAddress()
{
    const auto address = platform::FirstAdapterAddress();
    return address ? platform::MacText(*address) : std::string();
}

std::string GetFileVersionText(const std::filesystem::path& file)
{
    const std::uint64_t size = platform::GetFileVersionInfoSize(file);
    if (size == 0)
        return {};
    // The size comes from the file's own header: a block larger than the
    // file cannot be read, and no memory is set aside for it.
    std::error_code error;
    const std::uintmax_t fileSize = std::filesystem::file_size(file, error);
    if (error || size > fileSize)
        return "-1";
    try {
        std::vector<std::uint8_t> block(size);
        platform::GetFileVersionInfo(file, block);
        platform::FixedFileInfo info{};
        if (!platform::VerQueryRootValue(block, info))
            return {};
        return std::to_string(info.dwFileVersionMS >> 16) + "." + std::to_string(info.dwFileVersionMS & 0xFFFF)
            + "." + std::to_string(info.dwFileVersionLS >> 16) + "." + std::to_string(info.dwFileVersionLS & 0xFFFF);
    } catch (const std::exception&) {
        // A standard exception while allocating, reading or querying the block also gives "-1".
        return "-1";
    }
}
