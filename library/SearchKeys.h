#pragma once
// What a game's name is found by in the left view's search besides the name
// itself: its pinyin without tones and spaces ("tanchishe" for 贪吃蛇), and
// the first letter of each syllable ("tcs"). Latin letters (in lower case)
// and digits stand for themselves in both; anything else is left out.
#include <QString>
#include <QVariantList>

struct SearchKeys {
    QString full;
    QString initials;
    bool operator==(const SearchKeys&) const = default;
};

// Reads each Han character on its own: ICU reads some words as a whole,
// joining their syllables, or by a reading the word needs ("da de shu" for
// 打地鼠), neither of which a player types.
SearchKeys SearchKeysOf(const QString& name);

// The keys of each name, in order, as a JSON array of [pinyin, initials];
// names past the 100,000th are left out, each cut to 1,024 characters.
QByteArray SearchKeysJson(const QVariantList& names);
