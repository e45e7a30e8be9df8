// Page processes of the running main window killed as a crash would end
// them: the program's own pages come back, a game tab says so, the toolbar
// tells the truth, and every crash is logged.
#include "DialogAnswerer.h"
#include "RunningMainWindow.h"
#include "browser/CrashReloadPolicy.h"

#include <QLabel>
#include <QSet>
#include <gtest/gtest.h>

#include <csignal>

using testing_support::WaitFor;

namespace {

// Fixture over the running main window whose helpers kill render processes, find the crash notice,
// read the toolbar's element styles and count the crash log's lines.
class Crashes : public testing_support::RunningMainWindow {
protected:
    // Qt gives 0 while a view has no render process yet, so callers check for a positive pid
    // before using it.
    static qint64 Pid(TEmbeddedWB* view) { return view->page()->renderProcessPid(); }
    // Kills the processes of these views, each once.
    static void Kill(std::initializer_list<TEmbeddedWB*> views)
    {
        // A set, because several views may share one render process: the toolbar and left view in
        // one process give one kill, not two.
        QSet<qint64> pids;
        for (TEmbeddedWB* view : views)
            if (Pid(view) > 0)
                pids.insert(Pid(view));
        // SIGKILL cannot be caught or handled, so the render process ends at once, as it would in
        // a crash.
        for (qint64 pid : pids)
            ::kill(pid_t(pid), SIGKILL);
    }
    static bool ShowsCrashNotice(QWidget* view)
    {
        // A label counts only if it is visible, carries the crash text, and is the widget childAt
        // finds at its own centre, mapped into the view's coordinates.
        for (QLabel* label : view->findChildren<QLabel*>())
            if (label->isVisible() && label->text().contains(QStringLiteral("页面已崩溃"))
                && view->childAt(label->mapTo(view, label->rect().center())) == label) // not hidden by the page
                return true;
        return false;
    }
    QString Display(const QString& id)
    {
        // Reads an element's inline display style in the toolbar page: an empty string means no
        // inline hiding, "none" means hidden, and "missing" means the element does not exist.
        return RunInTop(QStringLiteral("(function(){var e=document.getElementById('%1');return e?e.style.display:'missing';})()").arg(id))
            .toString();
    }
    // Counts the log's lines by their CRLF endings; the tests expect one line per crash.
    int LoggedLines() const { return int(folder_.Read("Data/Log.dat").count("\r\n")); }
    bool OwnPagesLoaded() const
    {
        // Both views must report ReadyState 4, and the toolbar document must have exactly one
        // advised sink, not zero and not two.
        return form_->wb_top->ReadyState() == 4 && form_->wb_left->ReadyState() == 4
               && form_->wb_top->Document()->AdvisedSinks() == 1;
    }
};

TEST_F(Crashes, OwnPagesLoadAgainByThemselves)
{
    // One local game, so that the left view has a .gamelocal entry to click at the end.
    folder_.Write("Data/gamelocal.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>"
                                        "<item><txt>游戏一</txt><url><![CDATA[20260101000001.swf]]></url></item></list>");
    Start();
    ASSERT_TRUE(NavigateAndWait(Home(), site_.Url("/counter.html")));
    // The back button is shown as active before the crash, so the test can later check that the
    // toolbar shows it again.
    ASSERT_TRUE(WaitFor([&] { return Display("Back_active").isEmpty(); }));
    // A view counts as back only when it has a positive pid that differs from these.
    const qint64 top = Pid(form_->wb_top), left = Pid(form_->wb_left);
    ASSERT_GT(top, 0);
    ASSERT_GT(left, 0);
    Kill({form_->wb_top, form_->wb_left});
    ASSERT_TRUE(WaitFor([&] { return Pid(form_->wb_top) > 0 && Pid(form_->wb_top) != top && Pid(form_->wb_left) > 0
                                     && Pid(form_->wb_left) != left && OwnPagesLoaded(); }))
        << "the toolbar and the left view are back";
    EXPECT_FALSE(ShowsCrashNotice(form_->wb_top));
    EXPECT_FALSE(ShowsCrashNotice(form_->wb_left));
    // Exactly two lines, one for each view; on failure the log's text is printed.
    EXPECT_EQ(LoggedLines(), 2) << folder_.Read("Data/Log.dat").toStdString();
    EXPECT_TRUE(folder_.Read("Data/Log.dat").contains("top.html"));
    EXPECT_TRUE(folder_.Read("Data/Log.dat").contains("left.html"));
    EXPECT_TRUE(WaitFor([&] { return Display("Back_active").isEmpty() && Display("Back_inactive") == "none"; }))
        << "the toolbar shows the active tab's state again";

    // The toolbar works again, under a real mouse.
    const QVariantList box = RunInTop("(function(){var r=document.getElementById('ShowLeftView').getBoundingClientRect();"
                                      "return [r.left+r.width/2,r.top+r.height/2];})()")
                                 .toList();
    // The script returns the button's centre as [x, y].
    ASSERT_EQ(box.size(), 2);
    // The centre is relative to the view, and xdotool moves the real pointer, so it is mapped to
    // screen coordinates.
    const QPoint at = form_->wb_top->mapToGlobal(QPoint(int(box[0].toDouble()), int(box[1].toDouble())));
    testing_support::Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    // ShowLeftView toggles the panel: this click hides it, and the Click below shows it again.
    EXPECT_TRUE(WaitFor([&] { return form_->pnl_left->isHidden(); }));
    EXPECT_TRUE(WaitFor([&] { return Display("Open_leftBar").isEmpty() && Display("Retract_leftBar") == "none"; }));

    // So does the left view: a click on a local game plays it.
    Click("ShowLeftView");
    ASSERT_TRUE(WaitFor([&] { return !form_->pnl_left->isHidden(); }));
    ASSERT_TRUE(WaitFor([&] { return RunIn(form_->wb_left, "!!document.querySelector('.gamelocal')").toBool(); }));
    ClickLeftView(QStringLiteral(".gamelocal"));
    // Playing a game adds a second page to the pager.
    EXPECT_TRUE(WaitFor([&] { return form_->pager_web->PageCount() == 2; }));
}

TEST_F(Crashes, OwnPageThatCrashesOnEveryLoadStopsLoading)
{
    Start();
    int loads = 0;
    // Counts every load start of the toolbar page after Start, recoveries included.
    QObject::connect(form_->wb_top->page(), &QWebEnginePage::loadStarted, [&] { ++loads; });
    // The toolbar's process is killed whenever it has a new one.
    qint64 last = 0;
    // Kills only when the toolbar has a pid not seen before, so each fresh process dies once and
    // every reload crashes.
    auto killNew = [&] {
        const qint64 pid = Pid(form_->wb_top);
        if (pid > 0 && pid != last) {
            last = pid;
            Kill({form_->wb_top, form_->wb_left});
        }
    };
    // Keeps killing on each poll, for up to 60 s, until the notice shows that reloading has
    // stopped.
    ASSERT_TRUE(WaitFor([&] { killNew(); return ShowsCrashNotice(form_->wb_top); }, 60000)) << loads << " loads";
    EXPECT_GE(loads, 1) << "it was loaded again";
    EXPECT_LE(loads, CrashReloadPolicy::kCrashLimit);
    const int settled = loads;
    // Killing continues for 3 s, and this wait must time out: no new load starts and the notice
    // stays.
    EXPECT_FALSE(WaitFor([&] { killNew(); return loads != settled || !ShowsCrashNotice(form_->wb_top); }, 3000))
        << "it waits for the user";
    // The page loaded by Start crashes before any counted load, so there is at least one more
    // logged line than loads.
    EXPECT_GE(LoggedLines(), settled + 1);
}

TEST_F(Crashes, CrashedGameTabOffersNoDownloadAndReloadsFromTheToolbar)
{
    Start();
    TWebPageEx* tab = Home();
    ASSERT_TRUE(NavigateAndWait(tab, site_.Url("/game.html")));
    // The download button's change to inactive is only observable once it has been active.
    ASSERT_TRUE(WaitFor([&] { return tab->DownloadReady; })) << "the page's facts are read after its completion";
    ASSERT_TRUE(WaitFor([&] { return Display("Down_active").isEmpty() && Display("Down_inactive") == "none"; }));

    // Only the game tab's process is killed; the own pages must stay loaded.
    Kill({tab->WebBrowser});
    ASSERT_TRUE(WaitFor([&] { return ShowsCrashNotice(tab); }));
    EXPECT_TRUE(WaitFor([&] { return Display("Down_active") == "none" && Display("Down_inactive").isEmpty(); }));
    // The stop button stays hidden, because nothing is loading after the crash.
    EXPECT_EQ(Display("Stop_active"), "none");
    ASSERT_TRUE(WaitFor([&] { return LoggedLines() == 1; }));
    EXPECT_TRUE(folder_.Read("Data/Log.dat").contains(site_.Url("/game.html").toUtf8()));
    EXPECT_TRUE(OwnPagesLoaded()) << "the program's own pages live in a process of their own";
    {
        // A crashed page has no document to collect, and no word is said.
        const QByteArray favorites = folder_.Read("Data/gamefavorites.xml");
        testing_support::DialogAnswerer answerer;
        Click("Collect");
        // The predicate is never true, so this waits a full 11 s for any late dialog to appear.
        WaitFor([] { return false; }, 11000);
        EXPECT_EQ(answerer.messages, QStringList{});
        EXPECT_EQ(folder_.Read("Data/gamefavorites.xml"), favorites);
    }

    // Refresh acts on the active tab, which here is the crashed game tab.
    Click("Refresh");
    EXPECT_TRUE(WaitFor([&] { return tab->DownloadReady && !tab->Busy && !ShowsCrashNotice(tab); }));
    EXPECT_TRUE(WaitFor([&] { return Display("Down_active").isEmpty(); }));
}

// A tab another page opened: its page comes back after a crash as any
// other tab's does.
struct OpenedTab {
    // Lets gtest print a case by its name.
    friend void PrintTo(const OpenedTab& c, std::ostream* out) { *out << c.name; }
    const char* name;
    bool fromLeftView; // a favourite clicked in the left view, or a link of the site
    const char* title;
};

class CrashedOpenedTab : public Crashes, public testing::WithParamInterface<OpenedTab> {};

TEST_P(CrashedOpenedTab, ReloadsItsPage)
{
    const OpenedTab& c = GetParam();
    // A favourite pointing at the site's game page gives the left view a .gamefavorites entry to
    // click.
    folder_.Write("Data/gamefavorites.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list><item><txt>收藏一</txt><url><![CDATA["
                                                + site_.Url("/game.html").toUtf8() + "]]></url></item></list>");
    Start();
    TEmbeddedWB* opener = form_->wb_left;
    QString selector = QStringLiteral(".gamefavorites");
    // For the site-link case, the home tab loads a page whose #open element opens a new tab.
    if (!c.fromLeftView) {
        ASSERT_TRUE(NavigateAndWait(Home(), site_.Url("/new_window.html")));
        opener = Home()->WebBrowser;
        selector = QStringLiteral("#open");
    }
    QVariantList box;
    // An empty list means the element is not there yet, so the test polls until it gets a centre.
    ASSERT_TRUE(WaitFor([&] {
        box = RunIn(opener, QStringLiteral("(function(){var e=document.querySelector('%1');if(!e)return [];"
                                           "var r=e.getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()")
                                .arg(selector))
                  .toList();
        return box.size() == 2;
    }));
    // The click goes to the view's focus proxy, the widget that takes its input, at the centre in
    // view pixels.
    QTest::mouseClick(opener->focusProxy(), Qt::LeftButton, {}, QPoint(int(box[0].toDouble()), int(box[1].toDouble())));
    ASSERT_TRUE(WaitFor([&] { return form_->pager_web->PageCount() == 2; }));
    TWebPageEx* tab = form_->pager_web->Page(1);
    // The new tab is at index 1; its title shows that the right page has loaded.
    ASSERT_TRUE(WaitFor([&] { return tab->WebBrowser->title() == QString::fromUtf8(c.title) && !tab->Busy; }));

    Kill({tab->WebBrowser});
    ASSERT_TRUE(WaitFor([&] { return ShowsCrashNotice(tab); }));
    // Refresh acts on the active page, so the crashed tab must be the active one.
    ASSERT_EQ(form_->pager_web->ActivePage(), tab);
    Click("Refresh");
    EXPECT_TRUE(WaitFor([&] { return !ShowsCrashNotice(tab) && !tab->Busy && tab->WebBrowser->title() == QString::fromUtf8(c.title); }))
        << tab->WebBrowser->title().toStdString();
}

// The third argument names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(Openers, CrashedOpenedTab,
                         testing::Values(OpenedTab{"left_view_favourite", true, "测试游戏页面"},
                                         OpenedTab{"site_link", false, "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTT"}),
                         [](const testing::TestParamInfo<OpenedTab>& info) { return info.param.name; });

} // namespace
