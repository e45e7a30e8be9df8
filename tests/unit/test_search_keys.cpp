/*
 * Checks that SearchKeysOf turns a game name into a full pinyin key and an initials key. It also
 * checks that SearchKeysJson turns a list of names into a JSON array of [full, initials] pairs in
 * input order. By the cases, Han characters are read syllable by syllable, Latin letters are
 * lowercased and full-width forms folded to ASCII. Spaces, punctuation and symbols are dropped, so
 * a name of only symbols gives two empty keys.
 */
#include "library/SearchKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <chrono>
#include <gtest/gtest.h>

namespace {

struct KeysCase {
    const char* name;
    const char* full;
    const char* initials;
};

class SearchKeysOfName : public testing::TestWithParam<KeysCase> {};

// Initials take one letter per Han syllable but keep letters and digits whole, so 合成2048 gives
// hc2048 and Super Mario 3 gives supermario3 in both keys.
TEST_P(SearchKeysOfName, ReadsEachHanCharacterAndKeepsLettersAndDigits)
{
    const KeysCase& c = GetParam();
    const SearchKeys keys = SearchKeysOf(QString::fromUtf8(c.name));
    EXPECT_EQ(keys.full, QString::fromUtf8(c.full)) << c.name;
    EXPECT_EQ(keys.initials, QString::fromUtf8(c.initials)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Names, SearchKeysOfName,
                         testing::Values(
                             KeysCase{"贪吃蛇", "tanchishe", "tcs"},
                             // ICU joins this word's syllables when read as a whole.
                             KeysCase{"俄罗斯方块", "eluosifangkuai", "elsfk"},
                             // ICU has one reading a character: 地 is "de" (so "dadishu" finds nothing).
                             KeysCase{"打地鼠", "dadeshu", "dds"},
                             KeysCase{"合成2048", "hecheng2048", "hc2048"},
                             KeysCase{"Super Mario 3", "supermario3", "supermario3"},
                             KeysCase{"ＡＢＣ１２", "abc12", "abc12"},
                             KeysCase{"绿野仙踪", "luyexianzong", "lyxz"},
                             KeysCase{"《坦克》大战!", "tankedazhan", "tkdz"},
                             KeysCase{"", "", ""},
                             KeysCase{"😀★", "", ""}));

TEST(SearchKeysJson, GivesKeysForEachNameInOrder)
{
    // An empty name still yields a pair of empty keys, so each position stays aligned with the
    // input list.
    const QJsonArray keys = QJsonDocument::fromJson(SearchKeysJson({"贪吃蛇", "", "Mario"})).array();
    ASSERT_EQ(keys.size(), 3);
    EXPECT_EQ(keys[0], (QJsonArray{"tanchishe", "tcs"}));
    EXPECT_EQ(keys[1], (QJsonArray{"", ""}));
    EXPECT_EQ(keys[2], (QJsonArray{"mario", "mario"}));
}

// Ten thousand names mixing Han characters and digits are timed on steady_clock, and the size
// check confirms one entry per name.
TEST(SearchKeysJson, TenThousandNamesWithinASecond)
{
    QVariantList names;
    for (int i = 0; i < 10000; ++i)
        names.append(QStringLiteral("游戏%1号贪吃蛇大作战").arg(i));
    const auto start = std::chrono::steady_clock::now();
    const QByteArray answer = SearchKeysJson(names);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(QJsonDocument::fromJson(answer).array().size(), 10000);
}

} // namespace
