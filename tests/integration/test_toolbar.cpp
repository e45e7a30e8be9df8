// The toolbar page of the running main window: real clicks on its
// elements become commands, and its looks follow the active tab.
#include "RunningMainWindow.h"
#include "app/F_MainForm.h"
#include "app/U_Config.h"
#include "browser/GameView.h"
#include "browser/O_WebPageControlEx.h"
#include "browser/TEmbeddedWB.h"
#include "browser/MSHTMLEvents.h"
#include "browser/THTMLDocument.h"
#include "browser/ToolbarController.h"
#include "app/ApplicationExceptions.h"

#include <QApplication>
#include <QJsonDocument>
#include <QScreen>
#include <QTabBar>
#include <QWebEngineScript>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

using testing_support::WaitFor;

namespace {

// Ten ids whose inline display the toolbar writes: an active and an inactive look for Back,
// Forward, Stop and Down, and the two left bar looks. Shown reports them in this order, so every
// expected list in the tests below follows it too.
const QStringList kStateElements = {"Back_active",   "Back_inactive", "Forward_active",  "Forward_inactive",
                                    "Stop_active",   "Stop_inactive", "Down_active",     "Down_inactive",
                                    "Retract_leftBar", "Open_leftBar"};

// Tests against the running main window, read through the toolbar page itself. Shown takes one
// snapshot of the ten looks, and WaitForShown polls it until it matches. MarkStates paints every
// element first, so a later write can be told apart from an element nobody touched.
class Toolbar : public testing_support::RunningMainWindow {
protected:
    // The shown elements of the ten (display not "none"), in table order.
    QStringList Shown()
    {
        // The ids go into the script as a JSON array literal. An id the page lacks maps to
        // 'missing' instead of throwing. That keeps the answer one entry per id, index-aligned
        // with kStateElements, even on a page without some elements.
        const QVariantList displays = RunInTop(
            QStringLiteral("%1.map(function(id){var e=document.getElementById(id);return e?e.style.display:'missing';})")
                .arg(QString::fromUtf8(QJsonDocument::fromVariant(QVariant(kStateElements)).toJson(QJsonDocument::Compact))))
                                          .toList();
        QStringList shown;
        // An empty display, meaning the inline style was cleared, counts as shown and is listed by
        // id alone. Any other value except none or missing is appended after "=". After
        // MarkStates, for example, an untouched element reads "Stop_active=inline-block", while
        // one the program wrote reads plain "Stop_active".
        for (int i = 0; i < displays.size(); ++i)
            if (displays[i].toString() != "none" && displays[i].toString() != "missing")
                shown << kStateElements[i] + (displays[i].toString().isEmpty() ? "" : "=" + displays[i].toString());
        return shown;
    }
    bool WaitForShown(const QStringList& expected)
    {
        QStringList last;
        // Waits up to 15 seconds. last keeps the final snapshot, so on a timeout the EXPECT prints
        // what was really shown, not just that the wait failed.
        const bool ok = WaitFor([&] { return (last = Shown()) == expected; }, 15000);
        EXPECT_EQ(last.join(' ').toStdString(), expected.join(' ').toStdString());
        return ok;
    }
    // Marks every present state element so that any later write shows.
    void MarkStates() { RunInTop("document.querySelectorAll('[id]').forEach(function(e){e.style.display='inline-block';})"); }
};

// A new blank tab has no history, is not loading and offers no download, so each pair shows its
// inactive look. The left bar is still open, so Retract_leftBar shows.
TEST_F(Toolbar, NewTabShowsTheFourInactiveLooks)
{
    Start();
    form_->pager_web->OpenPage(QString(), true);
    WaitForShown({"Back_inactive", "Forward_inactive", "Stop_inactive", "Down_inactive", "Retract_leftBar"});
}

TEST_F(Toolbar, BackForwardAndRefreshDriveTheActiveTab)
{
    Start();
    TWebPageEx* tab = Home();
    // The home tab starts on /title30.html, which is where Back lands below. This navigation gives
    // it one step of back history, so Back_active shows.
    ASSERT_TRUE(NavigateAndWait(tab, site_.Url("/counter.html")));
    WaitForShown({"Back_active", "Forward_inactive", "Stop_inactive", "Down_inactive", "Retract_leftBar"});

    Click("Back");
    ASSERT_TRUE(WaitFor([&] { return tab->WebBrowser->LocationURL().endsWith("/title30.html") && !tab->Busy; }));
    WaitForShown({"Back_inactive", "Forward_active", "Stop_inactive", "Down_inactive", "Retract_leftBar"});

    Click("Forward");
    ASSERT_TRUE(WaitFor([&] { return tab->WebBrowser->LocationURL().endsWith("/counter.html") && !tab->Busy; }));
    // counter.html's title changes with each load; it starts with "loads ". Keeping the title from
    // before Refresh lets the wait tell a real reload from the old page merely staying.
    const QString loads = tab->WebBrowser->title();

    Click("Refresh");
    ASSERT_TRUE(WaitFor([&] { return tab->WebBrowser->title() != loads && !tab->Busy; }));
    EXPECT_TRUE(tab->WebBrowser->title().startsWith("loads "));
    EXPECT_TRUE(tab->WebBrowser->LocationURL().endsWith("/counter.html"));
}

TEST_F(Toolbar, HomePageLoadsTheFirstTabAndMakesItActive)
{
    Start();
    ASSERT_TRUE(NavigateAndWait(Home(), site_.Url("/counter.html")));
    TWebPageEx* other = form_->pager_web->OpenPage(site_.Url("/title31.html"), true);
    ASSERT_TRUE(WaitForTab(other));

    Click("HomePage");
    // HomePage both activates the first tab and loads the start page into it. The second tab keeps
    // its page and the tab count stays two, so no new tab is opened.
    ASSERT_TRUE(WaitFor([&] { return form_->pager_web->ActivePageIndex() == 0; }));
    ASSERT_TRUE(WaitFor([&] { return Home()->WebBrowser->LocationURL() == site_.Url("/title30.html") && !Home()->Busy; }));
    EXPECT_EQ(form_->pager_web->PageCount(), 2);
    EXPECT_TRUE(other->WebBrowser->LocationURL().endsWith("/title31.html"));
}

TEST_F(Toolbar, StopEndsALoadingTabAndTheStopLookFollows)
{
    Start();
    // The slow page keeps the tab busy long enough for Stop_active to show and for the click to
    // land while it is loading.
    TWebPageEx* tab = form_->pager_web->OpenPage(site_.Url("/slow_page.html"), true);
    WaitForShown({"Back_inactive", "Forward_inactive", "Stop_active", "Down_inactive", "Retract_leftBar"});
    ASSERT_TRUE(tab->Busy);
    Click("Stop");
    ASSERT_TRUE(WaitFor([&] { return !tab->Busy; }, 10000));
    WaitForShown({"Back_inactive", "Forward_inactive", "Stop_inactive", "Down_inactive", "Retract_leftBar"});
}

// While the left view loads the toolbar waits; once it has loaded, the
// toolbar shows the tab as it is by then.
TEST_F(Toolbar, AChangeWhileTheLeftViewLoadsShowsOnceItHasLoaded)
{
    Start();
    // The slow short page keeps the left view busy while the new tab starts loading, so the tab's
    // state change reaches the toolbar during the left view's load.
    form_->wb_left->Navigate(site_.Url("/slow_short_page.html"));
    ASSERT_TRUE(WaitFor([&] { return form_->wb_left->Busy(); }));
    TWebPageEx* tab = form_->pager_web->OpenPage(site_.Url("/slow_page.html"), true);
    ASSERT_TRUE(WaitFor([&] { return tab->Busy; }));
    // Checked only after the tab went busy, so the change is known to have happened inside the
    // left view's load. Without this the test could pass without ever taking the waiting path.
    ASSERT_TRUE(form_->wb_left->Busy()) << "the tab's change came while the left view loaded";
    WaitForShown({"Back_inactive", "Forward_inactive", "Stop_active", "Down_inactive", "Retract_leftBar"});
}

TEST_F(Toolbar, ShowLeftViewHidesAndShowsTheLeftView)
{
    Start();
    Click("ShowLeftView");
    ASSERT_TRUE(WaitFor([&] { return form_->pnl_left->isHidden(); }));
    // Once the left bar is hidden, the look pair flips to Open_leftBar. The other three pairs are
    // untouched by the toggle.
    WaitForShown({"Back_inactive", "Forward_inactive", "Stop_inactive", "Down_inactive", "Open_leftBar"});
    Click("ShowLeftView");
    ASSERT_TRUE(WaitFor([&] { return !form_->pnl_left->isHidden(); }));
    WaitForShown({"Back_inactive", "Forward_inactive", "Stop_inactive", "Down_inactive", "Retract_leftBar"});
}

// Two clicks as quick as a double click: both toggles are carried out, in
// order, and the bar and its looks end as they began.
TEST_F(Toolbar, TwoQuickClicksOnShowLeftViewLeaveTheBarAsItWas)
{
    Start();
    WaitForShown({"Back_inactive", "Forward_inactive", "Stop_inactive", "Down_inactive", "Retract_leftBar"});
    // Each entry is the left panel's hidden state after one toggle request. The lambda runs after
    // the window's own handler, so each entry records what that toggle produced.
    QList<bool> hiddenAfter;
    // After the window's own handler, which was connected first.
    QObject::connect(form_->Toolbar, &TToolbarController::ToggleLeftViewRequested, form_->Toolbar,
                     [&] { hiddenAfter << form_->pnl_left->isHidden(); });
    // The centre of ShowLeftView as the page measures it. Both clicks go to that one point on the
    // view's focus proxy, back to back, so the second arrives as a double click.
    const QVariantList box = RunInTop("(function(){var r=document.getElementById('ShowLeftView').getBoundingClientRect();"
                                      "return [r.left+r.width/2,r.top+r.height/2];})()")
                                 .toList();
    ASSERT_EQ(box.size(), 2);
    const QPoint at(int(box[0].toDouble()), int(box[1].toDouble()));
    QTest::mouseClick(form_->wb_top->focusProxy(), Qt::LeftButton, {}, at);
    QTest::mouseClick(form_->wb_top->focusProxy(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(WaitFor([&] { return hiddenAfter.size() == 2; })) << hiddenAfter.size() << " toggles";
    // Hidden by the first toggle, shown by the second. A dropped or merged double click would
    // leave one entry, or the bar hidden.
    EXPECT_EQ(hiddenAfter, (QList<bool>{true, false}));
    EXPECT_FALSE(form_->pnl_left->isHidden());
    WaitForShown({"Back_inactive", "Forward_inactive", "Stop_inactive", "Down_inactive", "Retract_leftBar"});
}

TEST_F(Toolbar, BossKeyHidesTheWindow)
{
    Start();
    // BossKey hides the whole main window, not just a panel.
    Click("BossKey");
    ASSERT_TRUE(WaitFor([&] { return !form_->isVisible(); }));
}

TEST_F(Toolbar, SeveralDownloadCompletionsLeaveTheSinkAdvisedOnce)
{
    Start();
    // Three completions of the toolbar page in a row must still leave exactly one event sink
    // advised on its document. The click that follows shows that this one sink still delivers
    // clicks.
    for (int i = 0; i < 3; ++i)
        emit form_->wb_top->OnDownloadComplete(form_->wb_top);
    EXPECT_EQ(form_->wb_top->Document()->AdvisedSinks(), 1);
    Click("ShowLeftView");
    ASSERT_TRUE(WaitFor([&] { return form_->pnl_left->isHidden(); }));
    WaitForShown({"Back_inactive", "Forward_inactive", "Stop_inactive", "Down_inactive", "Open_leftBar"});
    EXPECT_TRUE(form_->pnl_left->isHidden());
}

TEST_F(Toolbar, DownloadLookFollowsTheActiveTabButNotABackgroundOne)
{
    Start();
    TWebPageEx* game = form_->pager_web->OpenPage(site_.Url("/game.html"), true);
    // game.html makes the tab ready for download. Down_active follows the tab only while it is
    // current: index 0, the home tab, shows Down_inactive, and index 1 shows Down_active again.
    ASSERT_TRUE(WaitFor([&] { return game->DownloadReady; }));
    WaitForShown({"Back_inactive", "Forward_inactive", "Stop_inactive", "Down_active", "Retract_leftBar"});
    form_->pager_web->setCurrentIndex(0);
    WaitForShown({"Back_inactive", "Forward_inactive", "Stop_inactive", "Down_inactive", "Retract_leftBar"});
    form_->pager_web->setCurrentIndex(1);
    WaitForShown({"Back_inactive", "Forward_inactive", "Stop_inactive", "Down_active", "Retract_leftBar"});

    // A tab in the background finishing a page leaves the toolbar alone.
    form_->pager_web->setCurrentIndex(0);
    WaitForShown({"Back_inactive", "Forward_inactive", "Stop_inactive", "Down_inactive", "Retract_leftBar"});
    // Every element now reads inline-block. Any state write sets one look of each pair to none,
    // which would drop Shown below ten entries, so a full count proves the background reload wrote
    // nothing.
    MarkStates();
    game->WebBrowser->Refresh();
    // Waiting for busy first ensures the second wait sees the end of this reload, not the ready
    // state left over from before it.
    ASSERT_TRUE(WaitFor([&] { return game->Busy; }));
    ASSERT_TRUE(WaitFor([&] { return !game->Busy && game->DownloadReady; }));
    EXPECT_EQ(Shown().size(), kStateElements.size());
}

// "全屏游戏" shows where the active tab plays a movie; its clicks and F11
// take the game to the tab area, then to the whole screen; Esc or F11
// bring the window back as it was.
TEST_F(Toolbar, TheGameButtonAndF11TakeTheGameToTheWholeScreenAndEscBringsThePageBack)
{
    Start();
    // Game_active's inline display is "none" while the active tab plays no movie, and empty once
    // the button shows.
    const auto gameButton = [&] { return RunInTop("document.getElementById('Game_active').style.display").toString(); };
    ASSERT_TRUE(WaitFor([&] { return gameButton() == "none"; })) << "no movie on the home page";
    TWebPageEx* game = form_->pager_web->OpenPage(site_.Url("/frames.html"), true);
    ASSERT_TRUE(WaitFor([&] { return game->PlaysMovie && gameButton().isEmpty(); }, 30000)) << gameButton().toStdString();
    // The window's geometry before any game mode. windowAsItWas compares against it to check the
    // window is restored exactly.
    const QRect frame = form_->geometry();
    QWidget* window = form_.get();
    const auto describe = [&] {
        return QStringLiteral("full %1 geometry %2,%3 %4x%5 (was %6,%7 %8x%9) top %10 left %11 bottom %12 tabs %13")
            .arg(window->isFullScreen()).arg(form_->geometry().x()).arg(form_->geometry().y()).arg(form_->geometry().width())
            .arg(form_->geometry().height()).arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
            .arg(form_->pnl_top->isHidden()).arg(form_->pnl_left->isHidden()).arg(form_->pnl_bottom->isHidden())
            .arg(form_->pager_web->tabBar()->isHidden()).toStdString();
    };
    const auto windowAsItWas = [&] {
        return !window->isFullScreen() && form_->geometry() == frame && !form_->pnl_top->isHidden()
               && !form_->pnl_left->isHidden() && !form_->pnl_bottom->isHidden() && !form_->pager_web->tabBar()->isHidden();
    };
    // Whole screen also requires the game's browser to cover the screen's full size, not just the
    // window going full screen.
    const auto wholeScreen = [&] {
        return window->isFullScreen() && form_->pnl_top->isHidden() && form_->pnl_left->isHidden() && form_->pnl_bottom->isHidden()
               && form_->pager_web->tabBar()->isHidden() && game->WebBrowser->size() == window->screen()->size();
    };

    const auto keysSeen = [&] { return RunIn(game->WebBrowser, "window.keysSeen.join(' ')").toString().toStdString(); };
    // The page records each key it receives. This proves the keyboard goes to the game after a
    // toolbar click, and that an Esc the program consumed never reached the page.
    RunIn(game->WebBrowser, "window.keysSeen = []; document.addEventListener('keydown', e => keysSeen.push(e.key));");
    Click("Game_active_click");
    // The first click only enlarges the game into the tab area; the window's frame, panels and tab
    // bar stay as they were.
    ASSERT_TRUE(WaitFor([&] { return form_->GameView->Current() == TGameView::Mode::Tab; }));
    EXPECT_TRUE(windowAsItWas()) << "the tab area first";
    // The game has the keyboard, not the toolbar clicked.
    QTest::keyClick(window->windowHandle(), Qt::Key_Right);
    EXPECT_TRUE(WaitFor([&] { return keysSeen() == "ArrowRight"; })) << keysSeen();
    Click("Game_active_click");
    EXPECT_TRUE(WaitFor(wholeScreen)) << "then the whole screen: " << describe();
    // From whole screen, Esc goes straight back to page mode rather than to the tab area, and the
    // page does not see this Esc: keysSeen stays at "ArrowRight".
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(WaitFor(windowAsItWas)) << describe();
    EXPECT_EQ(form_->GameView->Current(), TGameView::Mode::Page);
    // Esc was the program's; now it is the page's again.
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return keysSeen() == "ArrowRight Escape"; })) << keysSeen();

    // F11 cycles page, tab area, whole screen and back to page, one step per press.
    QTest::keyClick(window->windowHandle(), Qt::Key_F11);
    ASSERT_TRUE(WaitFor([&] { return form_->GameView->Current() == TGameView::Mode::Tab; }));
    QTest::keyClick(window->windowHandle(), Qt::Key_F11);
    EXPECT_TRUE(WaitFor(wholeScreen));
    QTest::keyClick(window->windowHandle(), Qt::Key_F11);
    EXPECT_TRUE(WaitFor(windowAsItWas)) << describe();

    // Another tab taken while the game is shown: the page comes back.
    QTest::keyClick(window->windowHandle(), Qt::Key_F11);
    ASSERT_TRUE(WaitFor([&] { return form_->GameView->Current() == TGameView::Mode::Tab; }));
    // Leaving the game's tab in tab mode returns it to page mode. The game button hides because
    // the home tab plays no movie.
    form_->pager_web->setCurrentIndex(0);
    EXPECT_TRUE(WaitFor([&] { return form_->GameView->Current() == TGameView::Mode::Page; }));
    EXPECT_TRUE(WaitFor([&] { return gameButton() == "none"; }));
}

// A toolbar page of the wrong make, with no "Forward_active": a click on
// what is not a command (a lower-case "back", an element inside "Back", a
// link) is handled as a click, the states are written up to the missing
// element, and nothing else happens.
class ToolbarFixture : public Toolbar, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        // LINK_TARGET is replaced with a real address on the test site. If the "link" case were
        // followed, the toolbar view would leave top.html and the test would see it.
        QFile file(QStringLiteral(TEST_PAGES_DIR "/top_fixture.html"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray page = file.readAll().replace("LINK_TARGET", site_.Url("/title31.html").toUtf8());
        // Connected before Start, so an exception raised while the toolbar page first loads is
        // also collected in failures_.
        QObject::connect(ApplicationExceptions(), &TApplicationExceptions::OnException, &receiver_,
                         [this](const QString& message) { failures_ << message; });
        Start(page);
        // Gives the home tab back history, so the written Back look is Back_active and any Back
        // command run by mistake would move the tab off counter.html.
        ASSERT_TRUE(NavigateAndWait(Home(), site_.Url("/counter.html")));
        ASSERT_TRUE(Home()->CanGoBack);
    }

    // The click was handled: the back pair was written, and writing stopped
    // at the missing "Forward_active".
    void ExpectRefreshedUpToTheMissingElement()
    {
        // Back_active was written plain and Back_inactive was set to none. Writing then stopped at
        // the missing Forward_active, so every element after it still carries the inline-block
        // mark.
        WaitForShown({"Back_active", "Forward_inactive=inline-block", "Stop_active=inline-block",
                      "Stop_inactive=inline-block", "Down_active=inline-block", "Down_inactive=inline-block",
                      "Retract_leftBar=inline-block", "Open_leftBar=inline-block"});
        // The missing id reaches the application's exception handler and is also written to the
        // program's log file.
        EXPECT_TRUE(WaitFor([&] { return failures_.join(' ').contains("Forward_active"); }));
        EXPECT_TRUE(WaitFor([&] { return folder_.Read("Data/Log.dat").contains("Forward_active"); })) << "and it is logged";
    }

    QStringList failures_;
    // The connection's context object. It is destroyed with the test, which ends the connection
    // before the lambda's captured this dangles.
    QObject receiver_; // ends the connection with the test
};

TEST_P(ToolbarFixture, WhatIsNoCommandIsHandledAsAClickAndDoesNothing)
{
    MarkStates();
    Click(GetParam());
    ExpectRefreshedUpToTheMissingElement();
    // True if the home tab navigated away, the toolbar view left top.html, or a tab was opened or
    // closed.
    const auto moved = [&] {
        return !Home()->WebBrowser->LocationURL().endsWith("/counter.html") || !form_->wb_top->LocationURL().endsWith("/top.html")
               || form_->pager_web->PageCount() != 1;
    };
    // The wait must time out. WaitFor returns false when its condition never held within 1.5
    // seconds.
    EXPECT_FALSE(WaitFor(moved, 1500)) << Home()->WebBrowser->LocationURL().toStdString() << " "
                                       << form_->wb_top->LocationURL().toStdString() << " " << form_->pager_web->PageCount();
}

// Each parameter is an id in the fixture page. It also names the test instance, so a failure reads
// as Clicks/ToolbarFixture.WhatIsNoCommand…/link.
INSTANTIATE_TEST_SUITE_P(Clicks, ToolbarFixture, testing::Values("back", "inner", "link"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace

namespace {

TEST_F(Toolbar, ShippedPageHasEveryCommandOnItsInnermostElement)
{
    Start();
    // Checked at two window sizes, because the labels and layout of the toolbar page change with
    // its width.
    for (const QSize size : {QSize(960, 680), QSize(800, 600)}) {
    form_->resize(size);
    // Waits for the layout to settle after the resize, judged by the top view's width against its
    // panel, before anything is measured.
    ASSERT_TRUE(WaitFor([&] { return form_->wb_top->width() == form_->pnl_top->width() + 4; }));
    // Shows every active look and hides the inactive ones. It then checks each command id occurs
    // once, is at least 8 by 8, and is the topmost element at its centre, so a click there hits
    // the command element itself. It also checks the look pairs, that each click target sits
    // inside its look, that the page fits 39 pixels, and that labels show only above 760 pixels.
    const QVariantList problems =
        RunInTop(R"JS((function () {
  var problems = [];
  // Show every active look.
  document.querySelectorAll("[id$=_active]").forEach(function (e) { e.style.display = ""; });
  document.querySelectorAll("[id$=_inactive]").forEach(function (e) { e.style.display = "none"; });
  var commands = ["Back", "Forward", "Stop", "Refresh", "HomePage", "ShowLeftView", "Collect", "Down_active_click", "Game_active_click", "Keys_active_click", "Shot_active_click", "BossKey"];
  commands.forEach(function (id) {
    var all = document.querySelectorAll('[id="' + id + '"]');
    if (all.length !== 1) { problems.push(id + " appears " + all.length + " times"); return; }
    var r = all[0].getBoundingClientRect();
    if (r.width < 8 || r.height < 8) { problems.push(id + " is too small"); return; }
    var hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    if (hit !== all[0]) problems.push(id + " is covered by " + (hit ? hit.tagName + "#" + hit.id : "nothing"));
  });
  ["Back", "Forward", "Stop", "Down"].forEach(function (pair) {
    ["_active", "_inactive"].forEach(function (look) {
      if (document.querySelectorAll('[id="' + pair + look + '"]').length !== 1) problems.push(pair + look + " missing");
    });
  });
  ["Retract_leftBar", "Open_leftBar"].forEach(function (id) {
    if (!document.getElementById(id)) problems.push(id + " missing");
  });
  var down = document.getElementById("Down_active");
  if (!down || !down.contains(document.getElementById("Down_active_click"))) problems.push("Down_active_click outside Down_active");
  ["Game", "Keys", "Shot"].forEach(function (name) {
    var look = document.getElementById(name + "_active");
    if (!look || !look.contains(document.getElementById(name + "_active_click"))) problems.push(name + "_active_click outside " + name + "_active");
  });
  if (document.documentElement.getBoundingClientRect().height > 39) problems.push("taller than the view");
  // A narrow bar shows its buttons' names in their tips only.
  var named = Array.prototype.filter.call(document.querySelectorAll(".btn .lbl"), function (label) {
    return getComputedStyle(label).display !== "none";
  }).length;
  if ((named === 0) !== (innerWidth <= 760)) problems.push(named + " names shown at " + innerWidth + " px");
  return problems;
})())JS")
            .toList();
    QStringList text;
    for (const QVariant& problem : problems)
        text << problem.toString();
    // All problems are printed together with the window width they occurred at.
    EXPECT_TRUE(text.isEmpty()) << size.width() << ": " << text.join("; ").toStdString();
    }
}

TEST_F(Toolbar, WebPageInTheToolbarViewReachesNoCommand)
{
    Start();
    bool completed = false;
    // Only the web page's completion counts: the toolbar page's own may come late.
    QObject::connect(form_->wb_top, &TEmbeddedWB::OnDocumentComplete, [&](TEmbeddedWB*, QObject*, const QUrl& url) {
        // ORed so that a later completion of another address, such as the toolbar page's own,
        // cannot reset it.
        completed = completed || url.path().endsWith(QLatin1String("/fake_toolbar.html"));
    });
    form_->wb_top->Navigate(site_.Url("/fake_toolbar.html"));
    ASSERT_TRUE(WaitFor([&] { return completed; }));
    // The loaded web page has elements with the same ids. Clicking them must neither hide the
    // window nor the left bar within the waiting time.
    Click("BossKey");
    Click("ShowLeftView");
    EXPECT_FALSE(WaitFor([&] { return !form_->isVisible() || form_->pnl_left->isHidden(); }, 1500));
    // No other top-level window may have appeared, such as a dialog; menus are allowed.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget != form_.get() && widget->isVisible() && !widget->inherits("QMenu"))
            << widget->metaObject()->className();
}

} // namespace

#include "browser/ToolbarController.h"

#include <QHBoxLayout>

namespace {

// The controller on the shipped toolbar page, with a pager and a left bar
// of its own and no main window.
class ToolbarAlone : public testing::Test {
protected:
    void SetUp() override
    {
        // Builds just what the controller needs: a host holding the left panel with its view, the
        // top view and a pager.
        host_.resize(1200, 300);
        auto* layout = new QHBoxLayout(&host_);
        layout->addWidget(leftPanel_);
        layout->addWidget(top_);
        layout->addWidget(pager_);
        // The size the window gives the toolbar page.
        top_->setFixedSize(964, 39);
        leftView_->Navigate(QStringLiteral("about:blank"));
        // The pager gets one blank tab so the controller has an active page whose state it can
        // write.
        pager_->OpenPage(QStringLiteral("about:blank"), true);
        top_->OfferDocumentEvents();
        top_->Navigate(QStringLiteral(DATA_DIR "/top.html"));
        host_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));
        // Every test starts with exactly one event sink advised on the toolbar page's document, so
        // clicks are already being reported.
        ASSERT_TRUE(WaitFor([&] { return top_->Document()->AdvisedSinks() == 1; }));
    }
    void Click(const QString& id)
    {
        QVariantList box;
        bool answered = false;
        // runJavaScript answers asynchronously through the event loop. answered is polled until
        // the callback has filled box with the element's centre.
        top_->page()->runJavaScript(QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                                                   "return [r.left+r.width/2,r.top+r.height/2];})()")
                                        .arg(id),
                                    QWebEngineScript::MainWorld, [&](const QVariant& value) {
                                        box = value.toList();
                                        answered = true;
                                    });
        ASSERT_TRUE(WaitFor([&] { return answered; }));
        ASSERT_EQ(box.size(), 2) << id.toStdString();
        QTest::mouseClick(top_->focusProxy(), Qt::LeftButton, {}, QPoint(int(box[0].toDouble()), int(box[1].toDouble())));
    }

    // host_ is declared before the widgets it parents and toolbar_ last. Members are destroyed in
    // reverse, so the controller goes before the widgets it uses, and host_ deletes those children
    // last.
    QWidget host_;
    QWidget* leftPanel_ = new QWidget(&host_);
    TEmbeddedWB* leftView_ = new TEmbeddedWB(leftPanel_);
    TEmbeddedWB* top_ = new TEmbeddedWB(&host_);
    TWebPageControlEx* pager_ = new TWebPageControlEx(&host_);
    TToolbarController toolbar_{top_, leftView_, leftPanel_, pager_, QStringLiteral("about:blank")};
};

TEST_F(ToolbarAlone, ClicksBecomeRequestsAndEachIsFollowedByAStateWrite)
{
    QStringList requests;
    QObject::connect(&toolbar_, &TToolbarController::ToggleLeftViewRequested, [&] { requests << "left view"; });
    QObject::connect(&toolbar_, &TToolbarController::CollectRequested, [&] { requests << "collect"; });
    QObject::connect(&toolbar_, &TToolbarController::BossKeyRequested, [&] { requests << "boss key"; });
    QObject::connect(&toolbar_, &TToolbarController::DownloadRequested, [&] { requests << "download"; });
    QList<int> sent, written;
    // Each state write carries a serial. StatesWriteSent reports the serial when it is sent and
    // StatesWritten when it is done, along with any missing id, which must be empty on the shipped
    // page.
    QObject::connect(&toolbar_, &TToolbarController::StatesWriteSent, [&](int serial) { sent << serial; });
    QObject::connect(&toolbar_, &TToolbarController::StatesWritten, [&](int serial, const QString& missing) {
        written << serial;
        EXPECT_TRUE(missing.isEmpty()) << missing.toStdString();
    });
    const struct {
        const char* id;
        const char* request;
    } cases[] = {{"ShowLeftView", "left view"}, {"Collect", "collect"}, {"BossKey", "boss key"}, {"Refresh", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        requests.clear();
        // A write the window's start sent may still come in: only writes
        // sent after the click count.
        const qsizetype sends = sent.size();
        Click(QString::fromLatin1(c.id));
        ASSERT_TRUE(WaitFor([&] { return sent.size() > sends; })) << "the click is followed by a write";
        // sent.last() is the newest serial; finding it in written shows that the write this click
        // caused was completed.
        EXPECT_TRUE(WaitFor([&] { return written.contains(sent.last()); })) << "every write sent is done";
        if (c.request)
            EXPECT_TRUE(WaitFor([&] { return requests == QStringList{c.request}; })) << requests.join(',').toStdString();
        else
            EXPECT_FALSE(WaitFor([&] { return !requests.isEmpty(); }, 500));
    }
}

// Every event the toolbar page reports, whoever handles it.
class EventRecorder : public TMSHTMLHTMLDocumentEvents {
public:
    using TMSHTMLHTMLDocumentEvents::TMSHTMLHTMLDocumentEvents;
    // The DISPIDs of all events the page reported to this sink, in arrival order.
    QList<DISPID> reported;

protected:
    HRESULT DispatchEvent(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                          const std::vector<int>* argMap, VARIANT* result, EXCEPINFO* excepInfo,
                          unsigned* argErr) override
    {
        // Recorded before the base dispatch, so an event counts whether or not any handler takes
        // it.
        reported << id;
        return TMSHTMLHTMLDocumentEvents::DispatchEvent(id, iid, locale, flags, params, argMap, result, excepInfo, argErr);
    }
};

// The toolbar handles clicks only: moving over it, typing and wheeling
// send the program nothing, and nothing waits for the program's answer.
TEST_F(ToolbarAlone, OnlyEventsWithAHandlerReachTheProgram)
{
    EventRecorder recorder(nullptr);
    // A click handler is set so clicks have a handler. The moves, keys and wheel below have none
    // and must not be reported at all.
    recorder.onclick = [](TMSHTMLHTMLDocumentEvents*) { return true; };
    recorder.Connect(static_cast<IConnectionPointContainer*>(top_->Document()));
    const DISPID click = -600;
    Click("Refresh");
    ASSERT_TRUE(WaitFor([&] { return recorder.reported.contains(click); }));
    QWidget* view = top_->focusProxy();
    // Moves across most of the 964-pixel-wide bar, then typing and a wheel turn, all on the view
    // that takes input.
    for (int x = 10; x < 900; x += 40)
        QTest::mouseMove(view, QPoint(x, 20));
    QTest::keyClicks(view, QStringLiteral("ab"));
    QWheelEvent wheel(QPointF(100, 20), view->mapToGlobal(QPointF(100, 20)), {}, QPoint(0, -120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    // Whatever those sent comes before the second click.
    Click("Refresh");
    ASSERT_TRUE(WaitFor([&] { return recorder.reported.count(click) == 2; }));
    // Only the two clicks arrived; nothing from the input in between.
    EXPECT_EQ(recorder.reported, (QList<DISPID>{click, click}));
    // Disconnected before the recorder goes out of scope, so the document keeps no sink pointing
    // at it.
    recorder.Disconnect();
}

TEST_F(ToolbarAlone, TheStatesFollowTheLeftBar)
{
    // Reads an element's inline display asynchronously. Anything but "none", including empty,
    // counts as shown.
    auto shown = [&](const char* id) {
        QVariant display;
        bool answered = false;
        top_->page()->runJavaScript(QStringLiteral("document.getElementById('%1').style.display").arg(QLatin1String(id)),
                                    QWebEngineScript::MainWorld, [&](const QVariant& value) {
                                        display = value;
                                        answered = true;
                                    });
        EXPECT_TRUE(WaitFor([&] { return answered; }));
        return display.toString() != QLatin1String("none");
    };
    leftPanel_->hide();
    // UpdateState writes the looks from the panel's visibility. The write lands asynchronously,
    // hence the wait.
    toolbar_.UpdateState();
    EXPECT_TRUE(WaitFor([&] { return shown("Open_leftBar") && !shown("Retract_leftBar"); }));
    leftPanel_->show();
    toolbar_.UpdateState();
    EXPECT_TRUE(WaitFor([&] { return !shown("Open_leftBar") && shown("Retract_leftBar"); }));
}

} // namespace
