// A game's saved data in a file: what is written reads back whole, and
// anything else is refused with the reason the user sees.
#include "library/KeptFiles.h"
#include "library/SavesFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

TEST(SavesFile, WhatIsWrittenReadsBackWhole)
{
    // Names and values with CJK text, a newline and quotes, plus an empty value, must come back
    // unchanged, and the movie address must come back exactly as written.
    const QVariantMap saves{{"g.test/swf/a.swf/progress", "AAEC"}, {"g.test/swf/a.swf/名字", QString("值\n\"引号\"")}, {"k", ""}};
    const QByteArray bytes = SavesFileContent("游戏 \"一\"", "http://g.test/swf/a.swf", saves, QDateTime(QDate(2026, 12, 11), QTime(4, 0)));
    const TSavesFile read = ReadSavesFile(bytes);
    EXPECT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    EXPECT_EQ(read.saves, saves);
    EXPECT_EQ(read.movie, "http://g.test/swf/a.swf");
    // An empty map with an empty movie address is still a file that reads back without error.
    EXPECT_EQ(ReadSavesFile(SavesFileContent("无", "", {}, QDateTime::currentDateTime())).error, QString()) << "no saves is a saves file too";
}

// PrintTo gives gtest the case name to print, so a failing case shows its name instead of its raw
// bytes.
struct Refused {
    friend void PrintTo(const Refused& c, std::ostream* out) { *out << c.name; }
    const char* name;
    QByteArray bytes;
    const char* error;
};

class SavesFileRefused : public testing::TestWithParam<Refused> {};

TEST_P(SavesFileRefused, GivesTheReasonAndNoSaves)
{
    const TSavesFile read = ReadSavesFile(GetParam().bytes);
    // The expected reason is held as UTF-8 bytes and compared as decoded text, and a refusal must
    // also leave saves empty.
    EXPECT_EQ(read.error, QString::fromUtf8(GetParam().error));
    EXPECT_TRUE(read.saves.isEmpty());
}

// The two reasons most cases expect: the file is not saves, or it is too big.
const char* const kNotSaves = "这个文件不是游戏存档。";
const char* const kTooBig = "这个存档文件太大。";

QByteArray Saves(const QByteArray& inner, const QByteArray& extra = "")
{
    // Puts inner in as the saves member of a version-1 header, with extra placed just before it;
    // Saves("{}", R"(,"movie":7)") gives
    // {"format":"orvanzev-saves","version":1,"movie":7,"saves":{}}.
    return R"({"format":"orvanzev-saves","version":1)" + extra + R"(,"saves":)" + inner + "}";
}

// Saved data of count keys, each with an empty value.
QByteArray EmptyValues(qsizetype count)
{
    QByteArray inner = "{";
    // EmptyValues(2) builds {"k0":"","k1":""}; every key but the first is preceded by a comma.
    for (qsizetype i = 0; i < count; ++i)
        inner += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":\"\"";
    return inner + "}";
}

// Exactly kMaxSavedKeys keys are taken, while the case more_keys_than_a_game_keeps shows that one
// more is refused as too big.
TEST(SavesFile, AsManyKeysAsAGameKeepsAreTaken)
{
    const TSavesFile read = ReadSavesFile(Saves(EmptyValues(kMaxSavedKeys)));
    EXPECT_EQ(read.error, QString());
    EXPECT_EQ(read.saves.size(), kMaxSavedKeys);
}

// The truncated case drops the closing "}}", which cuts the JSON off. The huge_file case is all
// spaces, which alone would not be saves, yet it expects the too-big reason, so size is judged
// before content. The newer_version case gets its own reason rather than the not-saves one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SavesFileRefused,
    testing::Values(Refused{"empty", "", kNotSaves},
                    Refused{"not_json", "PK\x03\x04 zip", kNotSaves},
                    Refused{"array", "[1,2]", kNotSaves},
                    Refused{"other_json", R"({"saves":{"a":"b"}})", kNotSaves},
                    Refused{"saves_not_an_object", Saves(R"(["a"])"), kNotSaves},
                    Refused{"value_not_a_string", Saves(R"({"a":"b","c":{"d":1}})"), kNotSaves},
                    Refused{"null_value", Saves(R"({"a":null})"), kNotSaves},
                    Refused{"empty_key", Saves(R"({"":"b"})"), kNotSaves},
                    Refused{"program_mark", Saves(R"({"orvanzev:saves-carried":"1"})"), kNotSaves},
                    Refused{"movie_not_a_string", Saves("{}", R"(,"movie":7)"), kNotSaves},
                    Refused{"truncated", Saves(R"({"a":"b"})").chopped(2), kNotSaves},
                    Refused{"newer_version",
                            R"({"format":"orvanzev-saves","version":2,"saves":{}})", "这个存档来自更新版本的程序，无法导入。"},
                    Refused{"more_than_storage_holds",
                            Saves("{\"a\":\"" + QByteArray(kMaxSavedCharacters, 'x') + "\"}"), kTooBig},
                    Refused{"more_keys_than_a_game_keeps", Saves(EmptyValues(kMaxSavedKeys + 1)), kTooBig},
                    Refused{"huge_file", QByteArray(kMaxSavesFileBytes + 1, ' '), kTooBig}),
    [](const testing::TestParamInfo<Refused>& info) { return info.param.name; });

} // namespace
