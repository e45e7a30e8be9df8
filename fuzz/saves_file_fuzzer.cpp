// Any bytes as a saves file to import: what is taken is saved data a game's
// storage can hold (strings under names of the game's own, not more than
// the storage takes), or nothing with a reason; and what is taken, written
// out again as an export, reads back the same.
#include "FuzzInput.h"
#include "library/KeptFiles.h"
#include "library/SavesFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TSavesFile read = ReadSavesFile(bytes);
    if (!read.error.isEmpty()) {
        CHECK(read.saves.isEmpty());
        return 0;
    }
    qint64 characters = 0;
    for (auto value = read.saves.begin(); value != read.saves.end(); ++value) {
        CHECK(!value.key().isEmpty());
        CHECK(!value.key().startsWith(QStringLiteral("orvanzev:")));
        CHECK(value->typeId() == QMetaType::QString);
        characters += value.key().size() + value->toString().size();
    }
    CHECK(characters <= kMaxSavedCharacters);

    const QByteArray exported = SavesFileContent(QStringLiteral("游戏"), read.movie, read.saves,
                                                 QDateTime(QDate(2026, 12, 11), QTime(9, 30, 5)));
    const TSavesFile again = ReadSavesFile(exported);
    CHECK(again.error.isEmpty());
    CHECK(again.movie == read.movie);
    CHECK(again.saves == read.saves);
    return 0;
}
