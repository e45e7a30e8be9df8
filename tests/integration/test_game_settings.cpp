// Each game's keys and player settings, through the real program: the
// dialog, the movie that reports the keys it gets, the player's picture on
// the screen, and the settings file across a restart.
#include "DialogAnswerer.h"
#include "RunningMainWindow.h"
#include "browser/GameView.h"
#include "library/GameLibrary.h"
#include "library/GameSettingsDialog.h"
#include "library/PlayerSettings.h"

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

} // namespace
