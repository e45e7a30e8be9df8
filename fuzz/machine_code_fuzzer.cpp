// Any identify data of a disk and any BIOS ROM image, the two raw sources
// of the machine code: the disk's serial is its field without blanks at the
// ends, and the serial number made of it exactly 12 characters (a whole
// UTF-8 character or a byte that starts none counts one), never part of
// one; the ROM text is the bytes from EC7Ch up to the first zero, at most 99.
#include "FuzzInput.h"
#include "services/U_HDS.h"
#include "services/U_RomCtrl.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The length of the well-formed UTF-8 sequence at begin (the Unicode
// standard's table of them), or 1 where none starts.
std::size_t SequenceLength(const std::string& text, std::size_t begin)
{
    const auto at = [&](std::size_t i) { return i < text.size() ? std::uint8_t(text[i]) : 0; };
    const auto in = [](std::uint8_t b, std::uint8_t low, std::uint8_t high) { return b >= low && b <= high; };
    const std::uint8_t b0 = at(begin), b1 = at(begin + 1), b2 = at(begin + 2), b3 = at(begin + 3);
    if (in(b0, 0xC2, 0xDF) && in(b1, 0x80, 0xBF))
        return 2;
    if ((b0 == 0xE0 && in(b1, 0xA0, 0xBF)) || (in(b0, 0xE1, 0xEC) && in(b1, 0x80, 0xBF))
        || (b0 == 0xED && in(b1, 0x80, 0x9F)) || (in(b0, 0xEE, 0xEF) && in(b1, 0x80, 0xBF)))
        return in(b2, 0x80, 0xBF) ? 3 : 1;
    if ((b0 == 0xF0 && in(b1, 0x90, 0xBF)) || (in(b0, 0xF1, 0xF3) && in(b1, 0x80, 0xBF))
        || (b0 == 0xF4 && in(b1, 0x80, 0x8F)))
        return in(b2, 0x80, 0xBF) && in(b3, 0x80, 0xBF) ? 4 : 1;
    return 1;
}

std::vector<std::size_t> CharacterStarts(const std::string& text)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); i += SequenceLength(text, i))
        starts.push_back(i);
    return starts;
}

bool Blank(char c) { return std::uint8_t(c) <= 32; }

void CheckSerial(const TIdentifyData& data)
{
    std::string field;
    for (std::size_t i = 20; i < 40; i += 2) {
        field += char(data[i + 1]);
        field += char(data[i]);
    }
    const std::string serial = SerialFromIdentifyData(data);
    CHECK(serial.size() <= 20);
    CHECK(serial.empty() || (!Blank(serial.front()) && !Blank(serial.back())));
    CHECK(field.find(serial) != std::string::npos);
    CHECK(std::all_of(field.begin(), field.end(), Blank) == serial.empty());

    const THDS disk({"/dev/sda"}, [&](const std::filesystem::path&) { return std::optional(data); });
    const std::string& number = disk.SerialNumber;
    if (serial.empty()) {
        CHECK(number.empty());
        return;
    }
    const std::string whole = std::string(46, '0') + serial;
    CHECK(whole.ends_with(number));
    const std::vector<std::size_t> starts = CharacterStarts(whole);
    CHECK(std::find(starts.begin(), starts.end(), whole.size() - number.size()) != starts.end());
    CHECK(CharacterStarts(number).size() == 12);
}

void CheckRomText(const std::uint8_t* rom, std::size_t size)
{
    auto image = std::make_unique<TBiosRomImage>();
    // Past the bytes given, the last of them again: a text may run to the image's end.
    image->fill(size ? rom[size - 1] : 0);
    std::memcpy(image->data() + 0xEC7C, rom, std::min<std::size_t>(size, image->size() - 0xEC7C));
    const TRomCtrl ctrl([&](TBiosRomImage& read) {
        read = *image;
        return true;
    });
    const std::string& text = ctrl.RomText;
    CHECK(text.size() <= 99);
    CHECK(text.find('\0') == std::string::npos);
    CHECK(std::equal(text.begin(), text.end(), image->begin() + 0xEC7C,
                     [](char c, std::uint8_t b) { return std::uint8_t(c) == b; }));
    const std::size_t next = 0xEC7C + text.size();
    if (text.size() < 99)
        CHECK(next == image->size() || (*image)[next] == 0);
    const std::string run = RomTextOf(*image);
    CHECK(run.starts_with(text));
    CHECK(0xEC7C + run.size() <= image->size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TIdentifyData identify{};
    std::memcpy(identify.data(), data, std::min(size, identify.size()));
    CheckSerial(identify);
    const std::size_t rest = size > identify.size() ? size - identify.size() : 0;
    CheckRomText(data + (size - rest), rest);
    return 0;
}
