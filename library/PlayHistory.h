#pragma once
// Which games were played, when last and for how long, and the order the
// local list is shown in: Data/library.json beside the two lists, written
// in one step and read leniently (see JsonDataFile). A game is known by its
// key as its settings know it ("local:<file>", or its page's address).
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

namespace play_history {

struct Game {
    QString name;
    // What opens it again: the page's address, or "local:<file>".
    QString address;
    QDateTime lastPlayed;
    qint64 playSeconds = 0;
    // Its picture's file in the pictures folder, and when it was taken.
    QString picture;
    QDateTime pictureTaken;
    bool operator==(const Game&) const = default;
};

// How 本地游戏 is sorted.
enum class Order { Added, Name, LastPlayed, PlayTime };
QString OrderName(Order order);

} // namespace play_history

class TPlayHistory {
public:
    explicit TPlayHistory(QString file);

    const QMap<QString, play_history::Game>& Games() const { return games_; }
    // The games played last, newest first.
    QList<QString> Recent(int count = kRecentCount) const;
    play_history::Order Order() const { return order_; }

    // Each writes the file and is false, with nothing changed, when it
    // cannot be written.
    bool Played(const QString& key, const QString& name, const QString& address, const QDateTime& when);
    bool AddPlayTime(const QString& key, qint64 seconds);
    bool Forget(const QString& key);
    // An empty file forgets the picture.
    bool SetPicture(const QString& key, const QString& file, const QDateTime& when);
    bool SetOrder(play_history::Order order);

    static constexpr int kRecentCount = 10;
    static constexpr qint64 kMostBytes = 16 * 1024 * 1024;
    // Games past this many, the ones played longest ago, are forgotten.
    static constexpr int kMostGames = 10000;

private:
    void Load();
    bool Write(const QMap<QString, play_history::Game>& games, play_history::Order order);
    QString file_;
    QMap<QString, play_history::Game> games_;
    play_history::Order order_ = play_history::Order::Added;
};
