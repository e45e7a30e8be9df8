#pragma once
// What the player plays: the game of the tab shown, counted from the moment
// its movie plays and only while the window shows it. Keeps each game's
// last play and play time in the play history, and answers the left view's
// requests about it: a recently played local game clicked, and the menu
// that sorts the local list.
#include "PlayHistory.h"

#include <QSet>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <functional>

class QMenu;
class TGamePictures;
class QWidget;
class TEmbeddedWB;
class TWebPageControlEx;

class TPlayTracker : public QObject {
    Q_OBJECT
public:
    // The name of the local game of a file in the games folder.
    using LocalName = std::function<QString(const QString& file)>;
    // The history is kept in historyFile, the games' pictures in
    // picturesFolder; window is what must show for time to count, and the
    // menu shows over it.
    TPlayTracker(TWebPageControlEx* pager, QWidget* window, TEmbeddedWB* leftView, const QString& historyFile,
                 const QString& picturesFolder, LocalName localName, QObject* parent = nullptr);
    ~TPlayTracker() override;

    const TPlayHistory& History() const { return history_; }
    // A game's play time so far, the part not yet written included.
    qint64 PlayedMs(const QString& game) const;
    // How often the tracker has looked at what plays.
    int Looks() const { return looks_; }
    TGamePictures* Pictures() const { return pictures_; }
    // A local game's file gone from the library: its history and picture go.
    void ForgetLocal(const QString& fileName);
    // A favourite gone: its picture goes.
    void ForgetFavorite(const QString& address);
    // Counts the time played up to now and writes it.
    void Flush();
    void SetOrder(play_history::Order order);

    // Play time is written at most this often while a game plays.
    static constexpr int kWriteEveryMs = 30000;
    // A game shown this long has its picture taken, when it has none.
    static constexpr int kPictureAfterMs = 5000;

signals:
    // The history changed: the left view draws it again.
    void Changed();
    // A recently played local game, by its name in the local list, is to be
    // played.
    void PlayLocalRequested(const QString& name);

private:
    void Tick();
    // True when time was written.
    bool WriteTime();
    void LeftViewRequest(const QVariantMap& request, QString& answer);
    void PopOrderMenu();

    TWebPageControlEx* pager_;
    QPointer<QWidget> window_;
    LocalName localName_;
    TPlayHistory history_;
    QTimer tick_;
    QElapsedTimer sinceTick_;
    // The game counted at the last tick, and its time not yet written.
    QString playing_;
    qint64 unwrittenMs_ = 0;
    int looks_ = 0;
    // How long the game has shown since it last began to, and whether its
    // picture was looked at in that time.
    qint64 shownMs_ = 0;
    bool pictureLooked_ = false;
    TGamePictures* pictures_;
    QPointer<QMenu> orderMenu_;
};
