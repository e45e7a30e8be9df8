// Any UTF-16 text, lone surrogates too, and a byte limit: a cut text is the
// longest prefix of whole characters within the limit, so never half of a
// pair; a caption is the whole text when it fits, else such a cut and "..".
#include "FuzzInput.h"
#include "browser/CaptionRules.h"

namespace {

int Bytes(const QString& text) { return int(text.toUtf8().size()); }

// The character that starts at index: a surrogate pair or one unit.
QString CharacterAt(const QString& text, qsizetype index)
{
    const bool pair = text.at(index).isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate();
    return text.mid(index, pair ? 2 : 1);
}

void CheckCut(const QString& text, const QString& cut, int maxBytes)
{
    CHECK(text.startsWith(cut));
    CHECK(Bytes(cut) <= maxBytes);
    if (cut.size() == text.size())
        return;
    CHECK(cut.isEmpty() || !(cut.back().isHighSurrogate() && text.at(cut.size()).isLowSurrogate()));
    CHECK(Bytes(cut + CharacterAt(text, cut.size())) > maxBytes);
}

void CheckCaption(const QString& text, const QString& caption, int wholeUpTo, int cutTo)
{
    if (Bytes(text) <= wholeUpTo) {
        CHECK(caption == text);
        return;
    }
    CHECK(caption.endsWith(QStringLiteral("..")));
    CheckCut(text, caption.chopped(2), cutTo);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int maxBytes = data[0];
    QString text;
    for (std::size_t i = 1; i + 1 < size; i += 2)
        text += QChar(char16_t(data[i] | data[i + 1] << 8));

    CheckCut(text, captions::CutToBytes(text, maxBytes), maxBytes);
    CheckCaption(text, captions::FromUrl(text), 40, 20);
    CheckCaption(text, captions::FromTitle(text), 30, 30);
    CheckCaption(text, captions::FromGameName(text), 60, 60);
    CheckCaption(text, captions::ToolTip(text), 1024, 1024);
    return 0;
}
