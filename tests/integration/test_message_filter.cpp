// The application's message filter with real input from xdotool: the boss
// key, no right-click menus, the strip at the left edge, and the left
// view's context menu.
#include "DialogAnswerer.h"
#include "FileDialogAnswerer.h"
#include "RunningMainWindow.h"
#include "app/TrayIcon.h"
#include "browser/OutsideLinks.h"
#include "library/GameLibrary.h"
#include "library/TGameList.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QPointer>
#include <QTabBar>
#include <QTimer>
#include <QProcess>
#include <QWebEnginePage>
#include <functional>

using testing_support::DialogAnswerer;
using testing_support::WaitFor;
using testing_support::VisibleMenu;
using testing_support::Xdotool;

namespace {

// The texts of a menu's shown items, in order.
QStringList MenuTexts(const QMenu* menu)
{
    // Hidden actions are skipped, so the list matches what the user sees; the expected lists hold
    // no empty text, so a separator in a menu would make the comparison fail.
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (action->isVisible())
            texts << action->text();
    return texts;
}

// Where the menu shows the item of this text.
QPoint MenuItem(QMenu* menu, const QString& text)
{
    // The centre is in the menu's own coordinates, ready for ClickAt on the menu; an absent item
    // records a non-fatal failure and gives a null point.
    for (QAction* action : menu->actions())
        if (action->isVisible() && action->text() == text)
            return menu->actionGeometry(action).center();
    ADD_FAILURE() << "no item " << text.toStdString();
    return {};
}

// Whether the X server shows the widget's window.
bool OnScreen(const QWidget* widget)
{
    // The X server's view is checked rather than Qt's visibility flag, so the boss-key tests see
    // what actually shows; a widget with no native window (id 0) counts as not shown without
    // running anything.
    const WId id = widget->internalWinId();
    if (!id)
        return false;
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)});
    // Waits at most 5 s; xwininfo reports IsViewable only when the window and all its ancestors
    // are mapped.
    xwininfo.waitForFinished(5000);
    return xwininfo.readAllStandardOutput().contains("Map State: IsViewable");
}

// The program's top-level windows that the X server shows.
QList<QWidget*> WindowsOnScreen()
{
    // Runs xwininfo once for each top-level widget, one process per window.
    QList<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (OnScreen(widget))
            shown << widget;
    return shown;
}

// The message box of this text that the program has open.
QMessageBox* OpenBox(const QString& text)
{
    // Matches by exact text among visible message boxes only; a hidden box with the same text
    // gives null.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible() && box->text() == text)
            return box;
    return nullptr;
}

// The left view's menu on an entry of the list kind.
QStringList EntryMenu(const char* kind)
{
    // The local list's menu holds the saved-data items and the add item, any other list only
    // delete and add; "删除" comes first in both, which ChooseFirst relies on.
    if (QByteArray(kind) == "gamelocal")
        return {"删除", "导出存档", "导入存档", "键位设置", "添加本地游戏"};
    return {"删除", "添加本地游戏"};
}

// Starts the full program with prepared lists and gives its window the X keyboard focus, so that
// the input xdotool sends lands in it.
class MessageFilter : public testing_support::RunningMainWindow {
protected:
    void SetUp() override
    {
        // Lists are written before Start so the left view draws them on its first load: one
        // favourite on the demo site, and two local entries, one naming a game file in Data/Flash
        // and one whose address leads out of Data/Flash to Data/victim.txt.
        folder_.Write("Data/gamefavorites.xml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list><item><txt>收藏一</txt><url><![CDATA[" +
                          site_.Url("/title30.html").toUtf8() + "]]></url></item></list>");
        folder_.Write("Data/gamelocal.xml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>"
                      "<item><txt>游戏一</txt><url><![CDATA[20260101000001.swf]]></url></item>"
                      "<item><txt>越界</txt><url><![CDATA[../victim.txt]]></url></item></list>");
        // The delete tests check only whether this file exists; tests that play the game first
        // copy a movie over it with MakeFirstGamePlay.
        folder_.Write("Data/Flash/20260101000001.swf", "swf");
        folder_.Write("Data/victim.txt", "must stay");
        Start();
        // --sync makes xdotool wait until the focus change has happened, so keys sent right after
        // reach this window.
        Xdotool({"windowfocus", "--sync", QString::number(form_->winId())});
    }

    // The first local game's file replaced by a movie of the demo site.
    void MakeFirstGamePlay(const char* movie)
    {
        // QFile::copy does not overwrite an existing file, so the old one is removed first;
        // callers wrap the call in ASSERT_NO_FATAL_FAILURE so that a failed copy stops the test.
        const QString file = folder_.Path("Data/Flash/20260101000001.swf");
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(QStringLiteral(DEMO_SITE_DIR "/swf/") + QLatin1String(movie), file));
    }
    // The test's left page in place of the shipped one.
    void ShipLeftFixturePage()
    {
        // Must run before MessageFilter::SetUp starts the program, so the program loads this page
        // in its left view, as LeftViewFixture and Bridge do.
        QFile page(QStringLiteral(TEST_PAGES_DIR "/left_fixture.html"));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        folder_.Write("Data/left.html", page.readAll());
    }
    // A real click at a point of a widget, in the widget's coordinates.
    void ClickAt(QWidget* widget, QPoint point, int button)
    {
        const QPoint global = widget->mapToGlobal(point);
        // In X's numbering, button 1 is the left button and 3 the right one.
        Xdotool({"mousemove", QString::number(global.x()), QString::number(global.y()), "click", QString::number(button)});
    }
    // The middle of the first left-view element matching selector.
    // A point of the left view with nothing on it: the margin beside its
    // lists, near its foot.
    QPoint BlankLeftPoint()
    {
        // Four pixels in and thirty above the bottom; the page is asked which element lies there
        // and it must be the one with id "wrap", so a change in the page's layout shows as a
        // failure here and not as a stray click on an entry.
        const QPoint blank(4, form_->wb_left->height() - 30);
        EXPECT_EQ(RunIn(form_->wb_left, QStringLiteral("document.elementFromPoint(%1, %2).id").arg(blank.x()).arg(blank.y()))
                      .toString()
                      .toStdString(),
                  "wrap");
        return blank;
    }
    QPoint LeftElement(const QString& selector)
    {
        // The selector goes into a single-quoted script string, so the selectors here use double
        // quotes. The element is scrolled into view before it is measured; a missing element gives
        // an empty array, turned into (-1, -1), which callers treat as not drawn.
        const QVariantList box = RunIn(form_->wb_left, QStringLiteral("(function(){var e=document.querySelector('%1');"
                                                                      "if(!e)return [];e.scrollIntoView({block:'nearest'});var r=e.getBoundingClientRect();"
                                                                      "return [r.left+r.width/2,r.top+r.height/2];})()")
                                                           .arg(selector))
                                     .toList();
        return box.size() == 2 ? QPoint(int(box[0].toDouble()), int(box[1].toDouble())) : QPoint(-1, -1);
    }
    // Right-clicks an entry of the left view once it is drawn; the menu it
    // offers, or null (with a failure) when none shows.
    QMenu* EntryMenuAt(const QString& selector)
    {
        // The point is measured again after the wait because scrolling the element into view may
        // have moved it.
        if (!WaitFor([&] { return LeftElement(selector).x() >= 0; })) {
            ADD_FAILURE() << "no entry " << selector.toStdString();
            return nullptr;
        }
        ClickAt(form_->wb_left, LeftElement(selector), 3);
        QMenu* menu = nullptr;
        // The lambda stores each lookup in menu, so on success menu holds the menu the wait found.
        if (!WaitFor([&] { return (menu = VisibleMenu()) != nullptr; }))
            ADD_FAILURE() << "no menu on " << selector.toStdString();
        return menu;
    }
    // Clicks a menu's first item, "删除" on an entry.
    void ChooseFirst(QMenu* menu) { ClickAt(menu, menu->actionGeometry(menu->actions()[0]).center(), 1); }
    // A point of the toolbar page with no button under it.
    QPoint EmptyToolbarPoint()
    {
        // Steps right from the middle in 4-pixel steps along the middle row until the element
        // there is the bar itself, the body or the root, that is, no button; gives -1 when none is
        // found, which the check below reports.
        const int x = RunInTop("(function(){for(var x=Math.floor(innerWidth/2);x<innerWidth;x+=4){"
                               "var e=document.elementFromPoint(x,innerHeight/2);"
                               "if(e&&(e.id==='bar'||e===document.body||e===document.documentElement))return x;}return -1;})()")
                          .toInt();
        EXPECT_GE(x, 0);
        return QPoint(x, form_->wb_top->height() / 2);
    }
};

// Covers the key orders that do and do not hide the window, plain keys reaching the page, and the
// page freezing while hidden and waking on the tray's return.
TEST_F(MessageFilter, CtrlBHidesTheWindowWhenBIsReleased)
{
    TWebPageEx* tab = Home();
    ASSERT_TRUE(NavigateAndWait(tab, site_.Url("/keys.html")));
    // A left click gives the tab's page the keyboard before any key is sent.
    ClickAt(tab->WebBrowser, QPoint(200, 200), 1);

    // B released after Ctrl: nothing.
    Xdotool({"keydown", "ctrl", "keydown", "b", "keyup", "ctrl", "keyup", "b"});
    // With Ctrl released before B the window must stay, so this wait is expected to run its full
    // second.
    EXPECT_FALSE(WaitFor([&] { return !form_->isVisible(); }, 1000));
    // Games get arrows and letters.
    Xdotool({"key", "Left", "z", "7"});
    // The page keeps a record of the keys it saw; arrows, letters and digits must arrive
    // unchanged.
    EXPECT_TRUE(WaitFor([&] { return RunIn(tab->WebBrowser, "keys.join(' ')").toString().contains("ArrowLeft z 7"); }))
        << RunIn(tab->WebBrowser, "keys.join(' ')").toString().toStdString();
    // Ctrl+Shift+B, with B released first, hides the window.
    Xdotool({"keydown", "ctrl", "keydown", "shift", "keydown", "b", "keyup", "b", "keyup", "shift", "keyup", "ctrl"});
    // B is released while Ctrl and Shift are still held, and the extra Shift does not stop the
    // boss key.
    EXPECT_TRUE(WaitFor([&] { return !form_->isVisible(); }));
    // The page that was shown sleeps while the window is away, and wakes
    // when the tray brings the window back.
    QWebEnginePage* page = tab->WebBrowser->page();
    EXPECT_TRUE(WaitFor([&] { return page->lifecycleState() == QWebEnginePage::LifecycleState::Frozen; }, 1000));
    // The tray's toggle shows the window again; the focus is then given back explicitly so that x
    // reaches the page.
    form_->Tray->ToggleWindow();
    EXPECT_TRUE(WaitFor([&] { return page->lifecycleState() == QWebEnginePage::LifecycleState::Active; }, 1000));
    Xdotool({"windowfocus", "--sync", QString::number(form_->winId())});
    Xdotool({"key", "x"});
    EXPECT_TRUE(WaitFor([&] { return RunIn(tab->WebBrowser, "keys.join(' ')").toString().endsWith(" x"); }))
        << RunIn(tab->WebBrowser, "keys.join(' ')").toString().toStdString();
}

// Message boxes that were open before the boss key, and those opened while the window is hidden,
// go away with the window and come back with it, each still waiting for its answer.
TEST_F(MessageFilter, CtrlBTakesTheProgramsBoxesAlongAndTheWindowBringsThemBack)
{
    TWebPageEx* tab = Home();
    ASSERT_TRUE(NavigateAndWait(tab, site_.Url("/game.html")));
    // Collecting the game opens a confirmation box; the test waits until the X server maps it.
    form_->Library->Collect();
    QPointer<QMessageBox> told;
    ASSERT_TRUE(WaitFor([&] { return (told = OpenBox("该游戏收藏成功！")) && OnScreen(told); }));
    const QUrl program(QStringLiteral("tencent://message/?uin=1"));
    // Asking to open an outside program's address opens a question box as a child of the view; the
    // last such child found is kept.
    outside_links::AskToOpen(tab->WebBrowser, program);
    QPointer<QMessageBox> asked;
    for (auto* box : tab->WebBrowser->findChildren<QMessageBox*>())
        asked = box;
    ASSERT_TRUE(asked);
    ASSERT_TRUE(WaitFor([&] { return OnScreen(asked); }));

    // The keys go to the question, as the window manager would see to.
    Xdotool({"windowfocus", "--sync", QString::number(asked->winId())});
    // The boss key is pressed while the question box has the keyboard, so the filter must act even
    // when the main window lacks focus.
    Xdotool({"keydown", "ctrl", "key", "b", "keyup", "ctrl"});
    ASSERT_TRUE(WaitFor([&] { return !form_->isVisible(); }));
    // Every top-level window of the program, boxes included, must be unmapped.
    EXPECT_TRUE(WaitFor([&] { return WindowsOnScreen().isEmpty(); })) << WindowsOnScreen().size();

    // What opens while the window is hidden waits for it.
    form_->Library->Collect();
    QPointer<QMessageBox> toldLater;
    ASSERT_TRUE(WaitFor([&] { return (toldLater = OpenBox("该游戏已经收藏！")) != nullptr; }));
    form_->Library->ChooseLocalGames();
    QPointer<QFileDialog> choosing;
    ASSERT_TRUE(WaitFor([&] { return (choosing = form_->findChild<QFileDialog*>()) != nullptr; }));
    // Half a second lets any window that would map do so before the test checks that none shows.
    QTest::qWait(500);
    EXPECT_TRUE(WindowsOnScreen().isEmpty()) << WindowsOnScreen().size();

    // Back with the window: each as it was, to be answered.
    form_->Tray->ToggleWindow();
    // QPointer turns null if a window was deleted, which prints as "gone"; each must map again.
    for (QWidget* window : std::initializer_list<QWidget*>{form_.get(), told, asked, toldLater, choosing})
        EXPECT_TRUE(window && WaitFor([&] { return OnScreen(window); })) << (window ? window->metaObject()->className() : "gone");
    ASSERT_TRUE(told && asked && toldLater && choosing);
    // The question names the address exactly as it was given.
    EXPECT_EQ(asked->text(), QStringLiteral("网页要用电脑上的其他程序打开这个地址：\n\n%1\n\n要打开吗？").arg(program.toString()));
    EXPECT_EQ(told->button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    // Each one is answered, and at the end only the main window may show; a window deleted on its
    // answer counts as closed.
    choosing->reject();
    asked->button(QMessageBox::No)->click();
    told->button(QMessageBox::Ok)->click();
    toldLater->button(QMessageBox::Ok)->click();
    for (QWidget* window : std::initializer_list<QWidget*>{told, asked, toldLater, choosing})
        EXPECT_TRUE(!window || !window->isVisible()) << window->metaObject()->className();
    EXPECT_TRUE(WaitFor([&] { return WindowsOnScreen() == QList<QWidget*>{form_.get()}; })) << WindowsOnScreen().size();
}

TEST_F(MessageFilter, RightClicksShowNoMenuOutsideTheLeftView)
{
    TWebPageEx* tab = Home();
    ASSERT_TRUE(NavigateAndWait(tab, site_.Url("/keys.html")));
    // Right button on a tab's page, the toolbar and the status bar; a menu from any of them would
    // show within the 1.5 s wait below.
    ClickAt(tab->WebBrowser, QPoint(200, 200), 3);
    ClickAt(form_->wb_top, QPoint(300, 18), 3);
    ClickAt(form_->pnl_bottom, QPoint(400, 10), 3);
    EXPECT_FALSE(WaitFor([&] { return VisibleMenu() != nullptr; }, 1500));
    EXPECT_EQ(RunIn(tab->WebBrowser, "menus").toInt(), 0) << "the page saw no context menu";

    // An empty area of the left view: nothing either.
    ClickAt(form_->wb_left, BlankLeftPoint(), 3);
    EXPECT_FALSE(WaitFor([&] { return VisibleMenu() != nullptr; }, 1000));
}

// A case of LeftViewDelete; name becomes the test's name and is all that PrintTo shows.
struct DeleteCase {
    friend void PrintTo(const DeleteCase& c, std::ostream* out) { *out << c.name; }
    const char* name;
    const char* selector;
    const char* kind;
    const char* entry;
    const char* survivingFile; // a file that must still exist, relative to Data
    const char* deletedFile;   // a file that must be gone, or null
};

class LeftViewDelete : public MessageFilter, public testing::WithParamInterface<DeleteCase> {};

// Right-clicks the entry, checks its menu, deletes it, then checks the saved list and the files in
// Data.
TEST_P(LeftViewDelete, RemovesTheEntryAndOnlyItsOwnFile)
{
    const DeleteCase& c = GetParam();
    QMenu* menu = EntryMenuAt(c.selector);
    ASSERT_NE(menu, nullptr);
    // ASSERT, so a wrong menu never has its first item clicked.
    ASSERT_EQ(MenuTexts(menu), EntryMenu(c.kind)) << "saved data is a local game's own";
    ChooseFirst(menu);
    // The entry's element vanishing shows the left view redrew from the changed list.
    ASSERT_TRUE(WaitFor([&] { return LeftElement(c.selector).x() < 0; })) << "the left view redraws without the entry";
    EXPECT_TRUE(QFileInfo::exists(folder_.Path(QStringLiteral("Data/") + c.survivingFile)));
    if (c.deletedFile) {
        EXPECT_FALSE(QFileInfo::exists(folder_.Path(QStringLiteral("Data/") + c.deletedFile)));
    }
    // The list is read from disk, so the check is on what was saved and not on the page.
    TGameList list(ListFile(c.kind));
    EXPECT_EQ(list.FindValue(TGameList::Name, QString::fromUtf8(c.entry)), std::nullopt);
    // The local list started with two entries and keeps one; the favourites started with one and
    // keep none.
    EXPECT_EQ(list.Count(), QByteArray(c.kind) == "gamelocal" ? 1 : 0);
}

// The first case removes an entry with its game file; the second an entry whose address points out
// of Data/Flash, and Data/victim.txt must stay; the third a favourite, which removes no file at
// all.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeftViewDelete,
    testing::Values(
        DeleteCase{"local_entry_and_its_file", ".gamelocal[data-name=\"游戏一\"]", "gamelocal", "游戏一", "victim.txt",
                   "Flash/20260101000001.swf"},
        DeleteCase{"entry_pointing_outside_the_game_folder", ".gamelocal[data-name=\"越界\"]", "gamelocal", "越界", "victim.txt",
                   nullptr},
        DeleteCase{"favourite_deletes_no_file", ".gamefavorites", "gamefavorites", "收藏一", "Flash/20260101000001.swf",
                   nullptr}),
    [](const testing::TestParamInfo<DeleteCase>& info) { return info.param.name; });

// With the left view hidden, the pointer at x 0 to 4 of the window shows the strip, and at x 5
// hides it again.
TEST_F(MessageFilter, StripShowsAtTheLeftEdgeWhileTheBarIsHidden)
{
    form_->ToggleLeftView();
    ASSERT_TRUE(form_->pnl_toggle->isHidden());
    // Each move starts 40 pixels to the right and then comes to the point, so the window sees the
    // pointer move there rather than appear there.
    auto moveTo = [&](int x) {
        const QPoint global = form_->mapToGlobal(QPoint(x, 300));
        Xdotool({"mousemove", QString::number(global.x() + 40), QString::number(global.y()), "mousemove",
                 QString::number(global.x()), QString::number(global.y())});
    };
    // x = 4 is the last column that shows the strip, x = 5 the first that does not, and x = 0
    // shows it again after it was hidden.
    moveTo(4);
    EXPECT_TRUE(WaitFor([&] { return !form_->pnl_toggle->isHidden(); }));
    moveTo(5);
    EXPECT_TRUE(WaitFor([&] { return form_->pnl_toggle->isHidden(); }));
    moveTo(0);
    EXPECT_TRUE(WaitFor([&] { return !form_->pnl_toggle->isHidden(); }));
}

// Counts the left page's own mouse releases and clicks.
const char kCountReleases[] = "window.__ups = 0; window.__clicks = 0;"
                              "document.addEventListener('mouseup', function () { window.__ups++; });"
                              "document.addEventListener('click', function () { window.__clicks++; });";

// A left click on a local entry plays it through the program while the left page's handlers see
// nothing; a favourite's click is left to the page.
TEST_F(MessageFilter, LeftClickOnALocalEntryPlaysItAndTheLeftPageNeverSeesIt)
{
    // tiny.swf is copied over the local game's file so the player has a movie to load.
    ASSERT_NO_FATAL_FAILURE(MakeFirstGamePlay("tiny.swf"));
    ASSERT_TRUE(WaitFor([&] { return LeftElement(".gamelocal").x() >= 0; }));
    // The counters are installed once the entries are drawn, so they start at 0 on the page as
    // shown.
    RunIn(form_->wb_left, kCountReleases);

    ClickAt(form_->wb_left, LeftElement(".gamelocal[data-name=\"游戏一\"]"), 1);
    ASSERT_TRUE(WaitFor([&] { return form_->pager_web->PageCount() == 2; }));
    TWebPageEx* tab = form_->pager_web->Page(1);
    EXPECT_EQ(form_->pager_web->ActivePage(), tab);
    EXPECT_TRUE(tab->ShowClose());
    EXPECT_EQ(tab->Caption().toStdString(), "游戏一");
    EXPECT_EQ(tab->GameName.toStdString(), "游戏一");
    // The game is requested through the program's orvanzev scheme: the player page /swf.htm with
    // the file name as the whole query.
    const QUrl played = tab->WebBrowser->page()->requestedUrl();
    EXPECT_EQ(played.scheme().toStdString(), "orvanzev");
    EXPECT_EQ(played.path().toStdString(), "/swf.htm");
    EXPECT_EQ(played.query().toStdString(), "20260101000001.swf");
    // The game plays from disk.
    EXPECT_TRUE(WaitFor([&] { return RunIn(tab->WebBrowser, "typeof movie !== 'undefined' && movie.PercentLoaded()").toInt() == 100; }));
    // The tab's title is the game's name, not the player page's.
    EXPECT_EQ(tab->WebBrowser->title().toStdString(), "游戏一");
    // Both the release and the click on the local entry were kept from the page.
    EXPECT_EQ(RunIn(form_->wb_left, "window.__ups + ',' + window.__clicks").toString().toStdString(), "0,0");

    // A favourites entry is the page's own: its new-window link becomes a tab.
    ClickAt(form_->wb_left, LeftElement(".gamefavorites"), 1);
    // A favourite's click reaches the page as one release and one click, and the page's own
    // new-window link opens the third tab.
    ASSERT_TRUE(WaitFor([&] { return form_->pager_web->PageCount() == 3; }));
    EXPECT_TRUE(WaitFor([&] { return form_->pager_web->Page(2)->WebBrowser->page()->requestedUrl().toString().endsWith("/title30.html"); }));
    EXPECT_EQ(RunIn(form_->wb_left, "window.__ups + ',' + window.__clicks").toString().toStdString(), "1,1");
}

// A double click on an entry opens it once, whichever way it opens; the
// next click, after the double click's time, opens it again.
struct DoubleClickCase {
    friend void PrintTo(const DoubleClickCase& c, std::ostream* out) { *out << c.name; }
    const char* name;
    const char* selector;
};

class LeftViewDoubleClick : public MessageFilter, public testing::WithParamInterface<DoubleClickCase> {};

// Two clicks 80 ms apart at an entry's centre must open one tab, however that entry opens; a later
// single click opens the next.
TEST_P(LeftViewDoubleClick, OpensTheEntryOnce)
{
    ASSERT_NO_FATAL_FAILURE(MakeFirstGamePlay("tiny.swf"));
    const QString selector = QString::fromUtf8(GetParam().selector);
    ASSERT_TRUE(WaitFor([&] { return LeftElement(selector).x() >= 0; }));
    const QPoint global = form_->wb_left->mapToGlobal(LeftElement(selector));
    // xdotool's --repeat 2 --delay 80 gives two clicks of button 1, the last argument, at the
    // point.
    Xdotool({"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "--repeat", "2", "--delay",
             "80", "1"});
    ASSERT_TRUE(WaitFor([&] { return form_->pager_web->PageCount() >= 2; }));
    // A second tab from the double click would show within 1.5 s.
    EXPECT_FALSE(WaitFor([&] { return form_->pager_web->PageCount() > 2; }, 1500)) << "opened twice";

    // A new tab may take the keyboard, so the window is focused again; the click without a move
    // lands where the pointer already is, on the same entry.
    Xdotool({"windowfocus", "--sync", QString::number(form_->winId())});
    Xdotool({"click", "1"});
    EXPECT_TRUE(WaitFor([&] { return form_->pager_web->PageCount() == 3; }));
}

// A link of the left page itself, a favourite, and a local game.
INSTANTIATE_TEST_SUITE_P(Entries, LeftViewDoubleClick,
                         testing::Values(DoubleClickCase{"site_link", ".item.game"},
                                         DoubleClickCase{"favourite", ".gamefavorites"},
                                         DoubleClickCase{"local_game", ".gamelocal[data-name=\"游戏一\"]"}),
                         [](const testing::TestParamInfo<DoubleClickCase>& info) { return info.param.name; });

// Enter on the entry that has the focus opens it once: a local game through
// the program, a favourite through its link.
TEST_F(MessageFilter, EnterOnAFocusedEntryOpensIt)
{
    // Each case focuses an entry by script and presses Return; exactly one new tab must open,
    // whose address ends as given.
    ASSERT_NO_FATAL_FAILURE(MakeFirstGamePlay("tiny.swf"));
    const struct {
        const char* selector;
        const char* opened; // the end of the address the new tab asks for
    } cases[] = {{".gamelocal[data-name=\"游戏一\"]", "/swf.htm?20260101000001.swf"}, {".gamefavorites", "/title30.html"}};
    // Tabs open so far: the home page, then one more per case.
    int tabs = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        ASSERT_TRUE(WaitFor([&] { return LeftElement(c.selector).x() >= 0; }));
        // The view's focus proxy takes the keyboard first so Return reaches the page; the script
        // then moves the page's focus to the entry itself.
        form_->wb_left->focusProxy()->setFocus();
        RunIn(form_->wb_left, QStringLiteral("document.querySelector('%1').focus()").arg(c.selector));
        Xdotool({"key", "Return"});
        ASSERT_TRUE(WaitFor([&] { return form_->pager_web->PageCount() > tabs; }));
        // No second tab may follow within a second of the first.
        EXPECT_FALSE(WaitFor([&] { return form_->pager_web->PageCount() > tabs + 1; }, 1000)) << "opened twice";
        ++tabs;
        TWebPageEx* opened = form_->pager_web->ActivePage();
        ASSERT_TRUE(WaitFor([&] { return !opened->WebBrowser->page()->requestedUrl().isEmpty(); }));
        // The fragment is dropped before comparing the end of the address.
        const QString address = opened->WebBrowser->page()->requestedUrl().adjusted(QUrl::RemoveFragment).toString();
        EXPECT_TRUE(address.endsWith(c.opened)) << address.toStdString();
    }
    // The first case opened tab 1, the local game.
    EXPECT_EQ(form_->pager_web->Page(1)->GameName.toStdString(), "游戏一");
}

// The tab that becomes active takes the keyboard from the left view, be it
// a new one opened from the list or one the user picks.
TEST_F(MessageFilter, TheActiveTabTakesTheKeyboardFromTheLeftView)
{
    // The favourite now points at the key page, and the list is drawn again from the file.
    folder_.Write("Data/gamefavorites.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list><item><txt>按键</txt><url><![CDATA[" +
                                                site_.Url("/keys.html").toUtf8() + "]]></url></item></list>");
    form_->Library->RefreshLeftView(platform::ListKind::Favorites);
    TWebPageEx* home = Home();
    // The home tab shows the key page too, so each tab's key record shows where a key went.
    ASSERT_TRUE(NavigateAndWait(home, site_.Url("/keys.html")));
    // Measured before any tab opens.
    const QPoint blank = BlankLeftPoint();
    ASSERT_TRUE(WaitFor([&] { return LeftElement(".gamefavorites").x() >= 0; }));

    // A click on the blank point gives the left view the keyboard before the entry is clicked.
    ClickAt(form_->wb_left, blank, 1);
    ClickAt(form_->wb_left, LeftElement(".gamefavorites"), 1);
    ASSERT_TRUE(WaitFor([&] { return form_->pager_web->PageCount() == 2; }));
    TWebPageEx* opened = form_->pager_web->Page(1);
    // typeof keys becomes "object" once the page's script has set up its key record.
    ASSERT_TRUE(WaitFor([&] { return opened->WebBrowser->ReadyState() == 4 && RunIn(opened->WebBrowser, "typeof keys").toString() == "object"; }));
    // The right arrow must go to the new tab and not stay in the left view.
    Xdotool({"key", "Right"});
    EXPECT_TRUE(WaitFor([&] { return RunIn(opened->WebBrowser, "keys.join()").toString() == "ArrowRight"; }));

    // The left view takes the keyboard again before the home tab is picked on the tab bar.
    ClickAt(form_->wb_left, blank, 1);
    const QRect first = form_->pager_web->tabBar()->tabRect(0);
    ClickAt(form_->pager_web->tabBar(), first.center(), 1);
    ASSERT_TRUE(WaitFor([&] { return form_->pager_web->ActivePage() == home; }));
    Xdotool({"key", "Left"});
    EXPECT_TRUE(WaitFor([&] { return RunIn(home->WebBrowser, "keys.join()").toString() == "ArrowLeft"; }));
    // The tab that is no longer active got nothing more.
    EXPECT_EQ(RunIn(opened->WebBrowser, "keys.join()").toString().toStdString(), "ArrowRight");
}

// A local game picked from the list has the keys at once, without a click
// on it first.
TEST_F(MessageFilter, ALocalGamePickedFromTheListTakesTheKeysAtOnce)
{
    // keys.swf sets the page title to "key:" followed by the code of the key it got.
    ASSERT_NO_FATAL_FAILURE(MakeFirstGamePlay("keys.swf"));
    ASSERT_TRUE(WaitFor([&] { return LeftElement(".gamelocal").x() >= 0; }));
    ClickAt(form_->wb_left, LeftElement(".gamelocal[data-name=\"游戏一\"]"), 1);
    ASSERT_TRUE(WaitFor([&] { return form_->pager_web->PageCount() == 2; }));
    TEmbeddedWB* game = form_->pager_web->Page(1)->WebBrowser;
    ASSERT_TRUE(WaitFor([&] { return RunIn(game, "typeof movie !== 'undefined' && movie.PercentLoaded()").toInt() == 100; }));
    // Pressed until the game tells it got the key, or for ten seconds.
    EXPECT_TRUE(WaitFor([&] {
        Xdotool({"key", "Up"});
        return WaitFor([&] { return game->title() == QLatin1String("key:38"); }, 500);
    }, 10000)) << game->title().toStdString();
}

// Every entry of a list as "name|address", in order.
QStringList Entries(const QString& file)
{
    // A missing name or address shows as empty, so an entry with neither is "|".
    TGameList list(file);
    QStringList entries;
    for (int i = 0; i < list.Count(); ++i)
        entries << list.Value(i, TGameList::Name).value_or("") + "|" + list.Value(i, TGameList::Address).value_or("");
    return entries;
}

// Deletes through the right-click menu, with a hook that runs while the menu is open, before its
// first item is chosen.
class LeftViewDeleteRightClicked : public MessageFilter {
protected:
    void DeleteAt(const QString& selector)
    {
        QMenu* menu = EntryMenuAt(selector);
        ASSERT_NE(menu, nullptr);
        BeforeDelete();
        ChooseFirst(menu);
        // Waits until the menu is gone so the test's next checks do not race it.
        ASSERT_TRUE(WaitFor([&] { return VisibleMenu() == nullptr; }));
    }
    virtual void BeforeDelete() {}
    // Clears the immutable flag a test may have set on the list so the program folder can be
    // removed; errors, as when it was never set, are discarded.
    void TearDown() override
    {
        std::system(("chattr -i '" + folder_.Path("Data/gamelocal.xml").toStdString() + "' 2>/dev/null").c_str());
        MessageFilter::TearDown();
    }
};

// A list file the system refuses to change makes the delete fail with a message, and the game file
// and the list stay as they were.
TEST_F(LeftViewDeleteRightClicked, AFailedSaveKeepsTheGameFileAndSaysSo)
{
    const QStringList before = Entries(ListFile("gamelocal"));
    // chattr +i makes the file immutable; the assertion needs the command to succeed, which takes
    // the right privileges and file system.
    ASSERT_EQ(std::system(("chattr +i '" + folder_.Path("Data/gamelocal.xml").toStdString() + "'").c_str()), 0);
    // The answerer exists before the delete so it catches and answers the message box.
    DialogAnswerer answerer;
    DeleteAt(".gamelocal:nth-child(1)");
    ASSERT_TRUE(WaitFor([&] { return !answerer.messages.isEmpty(); }));
    EXPECT_EQ(answerer.messages.join('\n').toStdString(), "删除失败：无法保存游戏列表。");
    EXPECT_TRUE(QFileInfo::exists(folder_.Path("Data/Flash/20260101000001.swf")));
    EXPECT_EQ(Entries(ListFile("gamelocal")), before);
}

class LeftViewListChangedMeanwhile : public LeftViewDeleteRightClicked {
protected:
    // Another game of the same name takes the entry's place while the menu is up.
    void BeforeDelete() override
    {
        // The list is replaced while the menu is up, by a different entry of the same name.
        folder_.Write("Data/gamelocal.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>"
                                            "<item><txt>游戏一</txt><url><![CDATA[other.swf]]></url></item></list>");
        folder_.Write("Data/Flash/other.swf", "other");
    }
};

// Deleting the entry that was shown must not delete its namesake: the view redraws from the
// current list, other.swf stays and the list is unchanged, so the match is not by name alone.
TEST_F(LeftViewListChangedMeanwhile, NeverDeletesAnEntryItWasNotShown)
{
    DeleteAt(".gamelocal:nth-child(1)");
    EXPECT_TRUE(WaitFor([&] { return RunIn(form_->wb_left, "document.querySelectorAll('.gamelocal').length").toInt() == 1; }))
        << "the left view shows the list as it is now";
    EXPECT_TRUE(QFileInfo::exists(folder_.Path("Data/Flash/other.swf")));
    EXPECT_EQ(Entries(ListFile("gamelocal")), QStringList{"游戏一|other.swf"});
}

// Lists whose names the page renders differently from how they are stored.
class LeftViewStoredNames : public MessageFilter {
protected:
    // Names that differ from their rendering: leading, trailing and doubled spaces, a line break,
    // an entry addressed at the player page swf.htm, and two favourites of one name.
    void SetUp() override
    {
        MessageFilter::SetUp();
        // Written after the program started, so both lists are drawn again below; the wait ends
        // when 3 local and 2 favourite entries are shown.
        folder_.Write("Data/gamelocal.xml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>"
                      "<item><txt> 双  空格 </txt><url><![CDATA[spaced.swf]]></url></item>"
                      "<item><txt>换\n行</txt><url><![CDATA[broken.swf]]></url></item>"
                      "<item><txt>播放页</txt><url><![CDATA[swf.htm]]></url></item></list>");
        folder_.Write("Data/gamefavorites.xml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>"
                      "<item><txt>同名</txt><url><![CDATA[" + site_.Url("/title30.html").toUtf8() + "]]></url></item>"
                      "<item><txt>同名</txt><url><![CDATA[" + site_.Url("/title31.html").toUtf8() + "]]></url></item></list>");
        // Game files for the first two entries; swf.htm is already in Data/Flash.
        for (const char* file : {"Data/Flash/spaced.swf", "Data/Flash/broken.swf"})
            folder_.Write(file, "swf");
        form_->Library->RefreshLeftView(platform::ListKind::Local);
        form_->Library->RefreshLeftView(platform::ListKind::Favorites);
        ASSERT_TRUE(WaitFor([&] {
            return RunIn(form_->wb_left, "document.querySelectorAll('.gamelocal').length + ','"
                                         "+ document.querySelectorAll('.gamefavorites').length").toString() == "3,2";
        }));
    }
};

struct StoredNameCase {
    friend void PrintTo(const StoredNameCase& c, std::ostream* out) { *out << c.name; }
    const char* name;
    const char* selector;
    const char* kind;
    // SITE stands for the demo site's root address and is replaced at run time.
    QStringList remaining;     // the list afterwards, as "name|address"
    const char* deletedFile;   // gone afterwards, relative to Data, or null
    const char* survivingFile; // still there, relative to Data
};

class LeftViewDeleteStoredName : public LeftViewStoredNames, public testing::WithParamInterface<StoredNameCase> {};

TEST_P(LeftViewDeleteStoredName, DeletesTheEntryThatWasClicked)
{
    const StoredNameCase& c = GetParam();
    QMenu* menu = EntryMenuAt(c.selector);
    ASSERT_NE(menu, nullptr);
    ChooseFirst(menu);
    // SITE in each expected entry becomes site_.Url("/").
    QStringList remaining = c.remaining;
    for (QString& entry : remaining)
        entry.replace("SITE", site_.Url("/"));
    // Compared with the list on disk, which must match exactly, spaces and line breaks included.
    EXPECT_TRUE(WaitFor([&] { return Entries(ListFile(c.kind)) == remaining; }))
        << Entries(ListFile(c.kind)).join(" / ").toStdString();
    if (c.deletedFile) {
        EXPECT_TRUE(WaitFor([&] { return !QFileInfo::exists(folder_.Path(QStringLiteral("Data/") + c.deletedFile)); }));
    }
    // The surviving file shows only the clicked entry's own file went; for the player-page entry
    // it is swf.htm itself.
    EXPECT_TRUE(QFileInfo::exists(folder_.Path(QStringLiteral("Data/") + c.survivingFile)));
}

// Each local case deletes one of the three by position; the last deletes the second favourite of
// one name and must keep the first, title30.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeftViewDeleteStoredName,
    testing::Values(
        StoredNameCase{"leading_trailing_and_double_spaces", ".gamelocal:nth-child(1)", "gamelocal",
                       {"换\n行|broken.swf", "播放页|swf.htm"}, "Flash/spaced.swf", "Flash/broken.swf"},
        StoredNameCase{"line_break", ".gamelocal:nth-child(2)", "gamelocal", {" 双  空格 |spaced.swf", "播放页|swf.htm"},
                       "Flash/broken.swf", "Flash/spaced.swf"},
        StoredNameCase{"entry_naming_the_player_page", ".gamelocal:nth-child(3)", "gamelocal",
                       {" 双  空格 |spaced.swf", "换\n行|broken.swf"}, nullptr, "Flash/swf.htm"},
        StoredNameCase{"second_of_two_favourites_of_one_name", ".gamefavorites:nth-child(2)", "gamefavorites",
                       {"同名|SITEtitle30.html"}, nullptr, "Flash/spaced.swf"}),
    [](const testing::TestParamInfo<StoredNameCase>& info) { return info.param.name; });

// The name is kept exactly as stored, spaces and all, while the query names its file.
TEST_F(LeftViewStoredNames, PlaysAGameWhoseNameHasSpaces)
{
    ClickAt(form_->wb_left, LeftElement(".gamelocal:nth-child(1)"), 1);
    ASSERT_TRUE(WaitFor([&] { return form_->pager_web->PageCount() == 2; }));
    TWebPageEx* tab = form_->pager_web->Page(1);
    EXPECT_EQ(tab->WebBrowser->page()->requestedUrl().query().toStdString(), "spaced.swf");
    EXPECT_EQ(tab->GameName.toStdString(), " 双  空格 ");
}

// Lists the left page has to read beyond plain UTF-8 XML.
struct ListFileCase {
    friend void PrintTo(const ListFileCase& c, std::ostream* out) { *out << c.name; }
    const char* name;
    // Written to the favourites file unchanged.
    QByteArray bytes;
    QStringList shown; // the entries' visible texts
    // When true, the test then deletes every entry, from the last.
    bool deleteAll;    // whether the test deletes them all too
};

class LeftViewListFiles : public MessageFilter, public testing::WithParamInterface<ListFileCase> {};

// Writes the favourites file, draws it again, and compares the entries' texts joined by "/".
TEST_P(LeftViewListFiles, ShowEveryEntry)
{
    const ListFileCase& c = GetParam();
    folder_.Write("Data/gamefavorites.xml", c.bytes);
    form_->Library->RefreshLeftView(platform::ListKind::Favorites);
    const QString shown = QStringLiteral("Array.from(document.querySelectorAll('.gamefavorites'))"
                                         ".map(function(e){return e.textContent;}).join('/')");
    ASSERT_TRUE(WaitFor([&] { return RunIn(form_->wb_left, shown).toString() == c.shown.join('/'); }))
        << RunIn(form_->wb_left, shown).toString().toStdString();

    // Deleting every entry from the last to the first empties the list.
    for (qsizetype left = c.deleteAll ? c.shown.size() : 0; left > 0; --left) {
        // Deleting from the last entry keeps each selector naming an entry still present; after
        // each delete the saved list is one shorter and the element gone. Without deleteAll the
        // loop runs zero times.
        const QString selector = QStringLiteral(".gamefavorites:nth-child(%1)").arg(left);
        QMenu* menu = EntryMenuAt(selector);
        ASSERT_NE(menu, nullptr);
        ChooseFirst(menu);
        ASSERT_TRUE(WaitFor([&] { return TGameList(ListFile("gamefavorites")).Count() == left - 1; })) << left;
        ASSERT_TRUE(WaitFor([&] { return LeftElement(selector).x() < 0; }));
    }
}

// The first case holds a character reference to U+0001, which XML 1.0 does not allow, between two
// plain entries, and all three must still show; the second declares GB2312 and must show the given
// text.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeftViewListFiles,
    testing::Values(
        ListFileCase{"reference_to_a_control_character",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>"
                     "<item><txt>好一</txt><url><![CDATA[http://127.0.0.1:1/a.html]]></url></item>"
                     "<item><txt>坏&#01;名</txt><url><![CDATA[http://127.0.0.1:1/b.html]]></url></item>"
                     "<item><txt>好二</txt><url><![CDATA[http://127.0.0.1:1/c.html]]></url></item></list>",
                     {"好一", "坏\x01名", "好二"}, true},
        ListFileCase{"declared_gb2312",
                     "<?xml version=\"1.0\" encoding=\"GB2312\"?><list><item><txt>\xcc\xb0\xb3\xd4\xc9\xdf</txt>"
                     "<url><![CDATA[http://127.0.0.1:1/a.html]]></url></item></list>",
                     {"贪吃蛇"}, false}),
    [](const testing::TestParamInfo<ListFileCase>& info) { return info.param.name; });

// Starts the program on the test's own left page, with two local entries of one name and counters
// installed on the page.
class LeftViewFixture : public MessageFilter {
protected:
    void SetUp() override
    {
        // Before MessageFilter::SetUp, so the program loads the test's page.
        ShipLeftFixturePage();
        MessageFilter::SetUp();
        // Written after start; the wait for #plain below makes sure the page has drawn before the
        // counters go in.
        folder_.Write("Data/gamelocal.xml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>"
                      "<item><txt>同名游戏</txt><url><![CDATA[first.swf]]></url></item>"
                      "<item><txt>同名游戏</txt><url><![CDATA[second.swf]]></url></item></list>");
        ASSERT_TRUE(WaitFor([&] { return LeftElement("#plain").x() >= 0; }));
        RunIn(form_->wb_left, kCountReleases);
    }
};

// Neither #two-classes nor #nested counts as an entry: both releases reach the page and no tab
// opens.
TEST_F(LeftViewFixture, OnlyAnElementOfClassGamelocalItselfIsAnEntry)
{
    ClickAt(form_->wb_left, LeftElement("#two-classes"), 1);
    ClickAt(form_->wb_left, LeftElement("#nested"), 1);
    EXPECT_TRUE(WaitFor([&] { return RunIn(form_->wb_left, "window.__ups").toInt() == 2; }));
    EXPECT_EQ(form_->pager_web->PageCount(), 1);

    // Two entries with one name: the first in the list plays.
    ClickAt(form_->wb_left, LeftElement("#plain"), 1);
    // #plain plays the first entry of that name, first.swf, and its release is kept from the page,
    // so the count stays at 2.
    ASSERT_TRUE(WaitFor([&] { return form_->pager_web->PageCount() == 2; }));
    EXPECT_EQ(form_->pager_web->Page(1)->WebBrowser->page()->requestedUrl().query().toStdString(), "first.swf");
    EXPECT_EQ(RunIn(form_->wb_left, "window.__ups").toInt(), 2);

    // Deleting acts on the first of them too.
    QMenu* menu = EntryMenuAt("#plain");
    // Delete also takes the first of the two, so second.swf is what remains.
    ASSERT_NE(menu, nullptr);
    ChooseFirst(menu);
    ASSERT_TRUE(WaitFor([&] { return TGameList(ListFile("gamelocal")).Count() == 1; }));
    EXPECT_EQ(TGameList(ListFile("gamelocal")).Text(0, TGameList::Address).toStdString(), "second.swf");
}

} // namespace

namespace {

// Keys the program keeps back cause no navigation and no new tab, while F5 still reloads.
TEST_F(MessageFilter, KeptBackKeysNeverNavigateAndReloadWorks)
{
    TWebPageEx* tab = Home();
    ASSERT_TRUE(NavigateAndWait(tab, site_.Url("/keys.html")));
    // Two pages, so the tab has history that Alt+Left or BackSpace could go back through.
    ASSERT_TRUE(NavigateAndWait(tab, site_.Url("/counter.html")));
    ClickAt(tab->WebBrowser, QPoint(200, 200), 1);
    Xdotool({"key", "alt+Left", "BackSpace", "ctrl+r", "ctrl+f", "ctrl+p", "ctrl+n"});
    // The tab must stay on counter.html with no tab opening for 1.5 s.
    EXPECT_FALSE(WaitFor([&] { return !tab->WebBrowser->LocationURL().endsWith("/counter.html") || form_->pager_web->PageCount() != 1; }, 1500));
    const QString before = tab->WebBrowser->title();
    // counter.html's title changes when it loads again, so an unchanged title shows Ctrl+R did not
    // reload it.
    EXPECT_FALSE(WaitFor([&] { return tab->WebBrowser->title() != before; }, 500)) << "ctrl+r reloaded";
    Xdotool({"key", "F5"});
    // Busy false means the reload has finished.
    EXPECT_TRUE(WaitFor([&] { return tab->WebBrowser->title() != before && !tab->Busy; }));
    EXPECT_TRUE(tab->WebBrowser->LocationURL().endsWith("/counter.html"));
}

// A case of LocalPlayerPage: what the game file holds and the text the player page must show.
struct BrokenGame {
    friend void PrintTo(const BrokenGame& c, std::ostream* out) { *out << c.name; }
    const char* name;
    QByteArray bytes; // the file's content; empty for no file
    const char* message;
};

class LocalPlayerPage : public MessageFilter, public testing::WithParamInterface<BrokenGame> {};

// Picks the local game by name and plays it without the left view; the tab is there at once, so no
// wait is needed before counting.
TEST_P(LocalPlayerPage, ShowsAClearMessage)
{
    QFile::remove(folder_.Path("Data/Flash/20260101000001.swf"));
    // Empty bytes leave the file removed.
    if (!GetParam().bytes.isEmpty())
        folder_.Write("Data/Flash/20260101000001.swf", GetParam().bytes);
    form_->Library->Pick(platform::ListKind::Local, QStringLiteral("游戏一"));
    form_->Library->PlayPicked();
    ASSERT_EQ(form_->pager_web->PageCount(), 2);
    TWebPageEx* tab = form_->pager_web->Page(1);
    // The page body may not exist yet, so the script reads an empty text until it does.
    EXPECT_TRUE(WaitFor([&] { return RunIn(tab->WebBrowser, "document.body ? document.body.innerText : ''").toString().contains(QString::fromUtf8(GetParam().message)); }))
        << RunIn(tab->WebBrowser, "document.body.innerText").toString().toStdString();
}

// No file at all, and a file that is not a movie.
INSTANTIATE_TEST_SUITE_P(Cases, LocalPlayerPage,
                         testing::Values(BrokenGame{"missing_file", {}, "找不到游戏文件"},
                                         BrokenGame{"not_a_movie", "<html>not a movie</html>", "游戏文件已损坏"}),
                         [](const testing::TestParamInfo<BrokenGame>& info) { return info.param.name; });

} // namespace

namespace {

// The menu key and Shift+F10, with the keyboard in each view of the window.
TEST_F(MessageFilter, KeyboardNeverOpensTheEnginesMenu)
{
    // In a tab, the toolbar and the left view, neither the menu key nor Shift+F10 opens any menu
    // and no tab opens; a right click on a left-view entry still gives its menu.
    TWebPageEx* tab = Home();
    ASSERT_TRUE(NavigateAndWait(tab, site_.Url("/keys.html")));
    // The entries being drawn shows the left view has loaded before the blank point is measured.
    ASSERT_TRUE(WaitFor([&] { return LeftElement(".gamefavorites").x() >= 0; }));
    const struct {
        const char* view;
        QWidget* widget;
        QPoint at;
    } places[] = {{"tab", tab->WebBrowser, QPoint(200, 200)},
                  {"toolbar", form_->wb_top, EmptyToolbarPoint()},
                  {"left view", form_->wb_left, BlankLeftPoint()}};
    for (const auto& place : places) {
        ClickAt(place.widget, place.at, 1);
        // The click must have given the view, or a child of it, the keyboard before any key is
        // sent.
        ASSERT_TRUE(WaitFor([&] { return place.widget->isAncestorOf(QApplication::focusWidget()); })) << place.view;
        for (const char* key : {"Menu", "shift+F10"}) {
            Xdotool({"key", key});
            QStringList shown;
            // Any menu that shows is recorded and closed, so the next key starts with none; the
            // wait ends at the first menu or after 1.5 s.
            WaitFor([&] {
                if (QMenu* menu = VisibleMenu()) {
                    for (QAction* action : menu->actions())
                        shown << action->text();
                    menu->close();
                }
                return !shown.isEmpty();
            }, 1500);
            EXPECT_TRUE(shown.isEmpty()) << place.view << " " << key << ": " << shown.join('|').toStdString();
        }
    }
    // No new tab opened, so neither key led to a page's source.
    EXPECT_EQ(form_->pager_web->PageCount(), 1) << "no page source in a new tab";

    // The left view still offers its own menu on an entry.
    QMenu* menu = EntryMenuAt(".gamefavorites");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(MenuTexts(menu), (QStringList{"删除", "添加本地游戏"}));
    menu->close();
}

// The menu key on the entry that has the keyboard offers the same "删除"
// as a right click, below that entry.
TEST_F(MessageFilter, MenuKeyOnTheFocusedEntryDeletesIt)
{
    // The menu key and Shift+F10 on a focused entry open that entry's menu beside it, and its
    // first item deletes it.
    ASSERT_TRUE(WaitFor([&] { return LeftElement(".gamefavorites").x() >= 0 && LeftElement(".gamelocal").x() >= 0; }));
    // The keyboard goes to the left view with a click the page has seen.
    RunIn(form_->wb_left, kCountReleases);
    // The release counter reaching 1 shows the click reached the page.
    ClickAt(form_->wb_left, BlankLeftPoint(), 1);
    ASSERT_TRUE(WaitFor([&] { return RunIn(form_->wb_left, "window.__ups").toInt() == 1; }));
    ASSERT_TRUE(form_->wb_left->isAncestorOf(QApplication::focusWidget()));
    const struct {
        const char* key;
        const char* selector;
        const char* kind;
        const char* entry;
    } cases[] = {{"Menu", ".gamelocal[data-name=\"游戏一\"]", "gamelocal", "游戏一"},
                 {"shift+F10", ".gamefavorites", "gamefavorites", "收藏一"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Focuses the entry by script and checks it became the page's active element.
        ASSERT_TRUE(RunIn(form_->wb_left, QStringLiteral("(function(){var e=document.querySelector('%1');e.focus();"
                                                         "return document.activeElement===e;})()")
                                              .arg(c.selector))
                        .toBool());
        // The entry's place on screen, taken before the key, to compare with the menu's position.
        const QPoint entry = form_->wb_left->mapToGlobal(LeftElement(c.selector));
        Xdotool({"key", c.key});
        QMenu* menu = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (menu = VisibleMenu()) != nullptr; }));
        ASSERT_EQ(MenuTexts(menu), EntryMenu(c.kind));
        // The menu's top must lie within 40 pixels of the entry's middle.
        EXPECT_LT(std::abs(menu->pos().y() - entry.y()), 40) << "the menu opens at its entry";
        ChooseFirst(menu);
        // The element vanishes once the list is drawn again, and the saved list no longer has the
        // name.
        ASSERT_TRUE(WaitFor([&] { return LeftElement(c.selector).x() < 0; }));
        TGameList list(ListFile(c.kind));
        EXPECT_EQ(list.FindValue(TGameList::Name, QString::fromUtf8(c.entry)), std::nullopt);
    }
    // Neither key opened a tab.
    EXPECT_EQ(form_->pager_web->PageCount(), 1);
}

// F5 reloads the active tab only when that tab has the keyboard.
// Games the user already has: chosen with the file dialog from the left
// view's add button or its menu, or dropped on the left view.
class LeftViewAddGames : public MessageFilter {
protected:
    // A file of the user's, outside the program folder.
    QString Have(const QString& name, const QByteArray& bytes)
    {
        // The file goes in the test's temporary folder, outside the program folder; its path is
        // returned even if it could not be opened.
        QFile file(home_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    static QByteArray Movie()
    {
        QFile movie(QStringLiteral(DEMO_SITE_DIR "/swf/tiny.swf"));
        // An empty array if the demo movie cannot be read.
        return movie.open(QIODevice::ReadOnly) ? movie.readAll() : QByteArray();
    }
    QStringList Shown()
    {
        // The visible text of each local entry, in page order.
        return RunIn(form_->wb_left, "Array.prototype.map.call(document.querySelectorAll('.gamelocal'),"
                                     "function(e){return e.innerText;})")
            .toStringList();
    }
    // fileDialog_ runs the answer on the file dialog when it shows and keeps its title.
    void WhenFileDialogShows(std::function<void(QFileDialog*)> answer) { fileDialog_.When(std::move(answer)); }

    QTemporaryDir home_;
    testing_support::FileDialogAnswerer fileDialog_;
};

// The add button opens the file dialog; the chosen movie is copied into Data/Flash, listed under
// its name without .swf, and plays.
TEST_F(LeftViewAddGames, TheAddButtonChoosesAMovieThatIsCopiedListedAndPlays)
{
    const QString movie = Have("小游戏.swf", Movie());
    ASSERT_TRUE(WaitFor([&] { return LeftElement(".addlocalgame").x() >= 0; }));
    DialogAnswerer answerer;
    bool typed = false;
    // Types the movie's path into the dialog; typed records whether that worked.
    WhenFileDialogShows([&](QFileDialog* dialog) { typed = testing_support::FileDialogAnswerer::Type(dialog, movie); });
    ClickAt(form_->wb_left, LeftElement(".addlocalgame"), 1);
    ASSERT_TRUE(WaitFor([&] { return !answerer.messages.isEmpty(); }));
    EXPECT_TRUE(typed);
    EXPECT_EQ(fileDialog_.title, "添加本地游戏");
    EXPECT_EQ(answerer.messages, QStringList{"已添加“小游戏”。"});
    ASSERT_TRUE(WaitFor([&] { return Shown() == QStringList{"游戏一", "越界", "小游戏"}; }))
        << Shown().join('|').toStdString();
    TGameList list(ListFile("gamelocal"));
    ASSERT_EQ(list.Count(), 3);
    // The program names the copy; the saved list's address gives that name, and the copy's bytes
    // equal the movie's.
    EXPECT_EQ(folder_.Read("Data/Flash/" + list.Text(2, TGameList::Address)), Movie());
    EXPECT_TRUE(QFileInfo::exists(movie)) << "the user's own file stays";

    // The new entry is the third, after the two the fixture wrote.
    ClickAt(form_->wb_left, LeftElement(".gamelocal:nth-child(3)"), 1);
    ASSERT_TRUE(WaitFor([&] { return form_->pager_web->PageCount() == 2; }));
    EXPECT_EQ(form_->pager_web->ActivePage()->GameName, "小游戏");
}

// The local entry's menu opens the same dialog; rejecting it changes nothing and says nothing.
TEST_F(LeftViewAddGames, TheEntryMenuOffersTheFileDialogToo)
{
    QMenu* menu = EntryMenuAt(".gamelocal");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(MenuTexts(menu), EntryMenu("gamelocal"));
    const QByteArray before = folder_.Read("Data/gamelocal.xml");
    WhenFileDialogShows([](QFileDialog* dialog) { dialog->reject(); });
    DialogAnswerer answerer;
    ClickAt(menu, MenuItem(menu, "添加本地游戏"), 1);
    ASSERT_TRUE(WaitFor([&] { return !fileDialog_.title.isEmpty(); }));
    EXPECT_EQ(fileDialog_.title, "添加本地游戏");
    // Always false, so this only lets half a second pass for any message to show.
    WaitFor([&] { return false; }, 500);
    EXPECT_TRUE(answerer.messages.isEmpty()) << "nothing chosen, nothing to say";
    EXPECT_EQ(folder_.Read("Data/gamelocal.xml"), before) << "nothing chosen, nothing changed";
}

// A drop of a movie and a text file adds the movie and refuses the text file in one message,
// without the view opening either file.
TEST_F(LeftViewAddGames, DroppedFilesAreAddedAndWhatIsNoMovieIsRefused)
{
    const QString movie = Have("拖进来.swf", Movie());
    const QString text = Have("说明.txt", "not a movie");
    ASSERT_TRUE(WaitFor([&] { return form_->wb_left->ReadyState() == 4; }));
    const QUrl before = form_->wb_left->page()->url();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(movie), QUrl::fromLocalFile(text)});
    // Drag events go to the focus proxy, the widget that takes the engine's input.
    QWidget* target = form_->wb_left->focusProxy();
    const QPointF at(60, 60);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A drop is only delivered after an accepted enter.
    EXPECT_TRUE(enter.isAccepted());
    DialogAnswerer answerer;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_TRUE(WaitFor([&] { return !answerer.messages.isEmpty(); }));
    EXPECT_EQ(answerer.messages, QStringList{"已添加“拖进来”。\n“说明.txt”不是 Flash 游戏文件（SWF），没有添加。"});
    ASSERT_TRUE(WaitFor([&] { return Shown().contains("拖进来"); }));
    EXPECT_EQ(form_->wb_left->page()->url(), before) << "the view did not open the dropped file";
    // Data/Flash then holds exactly three files.
    EXPECT_EQ(QDir(folder_.Path("Data/Flash")).entryList(QDir::Files).size(), 3) << "swf.htm, the old game, the new one";
}

// A name with < and > shows literally in the message and in the list.
TEST_F(LeftViewAddGames, ANameThatLooksLikeMarkupIsShownAsWritten)
{
    const QString movie = Have("<i>斜体.swf", Movie());
    ASSERT_TRUE(WaitFor([&] { return form_->wb_left->ReadyState() == 4; }));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(movie)});
    QWidget* target = form_->wb_left->focusProxy();
    QDragEnterEvent enter(QPoint(60, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    DialogAnswerer answerer;
    QDropEvent drop(QPointF(60, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    ASSERT_TRUE(WaitFor([&] { return !answerer.messages.isEmpty(); }));
    EXPECT_EQ(answerer.messages.join('|').toStdString(), "已添加“<i>斜体”。");
    EXPECT_TRUE(WaitFor([&] { return Shown().contains("<i>斜体"); })) << Shown().join('|').toStdString();
}

// F5 pressed while the toolbar or the left view has the keyboard does not reload the tab; pressed
// in the tab, it does.
TEST_F(MessageFilter, F5ReloadsTheTabOnlyWhenItHasTheKeyboard)
{
    TWebPageEx* tab = Home();
    ASSERT_TRUE(NavigateAndWait(tab, site_.Url("/counter.html")));
    const QString before = tab->WebBrowser->title();
    const struct {
        const char* view;
        QWidget* widget;
        QPoint at;
    } elsewhere[] = {{"toolbar", form_->wb_top, EmptyToolbarPoint()},
                     {"left view", form_->wb_left, BlankLeftPoint()}};
    for (const auto& place : elsewhere) {
        ClickAt(place.widget, place.at, 1);
        ASSERT_TRUE(WaitFor([&] { return place.widget->isAncestorOf(QApplication::focusWidget()); })) << place.view;
        Xdotool({"key", "F5"});
        // counter.html's title changes on each load, so an unchanged title means no reload.
        EXPECT_FALSE(WaitFor([&] { return tab->WebBrowser->title() != before; }, 1500)) << "F5 in the " << place.view;
    }
    ClickAt(tab->WebBrowser, QPoint(200, 200), 1);
    ASSERT_TRUE(WaitFor([&] { return tab->WebBrowser->isAncestorOf(QApplication::focusWidget()); }));
    Xdotool({"key", "F5"});
    EXPECT_TRUE(WaitFor([&] { return tab->WebBrowser->title() != before && !tab->Busy; }));
}

} // namespace

namespace {

// Where the left page is shown, and whether clicks on its entries may reach
// the program from there.
struct BridgeCase {
    friend void PrintTo(const BridgeCase& c, std::ostream* out) { *out << c.name; }
    const char* name;
    // OwnView is the program's own left page in wb_left; WebCopyInOwnView the same page from the
    // demo site in wb_left; Tab the page by its file address in a new tab; the two Framed cases a
    // local page framing it, in wb_left or in a tab.
    enum { OwnView, WebCopyInOwnView, Tab, FramedInOwnView, FramedInTab } where;
    // Whether right and left clicks on the entry should reach the program.
    bool reaches;
};

// Only the program's own left page, shown in its own view, reaches the
// program: the same page served from the web, opened in a tab by its file
// address or framed by another page asks for nothing, plays nothing and
// offers no menu.
class Bridge : public MessageFilter, public testing::WithParamInterface<BridgeCase> {
protected:
    // The test's left page is shipped before start, and the local list's one entry names the game
    // file.
    void SetUp() override
    {
        ShipLeftFixturePage();
        MessageFilter::SetUp();
        folder_.Write("Data/gamelocal.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>"
                                            "<item><txt>同名游戏</txt><url><![CDATA[20260101000001.swf]]></url></item></list>");
    }
    // Shows the left page where the case says, and gives the view it is in.
    TEmbeddedWB* Show(const BridgeCase& c)
    {
        const QString own = QUrl::fromLocalFile(folder_.Path("Data/left.html")).toString();
        // Another local page that frames it over its whole view: an engine
        // lets a local page see into the frames it holds, so the entry is
        // found inside the frame and clicked where it is. (A web page may not
        // frame a local one at all.)
        folder_.Write("frame_left.html", "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>frame left</title>"
                                         "<style>body{margin:0;overflow:hidden}iframe{display:block;border:0;"
                                         "width:100vw;height:100vh}</style></head>"
                                         "<body><iframe src=\"Data/left.html\"></iframe></body></html>");
        // frame_left.html lies in the program folder's root, so its relative src names
        // Data/left.html.
        const QString framed = QUrl::fromLocalFile(folder_.Path("frame_left.html")).toString();
        switch (c.where) {
        case BridgeCase::OwnView:
            return form_->wb_left;
        case BridgeCase::WebCopyInOwnView:
        case BridgeCase::FramedInOwnView: {
            bool done = false;
            // The connection is removed before returning because its lambda refers to the local
            // done.
            auto connection = QObject::connect(form_->wb_left, &TEmbeddedWB::OnDocumentComplete, [&] { done = true; });
            form_->wb_left->Navigate(c.where == BridgeCase::WebCopyInOwnView ? site_.Url("/left_fixture.html") : framed);
            EXPECT_TRUE(WaitFor([&] { return done; }));
            QObject::disconnect(connection);
            return form_->wb_left;
        }
        case BridgeCase::Tab:
        case BridgeCase::FramedInTab: {
            TWebPageEx* tab = form_->pager_web->OpenPage(c.where == BridgeCase::Tab ? own : framed, true);
            EXPECT_TRUE(WaitForTab(tab));
            return tab->WebBrowser;
        }
        }
        // Reached only for a value outside the enumeration.
        return nullptr;
    }
    // The middle of the element in a view's page, in the view's coordinates.
    QPoint Element(TEmbeddedWB* view, const QString& script)
    {
        // script is an expression giving the element or null, with the same empty-array convention
        // as LeftElement. For an element inside the frame, the frame's coordinates serve as the
        // view's, since the frame starts at the view's corner with no margin or border.
        const QVariantList box = RunIn(view, QStringLiteral("(function(){var e=%1;if(!e)return [];"
                                                            "var r=e.getBoundingClientRect();"
                                                            "return [r.left+r.width/2,r.top+r.height/2];})()")
                                                 .arg(script))
                                     .toList();
        return box.size() == 2 ? QPoint(int(box[0].toDouble()), int(box[1].toDouble())) : QPoint(-1, -1);
    }
};

TEST_P(Bridge, OnlyTheProgramsOwnPageInItsOwnViewReachesTheProgram)
{
    // Counts page requests from every view that exists now.
    int requests = 0;
    for (TEmbeddedWB* view : form_->findChildren<TEmbeddedWB*>())
        QObject::connect(view, &TEmbeddedWB::OnPageRequest, [&] { ++requests; });
    TEmbeddedWB* view = Show(GetParam());
    ASSERT_NE(view, nullptr);
    // The entry, in the page itself or in the frame that holds it, which
    // starts at the view's corner.
    const QString entry = QStringLiteral("document.querySelector('#plain')||"
                                         "(function(){try{return document.querySelector('iframe').contentDocument"
                                         ".querySelector('#plain');}catch(e){return null;}})()");
    QPoint point;
    ASSERT_TRUE(WaitFor([&] { return (point = Element(view, entry)).x() >= 0; }));
    const int tabs = form_->pager_web->PageCount();
    // A tab's view is made by Show, after the loop, so it is connected here; wb_left was connected
    // in the loop, and a second connection would count its requests twice.
    if (view != form_->wb_left)
        QObject::connect(view, &TEmbeddedWB::OnPageRequest, [&] { ++requests; });

    // Right click first; any menu is closed before the left click so that click reaches the page.
    ClickAt(view, point, 3);
    const bool menu = WaitFor([&] { return VisibleMenu() != nullptr; }, 3000);
    EXPECT_EQ(menu, GetParam().reaches) << "a right click on the entry offered its menu";
    if (QMenu* shown = VisibleMenu()) {
        shown->close();
        ASSERT_TRUE(WaitFor([&] { return VisibleMenu() == nullptr; }));
    }
    ClickAt(view, point, 1);
    // A game counts as played if the number of tabs grew within 3 s.
    const bool played = WaitFor([&] { return form_->pager_web->PageCount() > tabs; }, 3000);
    EXPECT_EQ(played, GetParam().reaches) << "a click on the entry played its game";
    EXPECT_EQ(requests > 0, GetParam().reaches) << requests << " requests reached the program";
    // The list still has its one entry, since the menu was closed and never used.
    EXPECT_EQ(TGameList(ListFile("gamelocal")).Count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Views, Bridge,
    testing::Values(BridgeCase{"own_page_in_the_left_view", BridgeCase::OwnView, true},
                    BridgeCase{"web_copy_in_the_left_view", BridgeCase::WebCopyInOwnView, false},
                    BridgeCase{"own_page_in_a_tab_by_its_file_address", BridgeCase::Tab, false},
                    BridgeCase{"own_page_framed_by_another_local_page_in_the_left_view", BridgeCase::FramedInOwnView, false},
                    BridgeCase{"own_page_framed_by_another_local_page_in_a_tab", BridgeCase::FramedInTab, false}),
    [](const testing::TestParamInfo<BridgeCase>& info) { return info.param.name; });

} // namespace
