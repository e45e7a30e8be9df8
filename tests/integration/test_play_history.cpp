// What the program keeps of the games played, through the real program:
// 最近玩过, the play time counted only while a game shows, the local list's
// order as chosen from its menu.
#include "DialogAnswerer.h"
#include "RunningMainWindow.h"
#include "browser/GameShot.h"
#include "library/GameLibrary.h"
#include "library/GamePictures.h"
#include "library/GameSettings.h"
#include "library/PlayTracker.h"
#include "library/TGameList.h"

#include <QApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QTemporaryDir>

using testing_support::DialogAnswerer;
using testing_support::WaitFor;
using testing_support::Xdotool;

namespace {

class PlayHistory : public testing_support::RunningMainWindow {
protected:
    // The names a list of the left view shows, in its order, with their tips.
    QStringList Shown(const QString& list, bool tips = false)
    {
        return RunIn(form_->wb_left, QStringLiteral("Array.from(document.querySelectorAll('#%1 > *'))"
                                                    ".map(function (e) { return %2; })")
                                         .arg(list, tips ? "e.title" : "e.textContent"))
            .toStringList();
    }
    bool WaitForShown(const QString& list, const QStringList& expected)
    {
        QStringList last;
        const bool ok = WaitFor([&] { return (last = Shown(list)) == expected; }, 10000);
        EXPECT_EQ(last.join('|').toStdString(), expected.join('|').toStdString()) << list.toStdString();
        return ok;
    }
    // Adds a copy of a demo game to the local list under name; its key.
    QString AddLocal(const QString& name, const char* movie)
    {
        const QString path = outside_.filePath(name + QStringLiteral(".swf"));
        QFile::copy(QStringLiteral(DEMO_SITE_DIR "/swf/") + QLatin1String(movie), path);
        DialogAnswerer answerer;
        form_->Library->AddLocalGames({path});
        EXPECT_EQ(answerer.Answered().join('|'), QStringLiteral("已添加“%1”。").arg(name));
        const TGameList list(ListFile("gamelocal"));
        const std::optional<int> entry = list.Find(TGameList::Name, name);
        return entry ? game_settings::LocalGame(list.Text(*entry, TGameList::Address)) : QString();
    }
    // Lets the tracker look three more times at what plays.
    void LetTimePass()
    {
        const int looks = form_->PlayTracker->Looks();
        ASSERT_TRUE(WaitFor([&] { return form_->PlayTracker->Looks() >= looks + 3; }, 10000));
    }
    static QColor MeanColour(const QImage& image)
    {
        const QImage small = image.convertToFormat(QImage::Format_RGB32).scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return small.pixelColor(0, 0);
    }
    QTemporaryDir outside_;
};

// A web game and a local game played: both in 最近玩过, newest first; the
// local game's time grows while its tab shows and not while another tab
// shows or the window is hidden; its tip says so; clicked in 最近玩过, it
// plays again.
TEST_F(PlayHistory, GamesPlayedAreRecentAndCountTimeOnlyWhileShown)
{
    Start();
    const QString snake = AddLocal(QStringLiteral("贪吃蛇"), "snake.swf");
    ASSERT_FALSE(snake.isEmpty());
    TWebPageEx* web = form_->pager_web->OpenPage(site_.Url("/key_game.html"), true);
    ASSERT_TRUE(WaitFor([&] { return web->PlaysMovie; }));
    const QString webGame = game_settings::GameOf(web->WebBrowser->url());
    ASSERT_TRUE(WaitFor([&] { return form_->PlayTracker->History().Games().contains(webGame); }));
    const QString webName = form_->PlayTracker->History().Games().value(webGame).name;
    EXPECT_EQ(webName, web->Caption());
    WaitForShown("gamerecent", {webName});

    form_->Library->Pick(platform::ListKind::Local, QStringLiteral("贪吃蛇"));
    form_->Library->PlayPicked();
    TWebPageEx* local = form_->pager_web->ActivePage();
    ASSERT_TRUE(WaitFor([&] { return local->PlaysMovie; }));
    WaitForShown("gamerecent", {"贪吃蛇", webName});
    ASSERT_TRUE(WaitFor([&] { return form_->PlayTracker->PlayedMs(snake) >= 2000; }));

    form_->pager_web->setCurrentWidget(Home());
    const int switched = form_->PlayTracker->Looks();
    ASSERT_TRUE(WaitFor([&] { return form_->PlayTracker->Looks() > switched; }));
    const qint64 before = form_->PlayTracker->PlayedMs(snake);
    LetTimePass();
    EXPECT_EQ(form_->PlayTracker->PlayedMs(snake), before) << "another tab shown";

    form_->pager_web->setCurrentWidget(local);
    ASSERT_TRUE(WaitFor([&] { return form_->PlayTracker->PlayedMs(snake) >= before + 2000; }));
    form_->hide();
    const int hid = form_->PlayTracker->Looks();
    ASSERT_TRUE(WaitFor([&] { return form_->PlayTracker->Looks() > hid; }));
    const qint64 hidden = form_->PlayTracker->PlayedMs(snake);
    LetTimePass();
    EXPECT_EQ(form_->PlayTracker->PlayedMs(snake), hidden) << "the window hidden";
    EXPECT_LE(hidden, before + 5000);
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));

    EXPECT_EQ(form_->PlayTracker->History().Games().value(snake).playSeconds * 1000, hidden) << "written when hidden";
    EXPECT_TRUE(WaitFor([&] {
        const QString tip = Shown("gamelocal", true).value(0);
        return tip.contains(QStringLiteral("游戏时间：")) && tip.contains(QStringLiteral("最近玩过："));
    })) << Shown("gamelocal", true).join('|').toStdString();

    const int tabs = form_->pager_web->count();
    ClickLeftView("#gamerecent > div");
    ASSERT_TRUE(WaitFor([&] { return form_->pager_web->count() == tabs + 1; }));
    TWebPageEx* again = form_->pager_web->ActivePage();
    ASSERT_TRUE(WaitFor([&] { return again->PlaysMovie; }));
    EXPECT_EQ(game_settings::GameOf(again->WebBrowser->url()), snake);

    // Shown for a while, the game gets its picture: the movie's colours, in
    // the left view beside its name.
    TGamePictures* pictures = form_->PlayTracker->Pictures();
    ASSERT_TRUE(WaitFor([&] { return !form_->PlayTracker->History().Games().value(snake).picture.isEmpty(); }, 20000));
    const QImage picture(pictures->PathOf(snake));
    ASSERT_EQ(picture.size(), QSize(160, 120));
    QImage shown;
    TGameShot::GrabMovie(again, form_.get(), [&](const QImage& frame, const QString&) { shown = frame; });
    ASSERT_TRUE(WaitFor([&] { return !shown.isNull(); }));
    const QColor expected = MeanColour(shown), got = MeanColour(picture);
    EXPECT_LT(std::abs(got.red() - expected.red()) + std::abs(got.green() - expected.green())
                  + std::abs(got.blue() - expected.blue()), 40)
        << got.name().toStdString() << " against " << expected.name().toStdString();
    const auto leftPicture = [&](const QString& list) {
        return RunIn(form_->wb_left, QStringLiteral("getComputedStyle(document.querySelector('#%1 > *'), '::before')"
                                                    ".backgroundImage").arg(list)).toString();
    };
    EXPECT_TRUE(WaitFor([&] { return leftPicture("gamelocal").contains(TGamePictures::FileOf(snake)); }))
        << leftPicture("gamelocal").toStdString();
    EXPECT_TRUE(leftPicture("gamerecent").contains(TGamePictures::FileOf(snake))) << leftPicture("gamerecent").toStdString();

    // A picture that cannot be read is taken again the next time it plays.
    QFile broken(pictures->PathOf(snake));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a picture");
    broken.close();
    form_->pager_web->setCurrentWidget(Home());
    LetTimePass();
    form_->pager_web->setCurrentWidget(again);
    EXPECT_TRUE(WaitFor([&] { return pictures->Readable(snake); }, 20000));

    // Deleted, the game leaves 最近玩过 and its picture goes.
    form_->Library->Pick(platform::ListKind::Local, QStringLiteral("贪吃蛇"));
    form_->Library->DeletePicked();
    WaitForShown("gamerecent", {webName});
    EXPECT_FALSE(QFile::exists(pictures->PathOf(snake)));
    EXPECT_FALSE(form_->PlayTracker->History().Games().contains(snake));
}

// The local list in the order chosen from its menu, by name (pinyin), by
// last play, by play time, and the same order after a restart.
TEST_F(PlayHistory, TheLocalListShowsInTheOrderChosenAndKeepsIt)
{
    folder_.Write("Data/gamelocal.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list>"
                                        "<item><txt>俄罗斯方块</txt><url>1.swf</url></item>"
                                        "<item><txt>贪吃蛇</txt><url>2.swf</url></item>"
                                        "<item><txt>打砖块</txt><url>3.swf</url></item>"
                                        "<item><txt>合成2048</txt><url>4.swf</url></item></list>\n");
    folder_.Write("Data/library.json", R"({"games": {
        "local:1.swf": {"name": "俄罗斯方块", "address": "local:1.swf", "lastPlayed": "2026-12-01T10:00:00Z", "playSeconds": 50},
        "local:2.swf": {"name": "贪吃蛇", "address": "local:2.swf", "lastPlayed": "2026-12-03T10:00:00Z", "playSeconds": 10},
        "local:3.swf": {"name": "打砖块", "address": "local:3.swf", "lastPlayed": "2026-12-02T10:00:00Z", "playSeconds": 900}}})");
    Start();
    WaitForShown("gamelocal", {"俄罗斯方块", "贪吃蛇", "打砖块", "合成2048"});
    WaitForShown("gamerecent", {"贪吃蛇", "打砖块", "俄罗斯方块"});

    struct Case {
        const char* action;
        QStringList shown;
    };
    for (const Case& c : {Case{"order_name", {"打砖块", "俄罗斯方块", "合成2048", "贪吃蛇"}},
                          Case{"order_lastPlayed", {"贪吃蛇", "打砖块", "俄罗斯方块", "合成2048"}},
                          Case{"order_playTime", {"打砖块", "俄罗斯方块", "贪吃蛇", "合成2048"}},
                          Case{"order_added", {"俄罗斯方块", "贪吃蛇", "打砖块", "合成2048"}},
                          Case{"order_playTime", {"打砖块", "俄罗斯方块", "贪吃蛇", "合成2048"}}}) {
        // A click elsewhere first: two on one spot would be a double click.
        ClickLeftView("#search");
        ClickLeftView(".sortlocalgames");
        QMenu* menu = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            menu = form_->findChild<QMenu*>(QStringLiteral("menu_localOrder"));
            return menu && menu->isVisible();
        })) << c.action;
        QAction* action = menu->findChild<QAction*>(QLatin1String(c.action));
        ASSERT_TRUE(action) << c.action;
        action->trigger();
        menu->hide();
        WaitForShown("gamelocal", c.shown);
    }

    form_.reset();
    Start();
    WaitForShown("gamelocal", {"打砖块", "俄罗斯方块", "贪吃蛇", "合成2048"});
}

} // namespace
