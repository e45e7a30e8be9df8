#pragma once
// What a player chose for each game: its keys mapped to others, the
// player's quality and scale, and whether it plays muted. One file in Data/
// beside the two lists, written in one step; a file that cannot be read
// gives the defaults, a line in the error log, and is set aside whole.
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

namespace game_settings {

enum class Quality { Low, Medium, High };
enum class Scale { Fit, Original, Stretch };

struct Game {
    // A key's code (as the page's keyboard events name it: "KeyW",
    // "ArrowUp") to the code the game sees instead; an empty code switches
    // the key off.
    QMap<QString, QString> keys;
    Quality quality = Quality::High;
    Scale scale = Scale::Fit;
    bool muted = false;

    bool IsDefault() const { return keys.isEmpty() && quality == Quality::High && scale == Scale::Fit && !muted; }
    bool operator==(const Game&) const = default;
};

// A key a game may have mapped, and the name the settings show for it.
struct KeyName {
    QString code;
    QString name;
};
// Every key that may be mapped, in the order the settings list them. The
// program's own keys (F11, F12) are not among them.
const QList<KeyName>& Keys();
bool IsKey(const QString& code);

// The game a page plays, as its settings know it: a local game by its file
// in the games folder ("local:<file>"), a web game by its page's address
// without query and fragment; empty for any other page.
QString GameOf(const QUrl& page);
QString LocalGame(const QString& fileName);

// What the page's player script reads: {"keys": {...}, "quality": "low",
// "scale": "noScale", "muted": true}, each only when not the default.
QByteArray ForPage(const Game& game);

} // namespace game_settings

class TGameSettings {
public:
    // The settings of Data/<file>; read at once.
    explicit TGameSettings(QString file);

    game_settings::Game For(const QString& game) const { return games_.value(game); }
    // Keeps a game's settings (defaults remove it) and writes the file;
    // false, and nothing changed, when the file cannot be written.
    bool Set(const QString& game, const game_settings::Game& settings);
    bool Remove(const QString& game) { return Set(game, {}); }
    int Count() const { return int(games_.size()); }

    // Files above this size are not read.
    static constexpr qint64 kMostBytes = 16 * 1024 * 1024;

private:
    void Load();
    QString file_;
    QMap<QString, game_settings::Game> games_;
};
