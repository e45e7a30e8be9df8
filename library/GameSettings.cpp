/*
 * Keeps each game's chosen key mapping, quality, scale and mute in a JSON file under a "games"
 * object keyed by the game's key, and turns them into the compact JSON a game's page is given.
 * Only values that differ from the defaults are written, and reading drops anything unknown or
 * malformed. TGameSettings loads the file once at construction into games_, and Set writes the
 * whole file before it changes games_.
 */
#include "GameSettings.h"
#include "JsonDataFile.h"

#include "platform/AtomicFile.h"
#include "platform/ErrorReport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace game_settings {

namespace {

// The names written to the settings file; an unknown or missing name reads back as the default.
const QList<std::pair<Quality, QString>> kQualities{
    {Quality::Low, QStringLiteral("low")}, {Quality::Medium, QStringLiteral("medium")}, {Quality::High, QStringLiteral("high")}};
// The player's own names of the scales.
const QList<std::pair<Scale, QString>> kScales{
    {Scale::Fit, QStringLiteral("showAll")}, {Scale::Original, QStringLiteral("noScale")}, {Scale::Stretch, QStringLiteral("exactFit")}};

// A plain walk of the list; a value not in it gives an empty name.
template <typename Value>
QString NameOf(const QList<std::pair<Value, QString>>& names, Value value)
{
    for (const auto& [v, name] : names)
        if (v == value)
            return name;
    return {};
}
// A JSON value that is not a string converts to an empty string, matches no name and so gives
// otherwise.
template <typename Value>
Value ValueOf(const QList<std::pair<Value, QString>>& names, const QJsonValue& name, Value otherwise)
{
    for (const auto& [v, n] : names)
        if (n == name.toString())
            return v;
    return otherwise;
}

// Builds the list in the order the settings show it: named keys, then letters, digits, numpad
// digits, F1 to F10, then punctuation and editing keys, with codes such as KeyA, Digit0 and
// Numpad0.
QList<KeyName> MakeKeys()
{
    QList<KeyName> keys{{QStringLiteral("ArrowUp"), QStringLiteral("↑ 上")},
                        {QStringLiteral("ArrowDown"), QStringLiteral("↓ 下")},
                        {QStringLiteral("ArrowLeft"), QStringLiteral("← 左")},
                        {QStringLiteral("ArrowRight"), QStringLiteral("→ 右")},
                        {QStringLiteral("Space"), QStringLiteral("空格")},
                        {QStringLiteral("Enter"), QStringLiteral("回车")},
                        {QStringLiteral("ShiftLeft"), QStringLiteral("左 Shift")},
                        {QStringLiteral("ShiftRight"), QStringLiteral("右 Shift")},
                        {QStringLiteral("ControlLeft"), QStringLiteral("左 Ctrl")},
                        {QStringLiteral("ControlRight"), QStringLiteral("右 Ctrl")},
                        {QStringLiteral("AltLeft"), QStringLiteral("左 Alt")},
                        {QStringLiteral("AltRight"), QStringLiteral("右 Alt")},
                        {QStringLiteral("Tab"), QStringLiteral("Tab")},
                        {QStringLiteral("Escape"), QStringLiteral("Esc")},
                        {QStringLiteral("Backspace"), QStringLiteral("退格")}};
    for (char c = 'A'; c <= 'Z'; ++c)
        keys.append({QStringLiteral("Key") + QChar(c), QString(QChar(c))});
    for (char c = '0'; c <= '9'; ++c)
        keys.append({QStringLiteral("Digit") + QChar(c), QString(QChar(c))});
    for (char c = '0'; c <= '9'; ++c)
        keys.append({QStringLiteral("Numpad") + QChar(c), QStringLiteral("小键盘 ") + QChar(c)});
    for (int f = 1; f <= 10; ++f)
        keys.append({QStringLiteral("F%1").arg(f), QStringLiteral("F%1").arg(f)});
    const QList<KeyName> rest{{QStringLiteral("Minus"), QStringLiteral("-")},
                              {QStringLiteral("Equal"), QStringLiteral("=")},
                              {QStringLiteral("BracketLeft"), QStringLiteral("[")},
                              {QStringLiteral("BracketRight"), QStringLiteral("]")},
                              {QStringLiteral("Semicolon"), QStringLiteral(";")},
                              {QStringLiteral("Quote"), QStringLiteral("'")},
                              {QStringLiteral("Comma"), QStringLiteral(",")},
                              {QStringLiteral("Period"), QStringLiteral(".")},
                              {QStringLiteral("Slash"), QStringLiteral("/")},
                              {QStringLiteral("Backslash"), QStringLiteral("\\")},
                              {QStringLiteral("Backquote"), QStringLiteral("`")},
                              {QStringLiteral("Insert"), QStringLiteral("Insert")},
                              {QStringLiteral("Delete"), QStringLiteral("Delete")},
                              {QStringLiteral("Home"), QStringLiteral("Home")},
                              {QStringLiteral("End"), QStringLiteral("End")},
                              {QStringLiteral("PageUp"), QStringLiteral("PageUp")},
                              {QStringLiteral("PageDown"), QStringLiteral("PageDown")}};
    keys.append(rest);
    return keys;
}

// Fields at their defaults are left out, so a default game gives {} and ForPage sends "{}".
QJsonObject ToJson(const Game& game)
{
    QJsonObject keys;
    for (auto it = game.keys.begin(); it != game.keys.end(); ++it)
        keys.insert(it.key(), it.value());
    QJsonObject object;
    if (!keys.isEmpty())
        object.insert(QStringLiteral("keys"), keys);
    if (game.quality != Quality::High)
        object.insert(QStringLiteral("quality"), NameOf(kQualities, game.quality));
    if (game.scale != Scale::Fit)
        object.insert(QStringLiteral("scale"), NameOf(kScales, game.scale));
    if (game.muted)
        object.insert(QStringLiteral("muted"), true);
    return object;
}

// What of a stored game is sound; the rest is left out.
Game FromJson(const QJsonObject& object)
{
    Game game;
    const QJsonObject keys = object.value(QStringLiteral("keys")).toObject();
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        const QString to = it.value().toString();
        // The isString test is needed because a non-string value converts to an empty string,
        // which would otherwise pass as a switched-off key.
        if (IsKey(it.key()) && (to.isEmpty() || IsKey(to)) && it.value().isString())
            game.keys.insert(it.key(), to);
    }
    game.quality = ValueOf(kQualities, object.value(QStringLiteral("quality")), Quality::High);
    game.scale = ValueOf(kScales, object.value(QStringLiteral("scale")), Scale::Fit);
    game.muted = object.value(QStringLiteral("muted")).toBool(false);
    return game;
}

// Longest game key kept: GameOf cuts web addresses to this length, and Load skips longer keys.
constexpr int kMostGameChars = 4096;

} // namespace

const QList<KeyName>& Keys()
{
    static const QList<KeyName> keys = MakeKeys();
    return keys;
}

bool IsKey(const QString& code)
{
    // Built once on the first call from the whole of Keys(), so each later test is a hash lookup
    // instead of a walk of the list.
    static const QSet<QString> codes = [] {
        QSet<QString> set;
        for (const KeyName& key : Keys())
            set.insert(key.code);
        return set;
    }();
    return codes.contains(code);
}

QString LocalGame(const QString& fileName) { return QStringLiteral("local:") + fileName; }

QString GameOf(const QUrl& page)
{
    if (page.scheme() == QLatin1String("orvanzev") && page.host().startsWith(QLatin1String("game-"))
        && page.path() == QLatin1String("/swf.htm") && page.hasQuery())
        return LocalGame(page.query(QUrl::FullyDecoded));
    if (page.scheme() == QLatin1String("http") || page.scheme() == QLatin1String("https"))
        return page.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString().left(kMostGameChars);
    return {};
}

QByteArray ForPage(const Game& game)
{
    return QJsonDocument(ToJson(game)).toJson(QJsonDocument::Compact);
}

} // namespace game_settings

using namespace game_settings;

TGameSettings::TGameSettings(QString file) : file_(std::move(file)) { Load(); }

// Entries with an empty or overlong key are skipped, and so are those that read back as all
// defaults, so games_ holds no default entry.
void TGameSettings::Load()
{
    const QJsonObject games =
        ReadJsonDataFile(file_, kMostBytes, QStringLiteral("The game settings")).value(QStringLiteral("games")).toObject();
    for (auto it = games.begin(); it != games.end(); ++it) {
        if (it.key().isEmpty() || it.key().size() > kMostGameChars)
            continue;
        const Game game = FromJson(it.value().toObject());
        if (!game.IsDefault())
            games_.insert(it.key(), game);
    }
}

bool TGameSettings::Set(const QString& game, const Game& settings)
{
    if (game.isEmpty())
        return false;
    // Nothing to write when the stored value already matches: an absent game reads as default, so
    // default settings for an absent game pass (contains false, IsDefault true), as do equal
    // non-default settings for a stored game.
    if (games_.value(game) == settings && (games_.contains(game) != settings.IsDefault()))
        return true;
    // Changes go to a copy, and games_ takes it only after the file is replaced, so a failed write
    // leaves memory as it was.
    QMap<QString, Game> games = games_;
    if (settings.IsDefault())
        games.remove(game);
    else
        games.insert(game, settings);
    QJsonObject all;
    for (auto it = games.begin(); it != games.end(); ++it)
        all.insert(it.key(), ToJson(it.value()));
    QJsonObject root;
    root.insert(QStringLiteral("games"), all);
    if (!platform::ReplaceFileContent(file_, QJsonDocument(root).toJson(QJsonDocument::Indented)))
        return false;
    games_ = std::move(games);
    return true;
}
