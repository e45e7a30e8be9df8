/*
 * Builds two ASCII search keys for a name. Each Han character is transliterated alone through ICU,
 * giving its letters to the full key and its first letter to the initials; ASCII letters and
 * digits go into both, and everything else is dropped. Readings are cached per character, and the
 * JSON form applies this to a list of names with limits on count and length.
 */
#include "SearchKeys.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <memory>
#include <unicode/translit.h>
#include <unicode/unistr.h>

namespace {

// What one question may ask: more names than any list holds, each cut to
// what a name needs to be told apart.
constexpr qsizetype kMostNames = 100000;
constexpr qsizetype kLongestName = 1024;

// The character's reading in lower-case ASCII letters; empty when ICU has
// none.
QString ReadingOf(char32_t character)
{
    // Built once; when ICU cannot make it, every Han character reads as empty and is skipped.
    static const std::unique_ptr<icu::Transliterator> toLatin = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    // Empty readings are cached as well, so each character is transliterated at most once.
    static QHash<char32_t, QString> known;
    if (const auto found = known.constFind(character); found != known.cend())
        return *found;
    QString reading;
    if (toLatin) {
        icu::UnicodeString text(static_cast<UChar32>(character));
        toLatin->transliterate(text);
        for (const QChar c : QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length())) {
            if (c.isLetter() && c.unicode() < 0x80)
                reading += c.toLower();
        }
    }
    known.insert(character, reading);
    return reading;
}

bool IsHan(char32_t character)
{
    return QChar::script(character) == QChar::Script_Han;
}

} // namespace

SearchKeys SearchKeysOf(const QString& name)
{
    SearchKeys keys;
    // Case folding then NFKC turns a full-width 'Ａ' into 'a', which the ASCII test below keeps; an
    // accented 'é' stays above 0x7F and is dropped.
    for (const char32_t character : name.toCaseFolded().normalized(QString::NormalizationForm_KC).toUcs4()) {
        if (IsHan(character)) {
            const QString reading = ReadingOf(character);
            if (reading.isEmpty())
                continue;
            keys.full += reading;
            keys.initials += reading.front();
        } else if (character < 0x80 && QChar::isLetterOrNumber(character)) {
            keys.full += QChar(character);
            keys.initials += QChar(character);
        }
    }
    return keys;
}

QByteArray SearchKeysJson(const QVariantList& names)
{
    QJsonArray keys;
    // A name that gives no keys still adds a pair of empty strings, so the output stays aligned
    // with the input by position.
    for (qsizetype i = 0; i < names.size() && i < kMostNames; ++i) {
        const SearchKeys found = SearchKeysOf(names[i].toString().left(kLongestName));
        keys.append(QJsonArray{found.full, found.initials});
    }
    return QJsonDocument(keys).toJson(QJsonDocument::Compact);
}
