/*
 * Keeps the play history as a map from game key to Game, together with the local order, loaded
 * once by the constructor from a JSON file. Each change copies the map, edits the copy and hands
 * it to Write. Write serializes the whole document and replaces the file, and adopts the copy only
 * when that succeeds, so memory matches the file. Reading is bounded: keys, names and addresses
 * are capped at kMostChars, play time is clamped, and a picture is accepted only when it matches
 * the pictures folder's naming.
 */
#include "PlayHistory.h"
#include "JsonDataFile.h"
#include "platform/AtomicFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>

using PlayedGame = play_history::Game;

namespace {

constexpr qsizetype kMostChars = 4096;
// The single table between orders and their stored names, scanned both by OrderName and by Load. A
// stored name it lacks leaves the default Added.
const QList<std::pair<play_history::Order, QString>> kOrders{
    {play_history::Order::Added, QStringLiteral("added")},
    {play_history::Order::Name, QStringLiteral("name")},
    {play_history::Order::LastPlayed, QStringLiteral("lastPlayed")},
    {play_history::Order::PlayTime, QStringLiteral("playTime")},
};

QJsonObject PlayedToJson(const PlayedGame& game)
{
    QJsonObject object{{QStringLiteral("name"), game.name}, {QStringLiteral("address"), game.address},
                       {QStringLiteral("playSeconds"), game.playSeconds}};
    // An invalid time is left out, and reading a missing value gives an invalid time again.
    if (game.lastPlayed.isValid())
        object.insert(QStringLiteral("lastPlayed"), game.lastPlayed.toUTC().toString(Qt::ISODate));
    if (!game.picture.isEmpty()) {
        // Stored with the folder prefix, which PlayedFromJson strips again through its capture.
        object.insert(QStringLiteral("picture"), QStringLiteral("pictures/") + game.picture);
        object.insert(QStringLiteral("pictureTaken"), game.pictureTaken.toUTC().toString(Qt::ISODateWithMs));
    }
    return object;
}

PlayedGame PlayedFromJson(const QJsonObject& object)
{
    PlayedGame game;
    game.name = object.value(QStringLiteral("name")).toString().left(kMostChars);
    game.address = object.value(QStringLiteral("address")).toString().left(kMostChars);
    game.lastPlayed = QDateTime::fromString(object.value(QStringLiteral("lastPlayed")).toString(), Qt::ISODate);
    // A missing or non-integer value reads as 0. Negative values become 0, and large ones are
    // capped at 2^40 seconds.
    game.playSeconds = std::clamp<qint64>(object.value(QStringLiteral("playSeconds")).toInteger(), 0, qint64(1) << 40);
    // Only a file of the pictures folder, as the program names them.
    static const QRegularExpression pictureFile(QStringLiteral("^pictures/([0-9a-f]{24}\\.png)$"));
    const QRegularExpressionMatch picture = pictureFile.match(object.value(QStringLiteral("picture")).toString());
    if (picture.hasMatch()) {
        game.picture = picture.captured(1);
        // The time taken is read only along with a picture that was accepted.
        game.pictureTaken = QDateTime::fromString(object.value(QStringLiteral("pictureTaken")).toString(), Qt::ISODateWithMs);
    }
    return game;
}

} // namespace

QString play_history::OrderName(play_history::Order order)
{
    for (const auto& [known, name] : kOrders)
        if (known == order)
            return name;
    return {};
}

TPlayHistory::TPlayHistory(QString file) : file_(std::move(file)) { Load(); }

void TPlayHistory::Load()
{
    const QJsonObject root = ReadJsonDataFile(file_, kMostBytes, QStringLiteral("The play history"));
    const QString order = root.value(QStringLiteral("localOrder")).toString();
    for (const auto& [known, name] : kOrders)
        if (name == order)
            order_ = known;
    const QJsonObject games = root.value(QStringLiteral("games")).toObject();
    for (auto it = games.begin(); it != games.end(); ++it) {
        // Entries with an empty or overlong key, or a value that is not an object, are skipped.
        if (it.key().isEmpty() || it.key().size() > kMostChars || !it.value().isObject())
            continue;
        games_.insert(it.key(), PlayedFromJson(it.value().toObject()));
    }
}

QList<QString> TPlayHistory::Recent(int count) const
{
    QList<QString> keys;
    for (auto it = games_.begin(); it != games_.end(); ++it)
        if (it->lastPlayed.isValid())
            keys.append(it.key());
    // Newest first. Games never played are left out, and mid returns fewer than count when fewer
    // remain.
    std::sort(keys.begin(), keys.end(),
              [&](const QString& a, const QString& b) { return games_[a].lastPlayed > games_[b].lastPlayed; });
    return keys.mid(0, count);
}

bool TPlayHistory::Write(const QMap<QString, PlayedGame>& games, play_history::Order order)
{
    QJsonObject all;
    for (auto it = games.begin(); it != games.end(); ++it)
        all.insert(it.key(), PlayedToJson(it.value()));
    const QJsonObject root{{QStringLiteral("localOrder"), OrderName(order)}, {QStringLiteral("games"), all}};
    // On failure this returns before games_ and order_ are touched.
    if (!platform::ReplaceFileContent(file_, QJsonDocument(root).toJson(QJsonDocument::Indented)))
        return false;
    games_ = games;
    order_ = order;
    return true;
}

bool TPlayHistory::Played(const QString& key, const QString& name, const QString& address, const QDateTime& when)
{
    if (key.isEmpty() || key.size() > kMostChars)
        return false;
    QMap<QString, PlayedGame> games = games_;
    // A new key gets a default Game; a known key keeps its play time and picture.
    PlayedGame& game = games[key];
    game.name = name.left(kMostChars);
    game.address = address.left(kMostChars);
    game.lastPlayed = when;
    // Each call adds at most one game, so at most one is too many. E.g. at 10001 the game played
    // longest ago is erased, but never the one just played.
    if (games.size() > kMostGames) {
        auto oldest = games.end();
        for (auto it = games.begin(); it != games.end(); ++it)
            if (it.key() != key && (oldest == games.end() || it->lastPlayed.toMSecsSinceEpoch() < oldest->lastPlayed.toMSecsSinceEpoch()))
                oldest = it;
        games.erase(oldest);
    }
    return Write(games, order_);
}

bool TPlayHistory::AddPlayTime(const QString& key, qint64 seconds)
{
    // With nothing to change, success is reported without writing.
    if (!games_.contains(key) || seconds <= 0)
        return true;
    QMap<QString, PlayedGame> games = games_;
    games[key].playSeconds += seconds;
    return Write(games, order_);
}

bool TPlayHistory::Forget(const QString& key)
{
    if (!games_.contains(key))
        return true;
    QMap<QString, PlayedGame> games = games_;
    games.remove(key);
    return Write(games, order_);
}

bool TPlayHistory::SetPicture(const QString& key, const QString& file, const QDateTime& when)
{
    if (!games_.contains(key))
        return true;
    QMap<QString, PlayedGame> games = games_;
    games[key].picture = file;
    games[key].pictureTaken = file.isEmpty() ? QDateTime() : when;
    return Write(games, order_);
}

bool TPlayHistory::SetOrder(play_history::Order order)
{
    // The same order is success without a write.
    return order == order_ || Write(games_, order);
}
