/*
 * Samples once a second which game the window shows and counts its time. Whole seconds go to
 * TPlayHistory every kWriteEveryMs and when the game changes. A game that starts being shown is
 * recorded as played, under a name. After kPictureAfterMs of one showing, a picture is taken if
 * none is readable, and the Taken signal stores it in the history. The tracker also answers the
 * left view's clicks: the sort button opens the order menu, and a recent local game asks to be
 * played by name. Changed is emitted after each history write that succeeds.
 */
#include "PlayTracker.h"
#include "GamePictures.h"
#include "GameSettings.h"
#include "browser/O_WebPageControlEx.h"
#include "browser/TEmbeddedWB.h"
#include "platform/ErrorReport.h"

#include <QActionGroup>
#include <QCursor>
#include <QMenu>
#include <QWidget>

using play_history::Order;

namespace {
constexpr int kTickMs = 1000;
// A tick that comes late (the computer slept, the thread was held) counts
// no more than this.
constexpr qint64 kLongestTickMs = 2 * kTickMs;
} // namespace

TPlayTracker::TPlayTracker(TWebPageControlEx* pager, QWidget* window, TEmbeddedWB* leftView, const QString& historyFile,
                           const QString& picturesFolder, LocalName localName, QObject* parent)
    : QObject(parent), pager_(pager), window_(window), localName_(std::move(localName)), history_(historyFile),
      pictures_(new TGamePictures(picturesFolder, this))
{
    // Pictures of games the history no longer knows.
    QSet<QString> pictured;
    for (auto it = history_.Games().begin(); it != history_.Games().end(); ++it)
        if (!it->picture.isEmpty())
            pictured.insert(it.key());
    pictures_->KeepOnly(pictured);
    connect(pictures_, &TGamePictures::Taken, this, [this](const QString& game) {
        if (history_.SetPicture(game, TGamePictures::FileOf(game), QDateTime::currentDateTime()))
            emit Changed();
    });
    tick_.setInterval(kTickMs);
    connect(&tick_, &QTimer::timeout, this, [this] { platform::Guarded([this] { Tick(); }); });
    tick_.start();
    // Started with the timer, so the first tick measures from construction.
    sinceTick_.start();
    connect(leftView, &TEmbeddedWB::OnPageRequest, this,
            [this](TEmbeddedWB*, const QVariantMap& request, QString& answer) { LeftViewRequest(request, answer); });
}

// The window is going: the time is written, and nobody is told.
TPlayTracker::~TPlayTracker() { WriteTime(); }

qint64 TPlayTracker::PlayedMs(const QString& game) const
{
    // E.g. 120 stored seconds with 700 ms not yet written give 120700 for the game playing.
    return history_.Games().value(game).playSeconds * 1000 + (game == playing_ ? unwrittenMs_ : 0);
}

void TPlayTracker::Tick()
{
    ++looks_;
    // After an hour asleep, that tick still adds only 2000 ms.
    const qint64 elapsed = std::min(sinceTick_.restart(), kLongestTickMs);
    auto* page = qobject_cast<TWebPageEx*>(pager_->currentWidget());
    // A hidden or minimized window, or a page not playing a movie, gives an empty game, which ends
    // the current one.
    const bool shown = window_ && window_->isVisible() && !window_->isMinimized() && page && page->PlaysMovie;
    const QUrl url = shown ? page->WebBrowser->url() : QUrl();
    const QString game = shown ? game_settings::GameOf(url) : QString();
    if (game == playing_ && !game.isEmpty()) {
        unwrittenMs_ += elapsed;
        shownMs_ += elapsed;
        // pictureLooked_ limits the look to one per showing.
        if (shownMs_ >= kPictureAfterMs && !pictureLooked_) {
            pictureLooked_ = true;
            if (!pictures_->Readable(game))
                pictures_->Take(page, game);
        }
        // Only whole seconds are written; the rest carries on.
        if (unwrittenMs_ >= kWriteEveryMs)
            Flush();
        return;
    }
    // The game that played until now gets its time to the nearest second.
    unwrittenMs_ += 500;
    Flush();
    unwrittenMs_ = 0;
    playing_ = game;
    shownMs_ = 0;
    pictureLooked_ = false;
    if (game.isEmpty())
        return;
    QString name, address;
    // A local game's address is its key, and its name comes from the callback given the part after
    // "local:".
    if (game.startsWith(QLatin1String("local:"))) {
        address = game;
        name = localName_(game.mid(6));
    } else {
        // User info is stripped before the address is stored.
        address = url.adjusted(QUrl::RemoveUserInfo).toString();
        name = page->DownloadName().isEmpty() ? page->Caption() : page->DownloadName();
    }
    if (name.isEmpty())
        name = url.host().isEmpty() ? address : url.host();
    if (history_.Played(game, name, address, QDateTime::currentDateTime()))
        emit Changed();
}

void TPlayTracker::Flush()
{
    if (WriteTime())
        emit Changed();
}

bool TPlayTracker::WriteTime()
{
    const qint64 seconds = unwrittenMs_ / 1000;
    // When the write fails, unwrittenMs_ stays as it is and is tried again next time.
    if (playing_.isEmpty() || seconds == 0 || !history_.AddPlayTime(playing_, seconds))
        return false;
    // E.g. 3400 ms writes 3 s and keeps 400.
    unwrittenMs_ -= seconds * 1000;
    return true;
}

void TPlayTracker::ForgetLocal(const QString& fileName)
{
    const QString game = game_settings::LocalGame(fileName);
    // The time of this showing is not added to the entry being forgotten. If the game is still
    // shown, the next tick sees a new game and records it again.
    if (playing_ == game) {
        playing_.clear();
        unwrittenMs_ = 0;
    }
    pictures_->Remove(game);
    if (history_.Forget(game))
        emit Changed();
}

void TPlayTracker::ForgetFavorite(const QString& address)
{
    const QString game = game_settings::GameOf(QUrl(address));
    if (game.isEmpty() || !history_.Games().contains(game))
        return;
    pictures_->Remove(game);
    if (history_.SetPicture(game, {}, {}))
        emit Changed();
}

void TPlayTracker::SetOrder(Order order)
{
    if (history_.SetOrder(order))
        emit Changed();
}

void TPlayTracker::LeftViewRequest(const QVariantMap& request, QString& answer)
{
    // Other requests are left with their answer untouched.
    if (request.value(QStringLiteral("what")).toString() != QLatin1String("leftButtonUp"))
        return;
    const QString kind = request.value(QStringLiteral("className")).toString();
    if (kind == QLatin1String("sortlocalgames")) {
        answer = QStringLiteral("handled");
        // Opened after a zero-time timer, once the request has returned to the page.
        QTimer::singleShot(0, this, &TPlayTracker::PopOrderMenu);
    } else if (kind == QLatin1String("gamerecent")) {
        const QString game = request.value(QStringLiteral("address")).toString();
        const auto known = history_.Games().constFind(game);
        // Only a local game the history knows is handled; otherwise the answer stays unset.
        if (!game.startsWith(QLatin1String("local:")) || known == history_.Games().cend())
            return;
        answer = QStringLiteral("handled");
        // The name the local list has for it now.
        const QString name = localName_(game.mid(6));
        if (!name.isEmpty())
            QTimer::singleShot(0, this, [this, name] { emit PlayLocalRequested(name); });
    }
}

void TPlayTracker::PopOrderMenu()
{
    // Built once, as a child of the window, and reused.
    if (!orderMenu_) {
        orderMenu_ = new QMenu(window_);
        orderMenu_->setObjectName(QStringLiteral("menu_localOrder"));
        auto* group = new QActionGroup(orderMenu_);
        for (const auto& [order, text] : {std::pair{Order::Added, "按添加顺序"}, std::pair{Order::Name, "按名称"},
                                          std::pair{Order::LastPlayed, "按最近玩过"}, std::pair{Order::PlayTime, "按游戏时间"}}) {
            QAction* action = orderMenu_->addAction(QString::fromUtf8(text));
            action->setCheckable(true);
            action->setObjectName(QStringLiteral("order_") + play_history::OrderName(order));
            group->addAction(action);
            connect(action, &QAction::triggered, this, [this, order] { SetOrder(order); });
        }
    }
    // Checks the action whose object name is built as above from the current order.
    for (QAction* action : orderMenu_->actions())
        action->setChecked(action->objectName() == QStringLiteral("order_") + play_history::OrderName(history_.Order()));
    orderMenu_->popup(QCursor::pos());
}
