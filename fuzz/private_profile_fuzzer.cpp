// Any bytes as Data/Config.dat, then a section, a key and a value to write:
// reading any section and key of the file never fails; the value written
// reads back as it was given; every other key keeps the value it had.
#include "FuzzInput.h"
#include "platform/PrivateProfile.h"

#include <QTemporaryDir>

#include <fstream>
#include <set>
#include <string>
#include <string_view>

namespace {

using platform::PrivateProfile;

std::string_view Trim(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string Folded(std::string_view name)
{
    std::string folded(Trim(name));
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return folded;
}

// At most so many names of each kind, so that a long file stays quick.
constexpr std::size_t kNames = 24;

// Every name the file could be asked for: what stands between "[" and "]"
// and before "=" on each of its lines, and the names the program asks for.

void NamesIn(std::string_view text, std::set<std::string>& sections, std::set<std::string>& keys)
{
    for (std::size_t start = 0; start <= text.size() && (sections.size() < kNames || keys.size() < kNames);) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (const auto open = line.find('['); open != std::string_view::npos && sections.size() < kNames) {
            const auto close = line.find(']', open);
            sections.emplace(line.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
        }
        if (const auto eq = line.find('='); eq != std::string_view::npos && keys.size() < kNames)
            keys.emplace(line.substr(0, eq));
        start = end + 1;
    }
    for (const char* name : {"System", "Options", ""})
        sections.emplace(name);
    for (const char* name : {"HomePage", "CheckURL", "BuiltInSitePort", ""})
        keys.emplace(name);
}

// A value that its line gives back exactly: no blanks at its ends (they
// are trimmed), not enclosed in a pair of quotes (they are taken off).
bool ReadsBackAsItIs(std::string_view value)
{
    if (Trim(value) != value)
        return false;
    return !(value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front());
}

// What one line can hold, as the program writes: a section name without
// "]", a key name without "=" that does not start a section header, a value
// of one line.
bool Writable(std::string_view section, std::string_view key, std::string_view value)
{
    return section.find_first_of("\r\n]") == std::string_view::npos && key.find_first_of("\r\n=") == std::string_view::npos
           && !Trim(key).empty() && Trim(key).front() != '[' && value.find('\n') == std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::NeedApplication();
    static QTemporaryDir folder;
    const QList<QByteArray> fields = fuzz::Fields(data, size, 4);
    const std::string text = fields[0].toStdString();
    const std::string section = fields[1].toStdString(), key = fields[2].toStdString(), value = fields[3].toStdString();

    std::set<std::string> sections{section}, keys{key};
    NamesIn(text, sections, keys);
    const PrivateProfile before = PrivateProfile::Parse(text);
    for (const auto& s : sections)
        for (const auto& k : keys) {
            const auto found = before.Value(s, k);
            CHECK(before.GetString(s, k, "\x01" "fallback") == found.value_or("\x01" "fallback"));
            before.GetInt(s, k, 0);
        }

    if (!Writable(section, key, value))
        return 0;
    const std::string file = folder.filePath(QStringLiteral("Config.dat")).toStdString();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
        CHECK(out.good());
    }
    CHECK(PrivateProfile::Load(file).Value(section, key) == before.Value(section, key));
    CHECK(platform::WritePrivateProfileString(file, section, key, value));
    const PrivateProfile after = PrivateProfile::Load(file);
    const auto written = after.Value(section, key);
    CHECK(written.has_value());
    if (ReadsBackAsItIs(value))
        CHECK(*written == value);
    for (const auto& s : sections)
        for (const auto& k : keys)
            if (Folded(s) != Folded(section) || Folded(k) != Folded(key))
                CHECK(after.Value(s, k) == before.Value(s, k));
    return 0;
}
