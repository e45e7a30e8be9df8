/*
 * Checks the caption rules that shorten text to a byte budget and the rules that make text read on
 * one line. The first suite pairs each rule function with an input and the exact string it must
 * return. The second runs AsShown and TabText on the same text. A last test walks CutToBytes over
 * every budget from zero to the full length. Byte counts here are UTF-8 lengths: a letter counts
 * one, kChinese three and kEmoji four.
 */
#include "browser/CaptionRules.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Lets a case read as "piece times count"; a count of zero gives an empty string, which is what
// the empty cases rely on.
QString Repeat(const QString& piece, int times) { return piece.repeated(times); }

// Each case carries the rule under test as a plain function pointer, so one TEST_P serves every
// rule. PrintTo prints only the name, so a failure shows that name rather than the raw bytes of
// the struct.
struct CaptionCase {
    friend void PrintTo(const CaptionCase& c, std::ostream* out) { *out << c.name; }
    const char* name;
    QString (*rule)(const QString&);
    QString input;
    QString expected;
};

class Captions : public testing::TestWithParam<CaptionCase> {};

TEST_P(Captions, CutByBytesAtWholeCharacters)
{
    const auto& c = GetParam();
    // Comparing through toStdString makes a failing case print readable UTF-8 text instead of
    // QString internals.
    EXPECT_EQ(c.rule(c.input).toStdString(), c.expected.toStdString());
}

const QString kChinese = QStringLiteral("游");       // 3 bytes
// In a QString this is a surrogate pair, so a cut that counted UTF-16 units could keep half of it.
const QString kEmoji = QStringLiteral("\U0001F3AE"); // 4 bytes, two UTF-16 units

// FromUrl keeps up to 40 bytes whole and otherwise cuts to 20 bytes plus "..". With 18 letters and
// 8 Chinese (42 bytes), byte 20 falls two bytes into the first Chinese character, so that
// character goes too. With 14 letters and 9 Chinese (41 bytes), 20 bytes hold exactly two Chinese
// characters. FromTitle's limit is 30: "a" plus 10 Chinese is 31 bytes and keeps 1 + 27. 28
// letters plus the 4-byte emoji leaves only 2 bytes of room, so the emoji is dropped. FromGameName
// cuts at 60 even for ten million characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, Captions,
    testing::Values(
        CaptionCase{"url_40_whole", captions::FromUrl, Repeat("a", 40), Repeat("a", 40)},
        CaptionCase{"url_41_cut_to_20", captions::FromUrl, Repeat("a", 41), Repeat("a", 20) + ".."},
        CaptionCase{"url_21_whole", captions::FromUrl, Repeat("a", 21), Repeat("a", 21)},
        // 16 + 8 * 3 = 40 bytes: whole.
        CaptionCase{"url_chinese_40_bytes", captions::FromUrl, Repeat("a", 16) + Repeat(kChinese, 8),
                    Repeat("a", 16) + Repeat(kChinese, 8)},
        // 42 bytes; the 20-byte cut would split the first Chinese character.
        CaptionCase{"url_chinese_cut_between_characters", captions::FromUrl,
                    Repeat("a", 18) + Repeat(kChinese, 8), Repeat("a", 18) + ".."},
        CaptionCase{"url_chinese_cut_after_character", captions::FromUrl, Repeat("a", 14) + Repeat(kChinese, 9),
                    Repeat("a", 14) + Repeat(kChinese, 2) + ".."},
        CaptionCase{"title_30_whole", captions::FromTitle, Repeat("t", 30), Repeat("t", 30)},
        CaptionCase{"title_31_cut_to_30", captions::FromTitle, Repeat("t", 31), Repeat("t", 30) + ".."},
        CaptionCase{"title_10_chinese_is_30_bytes", captions::FromTitle, Repeat(kChinese, 10), Repeat(kChinese, 10)},
        CaptionCase{"title_11_chinese_cut_to_10", captions::FromTitle, Repeat(kChinese, 11),
                    Repeat(kChinese, 10) + ".."},
        CaptionCase{"title_mixed_never_splits", captions::FromTitle, "a" + Repeat(kChinese, 10),
                    "a" + Repeat(kChinese, 9) + ".."},
        CaptionCase{"title_surrogate_pair_kept_whole", captions::FromTitle, Repeat("t", 28) + kEmoji,
                    Repeat("t", 28) + ".."},
        CaptionCase{"title_empty", captions::FromTitle, QString(), QString()},
        CaptionCase{"game_name_60_bytes_whole", captions::FromGameName, Repeat(kChinese, 20), Repeat(kChinese, 20)},
        CaptionCase{"game_name_61_bytes_cut_to_60", captions::FromGameName, "a" + Repeat(kChinese, 20),
                    "a" + Repeat(kChinese, 19) + ".."},
        CaptionCase{"game_name_of_ten_megabytes", captions::FromGameName, Repeat(kChinese, 10 << 20),
                    Repeat(kChinese, 20) + ".."},
        CaptionCase{"tooltip_1024_whole", captions::ToolTip, Repeat("u", 1024), Repeat("u", 1024)},
        CaptionCase{"tooltip_1025_cut_to_1024", captions::ToolTip, Repeat("u", 1025), Repeat("u", 1024) + ".."}),
    [](const testing::TestParamInfo<CaptionCase>& info) { return info.param.name; });

// The shown field holds what AsShown must return, and inTab holds what TabText must return for the
// same text.
struct ShownCase {
    friend void PrintTo(const ShownCase& c, std::ostream* out) { *out << c.name; }
    const char* name;
    QString text;
    QString shown;
    QString inTab;
};

class ShownAsText : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownAsText, ReadsOnOneLineInTheOrderWritten)
{
    const auto& c = GetParam();
    EXPECT_EQ(captions::AsShown(c.text).toStdString(), c.shown.toStdString());
    EXPECT_EQ(captions::TabText(c.text).toStdString(), c.inTab.toStdString());
}

// The first case shows that joiners and marks inside ordinary text stay. TabText doubles every
// '&', so "&&" becomes four. Each line break, tab, line or paragraph separator and C0 or C1
// control becomes exactly one space, in both outputs. The embedding, override and isolate marks
// are removed with no space left in their place.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShownAsText,
    testing::Values(
        ShownCase{"plain_chinese_and_emoji_stay", QStringLiteral("贪吃蛇 \U0001F468\u200D\U0001F469 \u0627\u0644\u200F"),
                  QStringLiteral("贪吃蛇 \U0001F468\u200D\U0001F469 \u0627\u0644\u200F"),
                  QStringLiteral("贪吃蛇 \U0001F468\u200D\U0001F469 \u0627\u0644\u200F")},
        ShownCase{"ampersands_doubled_in_a_tab", QStringLiteral("Tom&Jerry && &"), QStringLiteral("Tom&Jerry && &"),
                  QStringLiteral("Tom&&Jerry &&&& &&")},
        ShownCase{"breaks_and_controls_become_spaces", QStringLiteral("a\nb\tc\rd\u2028e\u2029f\u0085g\u0001h\u007Fi\u009Bj"),
                  QStringLiteral("a b c d e f g h i j"), QStringLiteral("a b c d e f g h i j")},
        ShownCase{"direction_turning_marks_left_out",
                  QStringLiteral("x\u202Agnp.exe\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069y"),
                  QStringLiteral("xgnp.exey"), QStringLiteral("xgnp.exey")},
        ShownCase{"empty", QString(), QString(), QString()}),
    [](const testing::TestParamInfo<ShownCase>& info) { return info.param.name; });

TEST(CutToBytes, NeverReturnsPartOfACharacter)
{
    const QString text = QStringLiteral("a游\U0001F3AEb");
    // Index i is the byte budget. 'a' is 1 byte, so budgets 1 to 3 cannot fit the 3-byte 游 and
    // keep "a". Budgets 4 to 7 cannot fit the 4-byte emoji, which first fits at 8, and "b" fits at
    // 9. No ".." is added here.
    const QStringList expected = {"", "a", "a", "a", "a游", "a游", "a游", "a游", "a游\U0001F3AE", "a游\U0001F3AEb"};
    for (int bytes = 0; bytes < expected.size(); ++bytes)
        EXPECT_EQ(captions::CutToBytes(text, bytes), expected[bytes]) << bytes;
}

} // namespace
