// Each game's keys and player settings, through the real program: the
// dialog, the movie that reports the keys it gets, the player's picture on
// the screen, and the settings file across a restart.
#include "DialogAnswerer.h"
#include "RunningMainWindow.h"
#include "browser/GameView.h"
#include "library/GameLibrary.h"
#include "library/GameSettingsDialog.h"
#include "library/PlayerSettings.h"
#include "library/TGameList.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

using testing_support::DialogAnswerer;
using testing_support::WaitFor;
using testing_support::Xdotool;
using namespace game_settings;

namespace {

class GameSettings : public testing_support::RunningMainWindow {
protected:
    void SetUp() override { Start(); }

    // A tab whose movie has loaded.
    TWebPageEx* OpenGame(const QString& path)
    {
        TWebPageEx* tab = form_->pager_web->OpenPage(site_.Url(path), true);
        EXPECT_TRUE(WaitFor([&] { return tab->PlaysMovie; })) << path.toStdString();
        return tab;
    }
    // The settings dialog once it shows.
    static TGameSettingsDialog* ShownDialog()
    {
        TGameSettingsDialog* shown = nullptr;
        WaitFor([&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<TGameSettingsDialog*>(widget); dialog && dialog->isVisible())
                    shown = dialog;
            return shown != nullptr;
        });
        return shown;
    }
    static void Press(TGameSettingsDialog* dialog, const QString& text)
    {
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == text) {
                button->click();
                return;
            }
        ADD_FAILURE() << "no button " << text.toStdString();
    }
    // Clicks the middle of the page's movie (in a frame when frame), which
    // gives it the keyboard.
    void ClickMovie(TWebPageEx* tab, bool frame = false)
    {
        const QString element = frame ? QStringLiteral("document.querySelector('iframe')") : QStringLiteral("document.getElementById('movie')");
        const QVariantList box =
            RunIn(tab->WebBrowser, QStringLiteral("(function(){var r=%1.getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()")
                                       .arg(element))
                .toList();
        const QPoint global = tab->WebBrowser->mapToGlobal(QPoint(int(box.value(0).toDouble()), int(box.value(1).toDouble())));
        Xdotool({"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1"});
    }
    // What the movie of a tab heard, by xdotool's key names pressed one
    // after another; waits for the last press's answer of the movie (or of
    // the page's own box).
    QString MovieKeys(TWebPageEx* tab, bool frame = false)
    {
        return RunIn(tab->WebBrowser, QStringLiteral("%1movieKeys.join(' ')").arg(frame ? "frames[0]." : "")).toString();
    }
    bool HeardAfter(TWebPageEx* tab, const QStringList& keys, const QString& expected, bool frame = false)
    {
        RunIn(tab->WebBrowser, QStringLiteral("%1movieKeys.length = 0").arg(frame ? "frames[0]." : ""));
        QStringList arguments{"key", "--delay", "60"};
        Xdotool(arguments + keys);
        const bool heard = WaitFor([&] { return MovieKeys(tab, frame) == expected; }, 5000);
        EXPECT_EQ(MovieKeys(tab, frame).toStdString(), expected.toStdString()) << keys.join(' ').toStdString();
        return heard;
    }
};

// The dialog's preset, from the toolbar: W reaches the movie as the up
// arrow, on press and release; a key switched off reaches it not at all;
// the page's other elements and another game's tab (its movie in a frame)
// get the keys as they are. A key mapped to Esc stays the game's in the
// game view, and the boss key stays the program's.
TEST_F(GameSettings, AMappedKeyReachesTheMovieAsTheMappedOneOnlyInItsGamesTab)
{
    TWebPageEx* other = OpenGame("/key_frame_game.html");
    TWebPageEx* game = OpenGame("/key_game.html?level=1");
    const auto button = [&] { return RunInTop("document.getElementById('Keys_active').style.display").toString(); };
    ASSERT_TRUE(WaitFor([&] { return button().isEmpty(); })) << button().toStdString();
    Click("Keys_active_click");
    TGameSettingsDialog* dialog = ShownDialog();
    ASSERT_TRUE(dialog);
    Press(dialog, QStringLiteral("WASD → 方向键"));
    dialog->Map(QStringLiteral("KeyQ"), QString());
    dialog->Map(QStringLiteral("KeyE"), QStringLiteral("Escape"));
    dialog->Map(QStringLiteral("KeyB"), QStringLiteral("KeyN"));
    dialog->accept();
    const Game stored = form_->PlayerSettings->Stored().For(site_.Url("/key_game.html"));
    EXPECT_EQ(stored.keys.value(QStringLiteral("KeyW")).toStdString(), "ArrowUp");
    EXPECT_EQ(stored.keys.size(), 7);

    ClickMovie(game);
    HeardAfter(game, {"w", "x"}, QStringLiteral("down:38 up:38 down:88 up:88"));
    HeardAfter(game, {"q", "d"}, QStringLiteral("down:39 up:39"));
    RunIn(game->WebBrowser, "document.getElementById('box').focus()");
    Xdotool({"key", "--delay", "60", "w", "q"});
    EXPECT_TRUE(WaitFor([&] { return RunIn(game->WebBrowser, "boxKeys.join(' ')").toString() == "KeyW KeyQ"; }, 5000))
        << "the page's own box: " << RunIn(game->WebBrowser, "boxKeys.join(' ')").toString().toStdString();

    form_->pager_web->setCurrentWidget(other);
    ClickMovie(other, true);
    HeardAfter(other, {"w"}, QStringLiteral("down:87 up:87"), true);

    // Reloaded, the page has its mapping from the start.
    form_->pager_web->setCurrentWidget(game);
    ASSERT_TRUE(NavigateAndWait(game, site_.Url("/key_game.html?level=2")));
    ASSERT_TRUE(WaitFor([&] { return game->PlaysMovie; }));
    ClickMovie(game);
    HeardAfter(game, {"a"}, QStringLiteral("down:37 up:37"));

    form_->GameView->Step();
    ASSERT_TRUE(WaitFor([&] { return form_->GameView->Current() == TGameView::Mode::Tab; }));
    HeardAfter(game, {"e"}, QStringLiteral("down:27 up:27"));
    EXPECT_EQ(form_->GameView->Current(), TGameView::Mode::Tab) << "the mapped Esc was the game's";
    form_->GameView->Leave();

    Xdotool({"keydown", "ctrl", "key", "b", "keyup", "ctrl"});
    EXPECT_TRUE(WaitFor([&] { return form_->isHidden(); }, 5000)) << "the boss key hides the window";
}

// Every key mapped to the next one: the movie gets each as its neighbour.
TEST_F(GameSettings, EveryKeyMappedToAnother)
{
    Game all;
    const QList<KeyName>& keys = Keys();
    for (int i = 0; i < keys.size(); ++i)
        all.keys.insert(keys[i].code, keys[(i + 1) % keys.size()].code);
    ASSERT_TRUE(form_->PlayerSettings->Change(site_.Url("/key_game.html"), all));
    TWebPageEx* game = OpenGame("/key_game.html");
    ClickMovie(game);
    // Up is mapped to down, 1 to 2, A to B, Space to Enter.
    HeardAfter(game, {"Up", "1", "a", "space"}, QStringLiteral("down:40 up:40 down:50 up:50 down:66 up:66 down:13 up:13"));
}

// The settings chosen in the dialog reach the player: its sound at once,
// all of them after a restart, the scale on the screen. A settings file
// that cannot be read at the start is logged, and the lists are as they
// were.
TEST_F(GameSettings, EachSettingSurvivesARestartAndReachesThePlayer)
{
    TWebPageEx* game = OpenGame("/scale_game.html");
    const auto player = [&](const char* what) {
        return RunIn(form_->pager_web->ActivePage()->WebBrowser,
                     QStringLiteral("(function(){var p=document.querySelector('ruffle-embed');return p?p.%1:null;})()").arg(what));
    };
    // The orange square's width on the screen, along the middle of the movie.
    const auto squareWidth = [&] {
        QWidget* view = form_->pager_web->ActivePage()->WebBrowser;
        const QPoint at = view->mapToGlobal(QPoint(0, 405 / 2));
        const QImage row = view->screen()->grabWindow(0, at.x(), at.y(), 720, 1).toImage().convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int x = 0; x < row.width(); ++x)
            count += row.pixel(x, 0) == qRgb(0xe6, 0x7e, 0x22);
        return count;
    };
    const auto squareWidthNear = [&](int expected) {
        int last = 0;
        const bool near = WaitFor([&] { return std::abs((last = squareWidth()) - expected) <= 2; }, 10000);
        EXPECT_TRUE(near) << last << " px, not " << expected;
        return near;
    };
    // As the movie says: 480 by 360 made as large as 720 by 405 allows.
    ASSERT_TRUE(squareWidthNear(225));
    EXPECT_EQ(player("volume").toDouble(), 1.0);

    Click("Keys_active_click");
    TGameSettingsDialog* dialog = ShownDialog();
    ASSERT_TRUE(dialog);
    auto* quality = dialog->findChild<QComboBox*>("quality");
    auto* scale = dialog->findChild<QComboBox*>("scale");
    ASSERT_TRUE(quality && scale);
    EXPECT_EQ(quality->currentText().toStdString(), "高");
    EXPECT_EQ(scale->currentText().toStdString(), "适应窗口");
    quality->setCurrentText(QStringLiteral("低"));
    scale->setCurrentText(QStringLiteral("原始大小"));
    dialog->findChild<QCheckBox*>("muted")->setChecked(true);
    dialog->Map(QStringLiteral("KeyW"), QStringLiteral("ArrowUp"));
    dialog->accept();
    EXPECT_TRUE(WaitFor([&] { return player("volume").toDouble() == 0.0; }, 5000)) << "muted at once";
    EXPECT_TRUE(squareWidthNear(225)) << "the scale waits for the game's next start";
    ASSERT_TRUE(game);

    form_.reset();
    Start();
    OpenGame("/scale_game.html");
    EXPECT_TRUE(WaitFor([&] { return player("volume").toDouble() == 0.0; }, 10000));
    EXPECT_EQ(player("loadedConfig.quality").toString().toStdString(), "low");
    EXPECT_TRUE(squareWidthNear(200)) << "at its own size";
    ClickMovie(form_->pager_web->ActivePage());
    HeardAfter(form_->pager_web->ActivePage(), {"w"}, QStringLiteral("down:38 up:38"));

    Click("Keys_active_click");
    dialog = ShownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QComboBox*>("quality")->currentText().toStdString(), "低");
    EXPECT_TRUE(dialog->findChild<QCheckBox*>("muted")->isChecked());
    dialog->findChild<QComboBox*>("scale")->setCurrentText(QStringLiteral("拉伸"));
    dialog->findChild<QCheckBox*>("muted")->setChecked(false);
    dialog->accept();
    EXPECT_TRUE(WaitFor([&] { return player("volume").toDouble() == 1.0; }, 5000));
    form_->pager_web->ActivePage()->WebBrowser->Refresh();
    EXPECT_TRUE(squareWidthNear(300)) << "stretched to the place's width";

    const QByteArray favourites = folder_.Read("Data/gamefavorites.xml");
    form_.reset();
    folder_.Write("Data/gamesettings.json", "{\"games\": {\"local:a.swf\": [");
    Start();
    EXPECT_TRUE(folder_.Read("Data/Log.dat").contains("gamesettings.json")) << folder_.Read("Data/Log.dat").toStdString();
    EXPECT_EQ(folder_.Read("Data/gamefavorites.xml"), favourites);
    EXPECT_EQ(form_->PlayerSettings->Stored().Count(), 0);
}

// A local game's settings from its menu in the left view: kept by its
// entry, they reach it when it plays, and go when it is deleted.
TEST_F(GameSettings, ALocalGamesSettingsGoWithIt)
{
    QTemporaryDir outside;
    const QString movie = outside.filePath(QStringLiteral("键位游戏.swf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(DEMO_SITE_DIR "/swf/keys.swf"), movie));
    {
        DialogAnswerer answerer;
        form_->Library->AddLocalGames({movie});
        ASSERT_EQ(answerer.Answered().join('|').toStdString(), "已添加“键位游戏”。");
    }
    const TGameList list(ListFile("gamelocal"));
    const std::optional<int> entry = list.Find(TGameList::Name, QStringLiteral("键位游戏"));
    ASSERT_TRUE(entry);
    const QString game = LocalGame(list.Text(*entry, TGameList::Address));

    form_->Library->Pick(platform::ListKind::Local, QStringLiteral("键位游戏"));
    form_->Library->RequestPickedSettings();
    TGameSettingsDialog* dialog = ShownDialog();
    ASSERT_TRUE(dialog);
    Press(dialog, QStringLiteral("方向键 → WASD"));
    dialog->accept();
    EXPECT_EQ(form_->PlayerSettings->Stored().For(game).keys.value(QStringLiteral("ArrowUp")).toStdString(), "KeyW");

    form_->Library->PlayPicked();
    TWebPageEx* tab = form_->pager_web->ActivePage();
    ASSERT_TRUE(WaitFor([&] { return RunIn(tab->WebBrowser, "!!document.querySelector('ruffle-player')").toBool()
                                     && tab->PlaysMovie; }))
        << RunIn(tab->WebBrowser, "document.body ? document.body.innerHTML.slice(0, 300) : 'none'").toString().toStdString() << " plays "
        << tab->PlaysMovie << " at " << tab->WebBrowser->url().toString().toStdString();
    RunIn(tab->WebBrowser, "window.movieKeys = []; window.orvanzevKey = function (t, c) { movieKeys.push(t + ':' + c); }");
    const QVariantList box = RunIn(tab->WebBrowser, "(function(){var r=document.querySelector('ruffle-player')"
                                                    ".getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()")
                                 .toList();
    const QPoint global = tab->WebBrowser->mapToGlobal(QPoint(int(box.value(0).toDouble()), int(box.value(1).toDouble())));
    Xdotool({"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1"});
    HeardAfter(tab, {"Up"}, QStringLiteral("down:87 up:87"));

    form_->Library->DeletePicked();
    EXPECT_TRUE(form_->PlayerSettings->Stored().For(game).IsDefault());
    EXPECT_FALSE(folder_.Read("Data/gamesettings.json").contains("local:")) << folder_.Read("Data/gamesettings.json").toStdString();
}

} // namespace
