#include "library/ListText.h"

#include <gtest/gtest.h>

namespace {

const QString kReplacement(QChar::ReplacementCharacter);

struct TextCase {
    friend void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }
    const char* name;
    QString text;
    QString stored;
};

class ListTexts : public testing::TestWithParam<TextCase> {};

TEST_P(ListTexts, HoldOnlyWhatXmlCanHold)
{
    const QString stored = ListText(GetParam().text);
    EXPECT_EQ(stored, GetParam().stored);
    EXPECT_EQ(ListText(stored), stored) << "cleaning twice changes nothing";
}

QString Repeated(const QString& piece, int times) { return piece.repeated(times); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ListTexts,
    testing::Values(
        TextCase{"plain_text_kept", QStringLiteral("贪吃蛇 Snake & <Co> \"'"), QStringLiteral("贪吃蛇 Snake & <Co> \"'")},
        TextCase{"controls_replaced", QStringLiteral("ctl\u0001\u0002\u001b[31m"),
                 QStringLiteral("ctl") + kReplacement + kReplacement + kReplacement + QStringLiteral("[31m")},
        TextCase{"nul_replaced_not_cutting", QString::fromUtf16(u"nul\0cut", 7), QStringLiteral("nul") + kReplacement + "cut"},
        TextCase{"tab_and_line_feed_kept", QStringLiteral("a\tb\nc"), QStringLiteral("a\tb\nc")},
        TextCase{"carriage_returns_become_line_feeds", QStringLiteral("a\r\nb\rc\r\r\nd"), QStringLiteral("a\nb\nc\n\nd")},
        TextCase{"delete_and_c1_controls_kept", QStringLiteral("a\u007f\u0085\u009fb"), QStringLiteral("a\u007f\u0085\u009fb")},
        TextCase{"non_characters_replaced", QStringLiteral("a\uFFFE\uFFFFb\uFFFD"),
                 QStringLiteral("a") + kReplacement + kReplacement + "b" + kReplacement},
        TextCase{"lone_surrogates_replaced", QString(QChar(0xD83C)) + "x" + QChar(0xDFAE) + QString(QChar(0xD83C)),
                 kReplacement + "x" + kReplacement + kReplacement},
        TextCase{"pairs_kept", QStringLiteral("游戏🎮"), QStringLiteral("游戏🎮")},
        TextCase{"empty", QString(), QString()},
        TextCase{"ascii_up_to_the_limit_kept", Repeated("a", kListTextMaxBytes), Repeated("a", kListTextMaxBytes)},
        TextCase{"ascii_cut_at_the_limit", Repeated("a", kListTextMaxBytes + 1), Repeated("a", kListTextMaxBytes)},
        TextCase{"three_byte_characters_whole", Repeated("游", 342), Repeated("游", 341)},
        TextCase{"pair_that_would_cross_the_limit_left_out", Repeated("a", kListTextMaxBytes - 3) + "🎮",
                 Repeated("a", kListTextMaxBytes - 3)},
        TextCase{"pair_that_ends_at_the_limit_kept", Repeated("a", kListTextMaxBytes - 4) + "🎮",
                 Repeated("a", kListTextMaxBytes - 4) + "🎮"},
        TextCase{"limit_counts_the_stored_line_feed", Repeated("\r\n", kListTextMaxBytes + 5), Repeated("\n", kListTextMaxBytes)},
        TextCase{"replacement_counts_three_bytes", Repeated("\u0001", 342), Repeated(kReplacement, 341)}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

class ListNames : public testing::TestWithParam<TextCase> {};

TEST_P(ListNames, ShowOnOneLineInTheirOwnDirection)
{
    const QString stored = ListName(GetParam().text);
    EXPECT_EQ(stored, GetParam().stored);
    EXPECT_EQ(ListName(stored), stored) << "cleaning twice changes nothing";
    EXPECT_EQ(ListText(stored), stored) << "a name is list text";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListNames,
    testing::Values(
        TextCase{"plain_name_kept", QStringLiteral("贪吃蛇 Snake & <Co> \"'"), QStringLiteral("贪吃蛇 Snake & <Co> \"'")},
        TextCase{"a_line_break_and_a_direction_turn", QStringLiteral("nl\nline\u202Egpj.exe"), QStringLiteral("nl linegpj.exe")},
        TextCase{"breaks_and_blanks_become_one_space", QStringLiteral("a\t\r\n b\u0085\u2028\u2029\vc\fd"),
                 QStringLiteral("a b c d")},
        TextCase{"none_at_either_end", QStringLiteral(" \n\t a b \r\n\u0085"), QStringLiteral("a b")},
        TextCase{"every_direction_mark_left_out",
                 QStringLiteral("a\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069\u200E\u200F\u061Cb"),
                 QStringLiteral("ab")},
        TextCase{"a_mark_between_spaces_leaves_one", QStringLiteral("a \u202E b"), QStringLiteral("a b")},
        TextCase{"delete_and_c1_controls_replaced", QStringLiteral("a\u007fb\u0080\u009fc"),
                 QStringLiteral("a") + kReplacement + "b" + kReplacement + kReplacement + "c"},
        TextCase{"other_controls_replaced", QString::fromUtf16(u"nul\0\u0001\u001b[1m", 9),
                 QStringLiteral("nul") + kReplacement + kReplacement + kReplacement + "[1m"},
        TextCase{"other_spaces_and_joiners_kept", QStringLiteral("贪吃蛇\u30002\u00a0x👨\u200d👩"),
                 QStringLiteral("贪吃蛇\u30002\u00a0x👨\u200d👩")},
        TextCase{"only_blanks_and_marks_is_empty", QStringLiteral("\n\u202E\t\u2066 "), QString()},
        TextCase{"cut_leaves_no_space_at_the_end", Repeated("a", kListTextMaxBytes - 1) + " b",
                 Repeated("a", kListTextMaxBytes - 1)},
        TextCase{"long_runs_count_once", Repeated("\n\u202E", 5000) + "a" + Repeated(" ", 5000) + "b",
                 QStringLiteral("a b")}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST(ListTexts, ATenMegabyteNameIsCutAtOnce)
{
    const QString huge(10 * 1024 * 1024, QLatin1Char('n'));
    const QString stored = ListText(huge);
    EXPECT_EQ(stored.toUtf8().size(), kListTextMaxBytes);
    EXPECT_EQ(ListName(huge), stored);
}

} // namespace
