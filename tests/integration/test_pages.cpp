// Tabs with the real engine against pages served on 127.0.0.1.
#include "TestSupport.h"
#include "browser/BrowserProfile.h"
#include "browser/FlashPlayer.h"
#include "browser/GameView.h"
#include "browser/HiddenTabs.h"
#include "browser/O_WebPageControlEx.h"
#include "browser/PageDownload.h"
#include "browser/PageRequests.h"
#include "browser/TEmbeddedWB.h"
#include "browser/THTMLDocument.h"
#include "library/KeptFilesFetch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <gtest/gtest.h>

#include <ctime>

using testing_support::SiteServer;
using testing_support::WaitFor;

namespace {

class Pages : public testing::Test {
protected:
    static void SetUpTestSuite() { flash::Install(BrowserProfile(), QStringLiteral(RUFFLE_DIR)); }

    void SetUp() override
    {
        ASSERT_NE(site_.Port(), 0) << "the site server did not start";
        pager_.resize(900, 600);
        pager_.show();
        QObject::connect(&pager_, &TWebPageControlEx::OnChange, [this] { ++changes_; });
    }

    // Opens url in a new tab and waits until its document completion has
    // been handled (the page raises OnStateChange after it).
    TWebPageEx* Open(const QString& url, bool showClose = true)
    {
        TWebPageEx* page = pager_.OpenPage(url, showClose);
        EXPECT_TRUE(WaitForCompletion(page)) << url.toStdString();
        return page;
    }

    static bool WaitForCompletion(TWebPageEx* page, int milliseconds = 30000)
    {
        bool completed = false, handled = false;
        auto a = QObject::connect(page->WebBrowser, &TEmbeddedWB::OnDocumentComplete, [&] { completed = true; });
        auto b = QObject::connect(page, &TWebPageEx::OnStateChange, [&] { handled = handled || completed; });
        const bool done = WaitFor([&] { return handled; }, milliseconds);
        QObject::disconnect(a);
        QObject::disconnect(b);
        return done;
    }

    static std::string Caption(TWebPageEx* page) { return page->Caption().toStdString(); }

    SiteServer site_;
    TWebPageControlEx pager_;
    int changes_ = 0;
};

TEST_F(Pages, GamePageOffersItsFullyLoadedMovie)
{
    TWebPageEx* page = Open(site_.Url("/game.html"));
    EXPECT_EQ(Caption(page), "测试游戏");
    EXPECT_EQ(page->GameName.toStdString(), "测试游戏");
    EXPECT_TRUE(page->DownloadReady);
    EXPECT_EQ(page->GameFileURL.toStdString(), site_.Url("/swf/tiny.swf").toStdString());
    EXPECT_FALSE(page->Busy);

    // The movie is played by the program's player and reports itself loaded.
    bool answered = false;
    QVariant percent;
    page->WebBrowser->page()->runJavaScript(QStringLiteral("movie.PercentLoaded()"), QWebEngineScript::MainWorld,
                                            [&](const QVariant& value) { percent = value; answered = true; });
    ASSERT_TRUE(WaitFor([&] { return answered; }));
    EXPECT_EQ(percent.toInt(), 100);

    // A later title change keeps showing the game's name.
    page->WebBrowser->page()->runJavaScript(QStringLiteral("document.title = 'other'"));
    ASSERT_TRUE(WaitFor([&] { return page->WebBrowser->title() == "other"; }));
    EXPECT_EQ(Caption(page), "测试游戏");

    // A new navigation withdraws the offer at its start.
    bool started = false;
    QObject::connect(page, &TWebPageEx::CaptionChanged, [&] { started = started || page->GameName.isEmpty(); });
    page->WebBrowser->Navigate(site_.Url("/no_game.html"));
    ASSERT_TRUE(WaitFor([&] { return started; }));
    EXPECT_FALSE(page->DownloadReady);
    EXPECT_TRUE(page->GameFileURL.isEmpty());
}

// The 60 fps test movie tells its page, once a second, the frames it ran:
// the frames achieved, not the frames asked for.
TEST_F(Pages, TheBusyMovieTellsItsPageTheFramesItRan)
{
    TWebPageEx* page = Open(site_.Url("/frames.html"));
    const auto reports = [&] {
        return testing_support::RunScript(page->WebBrowser, QStringLiteral("window.frameRates")).toList();
    };
    ASSERT_TRUE(WaitFor([&] { return reports().size() >= 3; }, 30000));
    const QVariantList got = reports();
    int lastTotal = 0;
    for (const QVariant& report : got) {
        const int rate = report.toList().value(0).toInt();
        const int total = report.toList().value(1).toInt();
        // The player may run a few frames more to catch up after a stall.
        EXPECT_GT(rate, 0);
        EXPECT_LE(rate, 90);
        // A second's rate is its frames over a second or a little more.
        EXPECT_GT(total, lastTotal);
        EXPECT_LE(rate, total - lastTotal + 1);
        lastTotal = total;
    }
}

// Whether the engine has started polling the computer for gamepads: it does
// so on a thread of its own in this process, from a page's first asking.
bool EnginePollsGamepads()
{
    for (const QString& thread : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(thread));
        if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("Gamepad"))
            return true;
    }
    return false;
}

// The player asks for gamepads every frame; it gets none unless the page
// maps a pad's buttons to keys, so a game alone never sets the engine
// polling. The page's own scripts still see the pads.
TEST_F(Pages, APlayingGameLeavesTheGamepadsAloneUnlessItsPageMapsThem)
{
    struct Case {
        const char* page;
        bool playerAsks;
    };
    // The unmapped page comes first: once started, the polling goes on.
    for (const Case& c : {Case{"/frames.html?gamepads", false}, Case{"/frames.html?gamepads&mapped", true}}) {
        SCOPED_TRACE(c.page);
        TWebPageEx* page = Open(site_.Url(c.page));
        const auto run = [&](const char* script) { return testing_support::RunScript(page->WebBrowser, QString::fromUtf8(script)); };
        ASSERT_TRUE(WaitFor([&] { return run("window.frameRates.length").toInt() >= 2; }, 30000)) << "the movie plays";
        EXPECT_EQ(run("window.gamepadAsks").toInt() > 0, c.playerAsks);
        if (!c.playerAsks) {
            EXPECT_FALSE(EnginePollsGamepads());
            EXPECT_EQ(run("Array.isArray(navigator.getGamepads())"), QVariant(true));
            EXPECT_TRUE(WaitFor([] { return EnginePollsGamepads(); }, 3000)) << "the page's own asking starts the polling";
        }
    }
}

// The player's sound output takes a longer buffer than the engine's
// shortest; what the page asks for itself keeps the engine's own.
TEST_F(Pages, ThePlayersSoundOutputTakesALongerBufferThanThePages)
{
    TWebPageEx* page = Open(site_.Url("/frames.html?sound"));
    const auto run = [&](const char* script) { return testing_support::RunScript(page->WebBrowser, QString::fromUtf8(script)); };
    ASSERT_TRUE(WaitFor([&] { return run("window.playerSoundLatency > 0").toBool(); }, 30000)) << "the player plays no sound";
    const double player = run("window.playerSoundLatency").toDouble();
    const double own = run("window.pageSound.baseLatency").toDouble();
    EXPECT_GT(own, 0.0);
    EXPECT_GE(player, 2 * own) << player << " against the page's " << own;
}

// The player's canvas goes to the screen as drawn instead of through the
// page's tiles; a canvas of the page's own is left as the page made it. The
// movie still reaches the screen, frame after frame.
TEST_F(Pages, ThePlayersCanvasGoesStraightToTheScreen)
{
    TWebPageEx* page = Open(site_.Url("/frames.html?canvas"));
    const auto run = [&](const char* script) { return testing_support::RunScript(page->WebBrowser, QString::fromUtf8(script)); };
    ASSERT_TRUE(WaitFor([&] { return run("window.frameRates.length").toInt() >= 1; }, 30000)) << "the movie plays";
    const char* playerCanvas = "(function find(root) {"
                               "  for (const e of root.querySelectorAll('*')) {"
                               "    if (e.tagName === 'CANVAS') return e;"
                               "    const inner = e.shadowRoot && find(e.shadowRoot);"
                               "    if (inner) return inner;"
                               "  }"
                               "  return null;"
                               "})(document)";
    const QString playerAttributes = QStringLiteral("%1.getContext('2d').getContextAttributes()").arg(playerCanvas);
    EXPECT_TRUE(testing_support::RunScript(page->WebBrowser, playerAttributes + ".desynchronized").toBool());
    EXPECT_EQ(run("window.pageCanvas.getContextAttributes().desynchronized").toString().toStdString(), "false");

    // The movie's area on the screen: its dark ground, and shapes that move.
    const QVariantList box = run("(r => [r.x, r.y, r.width, r.height])(movie.getBoundingClientRect())").toList();
    ASSERT_EQ(box.size(), 4);
    const QPoint at = page->WebBrowser->mapToGlobal(QPoint(box[0].toInt(), box[1].toInt()));
    const auto shown = [&] {
        return pager_.screen()->grabWindow(0, at.x(), at.y(), box[2].toInt(), box[3].toInt()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage first = shown();
    ASSERT_EQ(first.size(), QSize(480, 360));
    int ground = 0;
    for (int y = 0; y < first.height(); y += 4)
        for (int x = 0; x < first.width(); x += 4)
            ground += first.pixel(x, y) == qRgb(0x22, 0x22, 0x22);
    EXPECT_GT(ground, 120 * 90 / 3) << "the movie's ground covers a third of its area";
    EXPECT_TRUE(WaitFor([&] { return shown() != first; }, 3000)) << "the picture on the screen moves";
}

// The game alone: the page's largest movie, in the page or in a frame of
// it, fills the tab on black, past the page's own stacking and fixed
// banner; left, the page is back as it was, scrolled where it was, the game
// still running and nothing reloaded.
class GameAlone : public Pages, public testing::WithParamInterface<const char*> {};

TEST_P(GameAlone, FillsTheTabAndGivesThePageBackAsItWas)
{
    TWebPageEx* page = Open(site_.Url(QStringLiteral("/game_view.html") + QString::fromUtf8(GetParam())));
    const bool inFrame = QString::fromUtf8(GetParam()) == "?frame";
    const auto run = [&](const QString& script) { return testing_support::RunScript(page->WebBrowser, script); };
    const QString rates = inFrame ? QStringLiteral("frames[0].frameRates") : QStringLiteral("window.frameRates");
    const auto frames = [&] {
        const QVariantList reports = run(rates).toList();
        return reports.isEmpty() ? 0 : reports.last().toList().value(1).toInt();
    };
    ASSERT_TRUE(WaitFor([&] { return frames() > 0; }, 30000)) << "the movie plays";
    ASSERT_TRUE(WaitFor([&] { return page->PlaysMovie; }));
    run("movie.scrollIntoView(); window.scrollBy(0, -100); window.marker = 1;");
    const QString where = QStringLiteral("(r => [window.scrollY, r.x, r.y, r.width, r.height])(movie.getBoundingClientRect())");
    const QVariant before = run(where);
    const QString styles = QStringLiteral("Array.from(document.querySelectorAll('*'), e => e.getAttribute('style')).join('|')");
    const QString stylesBefore = run(styles).toString();

    TGameView view(&pager_);
    view.Step();
    ASSERT_TRUE(WaitFor([&] { return view.Current() == TGameView::Mode::Tab; }));
    QWidget* shown = page->WebBrowser;
    const QPoint at = shown->mapToGlobal(QPoint(0, 0));
    const auto grab = [&] {
        return pager_.screen()->grabWindow(0, at.x(), at.y(), shown->width(), shown->height()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    // The movie's 4:3 is narrower than the tab: black at the sides, the
    // movie's dark ground from top to bottom in the middle, no page.
    const auto columnShare = [](const QImage& image, int x, QRgb colour) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            count += image.pixel(x, y) == colour;
        return double(count) / image.height();
    };
    QImage image;
    ASSERT_TRUE(WaitFor([&] {
        image = grab();
        return columnShare(image, 2, qRgb(0, 0, 0)) == 1.0 && columnShare(image, image.width() / 2, qRgb(0x22, 0x22, 0x22)) > 0.5;
    }, 5000)) << "left edge black " << columnShare(image, 2, qRgb(0, 0, 0)) << ", middle ground "
              << columnShare(image, image.width() / 2, qRgb(0x22, 0x22, 0x22));
    const int wide = int(image.height() * 4 / 3);
    EXPECT_EQ(columnShare(image, (image.width() - wide) / 2 - 3, qRgb(0, 0, 0)), 1.0);
    EXPECT_GT(columnShare(image, (image.width() - wide) / 2 + 8, qRgb(0x22, 0x22, 0x22)), 0.5);

    const int framesShown = frames();
    view.Leave();
    EXPECT_EQ(view.Current(), TGameView::Mode::Page);
    ASSERT_TRUE(WaitFor([&] { return run(where) == before; }, 5000)) << "the page is where it was";
    EXPECT_EQ(run("window.marker").toInt(), 1) << "nothing reloaded";
    EXPECT_TRUE(WaitFor([&] { return frames() > framesShown + 30; }, 5000)) << "the game runs on";
    EXPECT_EQ(run(styles).toString().toStdString(), stylesBefore.toStdString()) << "the page's own styles back";
}

INSTANTIATE_TEST_SUITE_P(Pages, GameAlone, testing::Values("", "?frame"));

// A page that takes its movie away while it is shown alone gets its page
// back; a page without a movie is not taken for a game.
TEST_F(Pages, TheGameAloneEndsWhenThePageTakesItsMovieAway)
{
    TWebPageEx* still = Open(site_.Url("/no_game.html"));
    TGameView view(&pager_);
    view.Step();
    EXPECT_FALSE(WaitFor([&] { return view.Current() != TGameView::Mode::Page; }, 1000));
    EXPECT_FALSE(still->PlaysMovie);

    TWebPageEx* page = Open(site_.Url("/frames.html"));
    const auto run = [&](const char* script) { return testing_support::RunScript(page->WebBrowser, QString::fromUtf8(script)); };
    ASSERT_TRUE(WaitFor([&] { return run("window.frameRates.length").toInt() >= 1; }, 30000));
    view.Step();
    ASSERT_TRUE(WaitFor([&] { return view.Current() == TGameView::Mode::Tab; }));
    run("document.querySelector('ruffle-embed, ruffle-object').remove()");
    EXPECT_TRUE(WaitFor([&] { return view.Current() == TGameView::Mode::Page; }, 3000));
    EXPECT_EQ(run("document.querySelectorAll('[data-orvanzev-game-view]').length").toInt(), 0);
    EXPECT_EQ(run("document.body.getAttribute('style') + ' ' + document.documentElement.getAttribute('style')").toString().toStdString(),
              "margin:0 null");
}

// A game tab the player does not look at pauses; shown again it goes on
// where it was. With the option to keep hidden tabs running it never stops.
class HiddenGameTab : public Pages, public testing::WithParamInterface<bool> {
protected:
    // The movie's frames so far, as its latest report says.
    int Frames(TWebPageEx* page)
    {
        const QVariantList reports = testing_support::RunScript(page->WebBrowser, QStringLiteral("window.frameRates")).toList();
        return reports.isEmpty() ? 0 : reports.last().toList().value(1).toInt();
    }
};

TEST_P(HiddenGameTab, PausesAndGoesOnWhereItWasWhenShown)
{
    const bool keepRunning = GetParam();
    THiddenTabs hidden(&pager_);
    hidden.FreezeAfterMs = 300;
    hidden.KeepRunning = keepRunning;
    TWebPageEx* game = Open(site_.Url("/frames.html"));
    ASSERT_TRUE(WaitFor([&] { return Frames(game) > 0; }, 30000));
    QWebEnginePage* page = game->WebBrowser->page();

    Open(site_.Url("/no_game.html"));
    const int before = Frames(game);
    const bool frozen = WaitFor([&] { return page->lifecycleState() == QWebEnginePage::LifecycleState::Frozen; }, 5000);
    EXPECT_EQ(frozen, !keepRunning);
    QTest::qWait(6000);

    pager_.setCurrentWidget(game);
    EXPECT_EQ(page->lifecycleState(), QWebEnginePage::LifecycleState::Active);
    // The first report after it is shown again.
    ASSERT_TRUE(WaitFor([&] { return Frames(game) != before; }, 10000)) << "the game does not go on";
    const int after = Frames(game);
    if (keepRunning)
        EXPECT_GT(after - before, 120) << "a game kept running went on while hidden";
    else
        EXPECT_LT(after - before, 150) << "a paused game went on while hidden (6 s are 360 frames)";
    EXPECT_TRUE(testing_support::RunScript(game->WebBrowser, QStringLiteral("movie.ruffle().isPlaying")).toBool());
    ASSERT_TRUE(WaitFor([&] { return Frames(game) > after; }, 10000)) << "the game stops after it was shown";
}

// A hidden tab, frozen, that the page which opened it sends elsewhere (by
// the window's name, or through the handle it kept) goes there: the
// navigation wakes it, and once shown it holds the new page.
class FrozenTabNavigated : public Pages, public testing::WithParamInterface<const char*> {};

TEST_P(FrozenTabNavigated, WakesForTheNavigation)
{
    THiddenTabs hidden(&pager_);
    hidden.FreezeAfterMs = 300;
    TWebPageEx* opener = Open(site_.Url("/opener.html"));
    ASSERT_TRUE(testing_support::RunScript(opener->WebBrowser, "openVictim('/title30.html')").toBool());
    ASSERT_TRUE(WaitFor([&] { return pager_.PageCount() == 2; }));
    TWebPageEx* victim = pager_.Page(1);
    QWebEnginePage* page = victim->WebBrowser->page();
    ASSERT_TRUE(WaitFor([&] { return page->url().path() == "/title30.html" && !victim->Busy; }));
    pager_.setCurrentWidget(opener);
    ASSERT_TRUE(WaitFor([&] { return page->lifecycleState() == QWebEnginePage::LifecycleState::Frozen; }, 5000));

    testing_support::RunScript(opener->WebBrowser, QStringLiteral("%1('/title31.html')").arg(GetParam()));
    EXPECT_TRUE(WaitFor([&] { return page->url().path() == "/title31.html" && !victim->Busy; }, 10000))
        << page->url().toString().toStdString();
    pager_.setCurrentWidget(victim);
    EXPECT_TRUE(WaitFor([&] { return testing_support::RunScript(victim->WebBrowser, "location.pathname").toString() == "/title31.html"; }));
    // Hidden again, it sleeps again.
    pager_.setCurrentWidget(opener);
    EXPECT_TRUE(WaitFor([&] { return page->lifecycleState() == QWebEnginePage::LifecycleState::Frozen; }, 5000));
}

INSTANTIATE_TEST_SUITE_P(Ways, FrozenTabNavigated, testing::Values("sendByName", "sendByHandle"));

// The boss key hides the window with the game in it: the game the player
// was looking at stops at once, its sound with it, and goes on when the
// window is back.
TEST_P(HiddenGameTab, TheShownGamePausesAtOnceWhileItsWindowIsHidden)
{
    const bool keepRunning = GetParam();
    THiddenTabs hidden(&pager_);
    hidden.KeepRunning = keepRunning;
    TWebPageEx* game = Open(site_.Url("/frames.html"));
    ASSERT_TRUE(WaitFor([&] { return Frames(game) > 0; }, 30000));
    QWebEnginePage* page = game->WebBrowser->page();

    const int before = Frames(game);
    pager_.hide();
    const bool frozen = WaitFor([&] { return page->lifecycleState() == QWebEnginePage::LifecycleState::Frozen; }, 1000);
    EXPECT_EQ(frozen, !keepRunning) << "well before a hidden tab's own " << hidden.FreezeAfterMs << " ms";
    QTest::qWait(4000);

    pager_.show();
    EXPECT_TRUE(WaitFor([&] { return page->lifecycleState() == QWebEnginePage::LifecycleState::Active; }, 1000));
    ASSERT_TRUE(WaitFor([&] { return Frames(game) != before; }, 10000)) << "the game does not go on";
    const int after = Frames(game);
    if (keepRunning)
        EXPECT_GT(after - before, 180) << "a game kept running went on while hidden (4 s are 240 frames)";
    else
        EXPECT_LT(after - before, 100) << "the game went on while its window was hidden (4 s are 240 frames)";
    EXPECT_TRUE(testing_support::RunScript(game->WebBrowser, QStringLiteral("movie.ruffle().isPlaying")).toBool());
    ASSERT_TRUE(WaitFor([&] { return Frames(game) > after; }, 10000)) << "the game stops after its window came back";
}

// Tabs of one site share the site's renderer process, also when the tab
// that is shown changes as they open.
TEST_F(Pages, NewTabsOfASiteShareItsRendererWhileHiddenTabsAreWatched)
{
    THiddenTabs hidden(&pager_);
    QList<TWebPageEx*> tabs;
    for (int i = 0; i < 3; ++i)
        tabs << Open(site_.Url(QStringLiteral("/no_game.html?%1").arg(i)));
    const qint64 first = tabs[0]->WebBrowser->page()->renderProcessPid();
    EXPECT_GT(first, 0);
    for (TWebPageEx* tab : tabs)
        EXPECT_EQ(tab->WebBrowser->page()->renderProcessPid(), first) << tab->WebBrowser->page()->url().toString().toStdString();
}

// A page still loading is left to finish before it is frozen.
TEST_F(Pages, AHiddenTabStillLoadingIsFrozenOnlyOnceItHasLoaded)
{
    THiddenTabs hidden(&pager_);
    hidden.FreezeAfterMs = 300;
    // 3 MB at 100 KB/s.
    TWebPageEx* slow = pager_.OpenPage(site_.Url("/slow_script.html"), true);
    ASSERT_TRUE(WaitFor([&] { return slow->WebBrowser->Busy(); }));
    Open(site_.Url("/no_game.html"));
    QTest::qWait(1500);
    ASSERT_TRUE(slow->WebBrowser->Busy()) << "the slow page has loaded already";
    EXPECT_EQ(slow->WebBrowser->page()->lifecycleState(), QWebEnginePage::LifecycleState::Active);
    slow->WebBrowser->Stop();
    EXPECT_TRUE(WaitFor([&] { return slow->WebBrowser->page()->lifecycleState() == QWebEnginePage::LifecycleState::Frozen; }, 5000));
}

// A page fetching a file for the program (a download, kept files topped up)
// stays awake until the file is in; its game is silent meanwhile.
TEST_F(Pages, AHiddenTabFetchingAFileIsFrozenOnlyOnceTheFileIsIn)
{
    THiddenTabs hidden(&pager_);
    hidden.FreezeAfterMs = 300;
    TWebPageEx* fetching = Open(site_.Url("/frames.html"));
    const auto playing = [&] { return testing_support::RunScript(fetching->WebBrowser, QStringLiteral("movie.ruffle().isPlaying")).toString().toStdString(); };
    ASSERT_TRUE(WaitFor([&] { return testing_support::RunScript(fetching->WebBrowser, QStringLiteral("window.frameRates.length")).toInt() > 0; }, 30000));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // 3 MB at 100 KB/s.
    TPageDownload download(fetching->WebBrowser->page());
    download.Start(QUrl(site_.Url("/slow/swf/big.swf")), folder.filePath(QStringLiteral("big.swf")));
    ASSERT_EQ(download.result(), TPageDownload::Running);
    Open(site_.Url("/no_game.html"));
    QTest::qWait(1500);
    ASSERT_EQ(download.result(), TPageDownload::Running) << "the file came too soon";
    EXPECT_EQ(fetching->WebBrowser->page()->lifecycleState(), QWebEnginePage::LifecycleState::Active);
    EXPECT_EQ(playing(), "false") << "the game of a hidden tab plays on while the tab fetches";
    download.Cancel();
    EXPECT_TRUE(WaitFor([&] { return fetching->WebBrowser->page()->lifecycleState() == QWebEnginePage::LifecycleState::Frozen; }, 5000));
    pager_.setCurrentWidget(fetching);
    EXPECT_TRUE(WaitFor([&] { return playing() == "true"; }, 5000)) << "the game does not go on when its tab is shown";
}

// The engine keeps every transfer it was given, and what it knows of it,
// until the program lets it go: a finished transfer, whatever its end,
// leaves nothing behind in the profile.
TEST_F(Pages, AFinishedTransferIsLetGoOfWhateverItsEnd)
{
    struct Case {
        const char* name;
        const char* file;
        TPageDownload::Result result;
    };
    TWebPageEx* page = Open(site_.Url("/no_game.html"));
    QWebEngineProfile* profile = page->WebBrowser->page()->profile();
    const auto transfers = [&] { return profile->findChildren<QWebEngineDownloadRequest*>().size(); };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int n = 0;
    for (const Case& c : {Case{"done", "/swf/tiny.swf", TPageDownload::Succeeded},
                          Case{"cancelled", "/slow/swf/big.swf", TPageDownload::Cancelled},
                          Case{"broken off", "/broken/swf/big.swf", TPageDownload::Failed}}) {
        SCOPED_TRACE(c.name);
        TPageDownload download(page->WebBrowser->page());
        download.Start(QUrl(site_.Url(c.file)), folder.filePath(QStringLiteral("game%1.swf").arg(++n)));
        if (c.result == TPageDownload::Cancelled) {
            ASSERT_TRUE(WaitFor([&] { return transfers() > 0; }, 5000)) << "the engine took the transfer";
            download.Cancel();
        }
        ASSERT_TRUE(WaitFor([&] { return download.result() != TPageDownload::Running; }, 15000));
        EXPECT_EQ(download.result(), c.result) << download.ErrorText().toStdString();
        EXPECT_TRUE(WaitFor([&] { return transfers() == 0; }, 3000)) << transfers() << " transfers kept";
    }
}

// While the program waits for the movie's answer, a download the page
// starts itself is the page's own: the file kept is the movie.
TEST_F(Pages, ADownloadThePageStartsItselfIsNotTakenForTheMovie)
{
    TWebPageEx* page = Open(site_.Url("/no_game.html"));
    QStringList requested;
    // The profile outlives the case: the listener goes with the case.
    QObject listener;
    QObject::connect(page->WebBrowser->page()->profile(), &QWebEngineProfile::downloadRequested, &listener,
                     [&](QWebEngineDownloadRequest* request) { requested << request->url().path(); });
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("game.swf"));
    TPageDownload download(page->WebBrowser->page());
    download.Start(QUrl(site_.Url("/late/1500/swf/tiny.swf")), target);
    testing_support::RunScript(page->WebBrowser, QStringLiteral("var a=document.createElement('a');a.href='/echo/probe.txt';"
                                                                "a.download='';document.body.appendChild(a);a.click();1"));
    ASSERT_TRUE(WaitFor([&] { return requested.contains("/echo/probe.txt"); }, 5000));
    ASSERT_TRUE(WaitFor([&] { return download.result() != TPageDownload::Running; }, 15000));
    EXPECT_EQ(download.result(), TPageDownload::Succeeded) << download.ErrorText().toStdString();
    QFile kept(target), movie(QStringLiteral(DEMO_SITE_DIR "/swf/tiny.swf"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly) && movie.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), movie.readAll());
}

// Kept files are read, never opened: an HTML file of the game's site or of
// another never takes the tab anywhere. Another site's file, which the page
// may not read, is left out.
TEST_F(Pages, KeptHtmlFilesNeverNavigateTheTab)
{
    TWebPageEx* page = Open(site_.Url("/no_game.html"));
    const QUrl shown = page->WebBrowser->page()->url();
    int loads = 0;
    QObject::connect(page->WebBrowser->page(), &QWebEnginePage::loadStarted, [&] { ++loads; });
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TKeptFilesFetch keeping(page->WebBrowser->page(), folder.path(), 1 << 20, 1 << 24);
    const QUrl own(site_.Url("/movie_page.html"));
    const QUrl other(QStringLiteral("http://localhost:%1/two_movies.html").arg(site_.Port()));
    keeping.Start(FilesToKeep({own, other}, QUrl(site_.Url("/swf/tiny.swf"))));
    ASSERT_TRUE(WaitFor([&] { return keeping.result() != TKeptFilesFetch::Running; }, 15000));
    EXPECT_EQ(keeping.result(), TKeptFilesFetch::Succeeded) << keeping.Failure().toStdString();
    ASSERT_EQ(keeping.Kept().size(), 1);
    EXPECT_EQ(keeping.Kept()[0].address, own);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(page->WebBrowser->page()->url(), shown);
}

// What a page fetched is noted by the program where the page's script
// cannot write, once each, and no more than a bounded number of addresses
// however many the page fetches.
TEST_F(Pages, ThePagesFetchesAreNotedOutOfItsReachAndBounded)
{
    TWebPageEx* page = Open(site_.Url("/no_game.html"));
    const TPageRequests* requests = TPageRequests::Of(page->WebBrowser->page());
    // Nothing listens there: each fetch fails at once, after it was noted.
    const QString closed = QStringLiteral("http://127.0.0.1:%1/").arg(testing_support::FreePort());
    testing_support::RunScript(page->WebBrowser, QStringLiteral(
        "try{window.__orvanzevLoads.push({requested:'%1forged',url:'%1forged',ok:true,type:''});}catch(e){}"
        "for(var i=0;i<%2;i++){fetch('%1'+i+'.txt').catch(function(){});fetch('%1again.txt').catch(function(){});}1")
        .arg(closed).arg(TPageRequests::MaxNoted + 500));
    ASSERT_TRUE(WaitFor([&] { return requests->Fetched().size() >= TPageRequests::MaxNoted; }, 30000))
        << requests->Fetched().size();
    const QList<QUrl> noted = requests->Fetched();
    EXPECT_EQ(noted.size(), TPageRequests::MaxNoted);
    EXPECT_EQ(noted.value(0), QUrl(closed + "0.txt"));
    EXPECT_EQ(noted.value(1), QUrl(closed + "again.txt")) << "an address fetched again is noted once";
    EXPECT_EQ(noted.count(QUrl(closed + "again.txt")), 1);
    EXPECT_FALSE(noted.contains(QUrl(closed + "forged"))) << "the page wrote into the record";
}

// Two transfers on one page each follow their own redirects: the second
// does not take over the first one's guard, nor leave it unguarded.
TEST_F(Pages, TwoTransfersOnOnePageEachFollowTheirOwnRedirects)
{
    TWebPageEx* page = Open(site_.Url("/no_game.html"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TPageDownload first(page->WebBrowser->page()), second(page->WebBrowser->page());
    first.StallMs = second.StallMs = 5000;
    // The first one's redirect comes after the second has started and ended.
    first.Start(QUrl(site_.Url("/late/1000/redirect?to=/swf/tiny.swf")), folder.filePath(QStringLiteral("first.swf")));
    second.Start(QUrl(site_.Url("/redirect?to=/swf/snake.swf")), folder.filePath(QStringLiteral("second.swf")));
    ASSERT_TRUE(WaitFor([&] { return first.result() != TPageDownload::Running && second.result() != TPageDownload::Running; },
                        15000));
    EXPECT_EQ(second.result(), TPageDownload::Succeeded) << second.ErrorText().toStdString();
    EXPECT_EQ(first.result(), TPageDownload::Succeeded) << first.ErrorText().toStdString();
    for (const auto& [kept, movie] : {std::pair{"first.swf", "tiny.swf"}, std::pair{"second.swf", "snake.swf"}}) {
        QFile in(folder.filePath(kept)), original(QStringLiteral(DEMO_SITE_DIR "/swf/") + movie);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly)) << kept;
        EXPECT_EQ(in.readAll(), original.readAll()) << kept;
    }
}

INSTANTIATE_TEST_SUITE_P(Tabs, HiddenGameTab, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "KeptRunning" : "Paused"; });

TEST_F(Pages, MovieStillLoadingAtCompletionOffersNoDownload)
{
    TWebPageEx* tab = pager_.OpenPage(QString(), true);
    tab->WebBrowser->SetMovieSettleTime(2000);
    tab->WebBrowser->Navigate(site_.Url("/slow_game.html"));
    ASSERT_TRUE(WaitForCompletion(tab));
    EXPECT_EQ(Caption(tab), "大游戏");
    EXPECT_FALSE(tab->DownloadReady);
    EXPECT_TRUE(tab->GameFileURL.isEmpty());
}

TEST_F(Pages, EmptyNLeavesAnEmptyCaptionUntilTheTitleChanges)
{
    TWebPageEx* page = Open(site_.Url("/empty_n.html"));
    EXPECT_EQ(Caption(page), "");
    EXPECT_FALSE(page->DownloadReady);
    page->WebBrowser->page()->runJavaScript(QStringLiteral("retitle()"));
    ASSERT_TRUE(WaitFor([&] { return page->Caption() == QStringLiteral("新的标题"); }));
}

// The player is fetched only for a page that has something for it to play.
TEST_F(Pages, PlayerIsLoadedOnlyWhereAMovieIs)
{
    auto playerScripts = [](TWebPageEx* page) {
        bool answered = false;
        QVariant count;
        page->WebBrowser->page()->runJavaScript(QStringLiteral("document.querySelectorAll('script[src$=\"ruffle.js\"]').length"),
                                                QWebEngineScript::MainWorld, [&](const QVariant& value) {
                                                    count = value;
                                                    answered = true;
                                                });
        EXPECT_TRUE(WaitFor([&] { return answered; }));
        return count.toInt();
    };
    EXPECT_EQ(playerScripts(Open(site_.Url("/no_game.html"))), 0);
    EXPECT_EQ(playerScripts(Open(site_.Url("/game.html"))), 1);
}

// The player's WebAssembly, which a page reads in parts so that the engine
// compiles while the rest comes, arrives whole and in order; a part is
// served only for a well-formed request.
class PlayerFileParts : public Pages {
protected:
    // The result the script leaves in window.answer once it has one.
    QString Await(TWebPageEx* page, const QString& script)
    {
        testing_support::RunScript(page->WebBrowser, QStringLiteral("window.answer = undefined; ") + script);
        QString answer;
        EXPECT_TRUE(WaitFor(
            [&] {
                answer = testing_support::RunScript(page->WebBrowser, QStringLiteral("window.answer")).toString();
                return !answer.isEmpty();
            },
            30000));
        return answer;
    }

    static QFileInfo PlayerModule()
    {
        const QFileInfoList modules = QDir(QStringLiteral(RUFFLE_DIR)).entryInfoList({QStringLiteral("*.wasm")}, QDir::Files);
        return modules.value(0);
    }
};

TEST_F(PlayerFileParts, TheModuleFetchedByAPageIsTheWholeFile)
{
    const QFileInfo module = PlayerModule();
    ASSERT_TRUE(module.exists());
    QFile file(module.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    ASSERT_TRUE(hash.addData(&file));
    TWebPageEx* page = Open(site_.Url("/no_game.html"));
    const QString answer = Await(page, QStringLiteral(R"(
        fetch("orvanzev://ruffle/%1").then(function (response) { return response.arrayBuffer(); })
          .then(function (bytes) { return crypto.subtle.digest("SHA-256", bytes).then(function (digest) {
            window.answer = bytes.byteLength + " " + Array.from(new Uint8Array(digest), function (b) {
              return (b + 256).toString(16).slice(1); }).join(""); }); })
          .catch(function (e) { window.answer = "failed: " + e; });)")
                                                .arg(module.fileName()));
    EXPECT_EQ(answer.toStdString(), QStringLiteral("%1 %2").arg(module.size()).arg(QString::fromLatin1(hash.result().toHex())).toStdString());
    EXPECT_EQ(Await(page, QStringLiteral("fetch('orvanzev://ruffle/none.wasm').then(function () { window.answer = 'served'; }, "
                                         "function () { window.answer = 'failed'; });"))
                  .toStdString(),
              "failed");
}

TEST_F(PlayerFileParts, OnlyAWellFormedRequestGetsAPart)
{
    const QFileInfo module = PlayerModule();
    ASSERT_TRUE(module.exists());
    const qint64 size = module.size();
    struct Case {
        QString query;
        std::string answer; // bytes received: the first ones, or "error"
    };
    const Case cases[] = {
        {QStringLiteral("offset=0&length=4"), "4: 0 97 115 109"},
        {QStringLiteral("offset=%1&length=4").arg(size - 2), "2"},
        {QStringLiteral("offset=%1&length=4").arg(size), "0"},
        {QStringLiteral("offset=%1&length=4").arg(size + 100), "0"},
        {QStringLiteral("offset=-1&length=4"), "error"},
        {QStringLiteral("offset=0&length=-4"), "error"},
        {QStringLiteral("offset=0&length=999999999"), "error"},
        {QStringLiteral("offset=x&length=4"), "error"},
        {QStringLiteral("offset=0"), "error"},
        {QStringLiteral("offset=0&length=4&more=1"), "error"},
    };
    TWebPageEx* page = Open(site_.Url("/no_game.html"));
    for (const Case& c : cases) {
        const QString answer = Await(page, QStringLiteral(R"(
            var request = new XMLHttpRequest();
            request.open("GET", "orvanzev://ruffle/%1?%2");
            request.responseType = "arraybuffer";
            request.onload = function () {
              var bytes = new Uint8Array(request.response);
              window.answer = String(bytes.length) + (bytes.length > 2 ? ": " + Array.from(bytes.slice(0, 4)).join(" ") : "");
            };
            request.onerror = function () { window.answer = "error"; };
            request.send();)")
                                                    .arg(module.fileName(), c.query));
        EXPECT_EQ(answer.toStdString(), c.answer) << c.query.toStdString();
    }
}

// A page that looks for the Flash plug-in before it writes its movie finds
// one, and the movie is played.
TEST_F(Pages, PageThatLooksForThePluginGetsItsMoviePlayed)
{
    TWebPageEx* page = Open(site_.Url("/detect_flash.html"));
    EXPECT_TRUE(page->DownloadReady);
    EXPECT_EQ(page->GameFileURL.toStdString(), site_.Url("/swf/tiny.swf").toStdString());
}

// A tab's caption: the game's name where the page gives one, else the
// title, cut to 30 characters or 10 Chinese ones. None of these pages
// offers a download: they have no movie, or no file named for it.
struct CaptionCase {
    friend void PrintTo(const CaptionCase& c, std::ostream* out) { *out << c.path; }
    const char* path;
    const char* caption;
};

class PageCaptions : public Pages, public testing::WithParamInterface<CaptionCase> {};

TEST_P(PageCaptions, FollowTheGamesNameOrTheTitleAndOfferNoDownload)
{
    TWebPageEx* page = Open(site_.Url(GetParam().path));
    EXPECT_EQ(Caption(page), GetParam().caption);
    EXPECT_FALSE(page->DownloadReady);
    EXPECT_TRUE(page->GameFileURL.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Titles, PageCaptions,
                         testing::Values(CaptionCase{"/title30.html", "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTT"},
                                         CaptionCase{"/title31.html", "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTT.."},
                                         CaptionCase{"/title_cn10.html", "贪吃蛇打砖块记忆翻牌"},
                                         CaptionCase{"/title_cn11.html", "贪吃蛇打砖块记忆翻牌.."},
                                         CaptionCase{"/empty_f.html", "无文件游戏"},
                                         CaptionCase{"/no_game.html", ""}));

// What the tab bar shows of a tab's text: a single '&' marks a shortcut and
// is not shown, "&&" shows one.
QString ShownByTabBar(QString text)
{
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove('&').replace('\x01', '&');
}

TEST_F(Pages, ATabShowsItsTitleAsWrittenOnOneLineAndGrabsNoKey)
{
    TWebPageEx* marked = Open(site_.Url("/title_marks.html"));
    EXPECT_EQ(marked->Caption(), QStringLiteral("Tom&Jerry &Q\u2028二\u202Egnp.exe"));
    const int index = pager_.indexOf(marked);
    EXPECT_EQ(ShownByTabBar(pager_.tabText(index)).toStdString(), "Tom&Jerry &Q 二gnp.exe");

    // A title cannot take a key of the window for its tab.
    TWebPageEx* other = Open(site_.Url("/title30.html"));
    pager_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pager_));
    QTest::keyClick(pager_.tabBar(), Qt::Key_J, Qt::AltModifier);
    QTest::qWait(100);
    EXPECT_EQ(pager_.currentWidget(), other);

    // The address in the tab's tooltip reads as written too.
    marked->WebBrowser->Navigate(site_.Url("/title31.html?a%E2%80%AEgnp.exe%E2%80%A8b"));
    EXPECT_TRUE(WaitFor([&] { return pager_.tabToolTip(index).contains("title31"); }));
    EXPECT_TRUE(pager_.tabToolTip(index).endsWith("/title31.html?agnp.exe b")) << pager_.tabToolTip(index).toStdString();
}

TEST_F(Pages, NavigationStartShowsTheAddressByItsLengthInBytes)
{
    // Addresses of exactly 40 and 41 bytes with Chinese characters in them.
    const QString base = site_.Url("/游戏/");
    const int baseBytes = int(base.toUtf8().size());
    ASSERT_LT(baseBytes, 36);
    const QString url40 = base + QString(40 - baseBytes - 3, QLatin1Char('a')) + QStringLiteral("页");
    const QString url41 = base + QString(41 - baseBytes - 3, QLatin1Char('a')) + QStringLiteral("页");
    ASSERT_EQ(url40.toUtf8().size(), 40);
    ASSERT_EQ(url41.toUtf8().size(), 41);

    TWebPageEx* page = pager_.OpenPage(QString(), true);
    QStringList shown;
    QObject::connect(page, &TWebPageEx::CaptionChanged, [&] { shown << page->Caption(); });
    for (const QString& url : {url40, url41}) {
        shown.clear();
        page->WebBrowser->Navigate(url);
        ASSERT_TRUE(WaitFor([&] { return !shown.isEmpty(); }));
        if (url == url40)
            EXPECT_EQ(shown.first().toStdString(), url40.toStdString());
        else
            EXPECT_EQ(shown.first().toStdString(), (url41.left(20) + "..").toStdString());
        ASSERT_TRUE(WaitForCompletion(page));
    }
}

TEST_F(Pages, NewWindowLinkOpensAClosableActiveTab)
{
    TWebPageEx* first = Open(site_.Url("/new_window.html"), false);
    const QString firstUrl = first->WebBrowser->LocationURL();
    const QString firstCaption = first->Caption();
    ASSERT_EQ(pager_.PageCount(), 1);
    EXPECT_EQ(pager_.tabBar()->tabButton(0, QTabBar::RightSide), nullptr);

    QWidget* surface = first->WebBrowser->focusProxy();
    ASSERT_NE(surface, nullptr);
    // A press sent the moment the page has loaded, before the view has shown
    // its first frame, can be lost on the way in (now and then with Qt
    // Quick's software renderer); a user clicks what is shown, so the click
    // is sent again while nothing has come of it.
    for (int attempt = 0; attempt < 5 && pager_.PageCount() == 1; ++attempt) {
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(100, 100));
        WaitFor([&] { return pager_.PageCount() == 2; }, 2000);
    }
    ASSERT_EQ(pager_.PageCount(), 2);
    TWebPageEx* opened = pager_.Page(1);
    EXPECT_EQ(pager_.ActivePage(), opened);
    EXPECT_TRUE(opened->ShowClose());
    EXPECT_NE(pager_.tabBar()->tabButton(1, QTabBar::RightSide), nullptr);
    ASSERT_TRUE(WaitFor([&] { return opened->Caption() == QString(30, QLatin1Char('T')); }));
    EXPECT_TRUE(opened->WebBrowser->LocationURL().endsWith("/title30.html"));
    EXPECT_EQ(first->WebBrowser->LocationURL(), firstUrl);
    EXPECT_EQ(first->Caption(), firstCaption);

    // Closing the new tab frees it and activates the first again.
    auto* close = pager_.tabBar()->tabButton(1, QTabBar::RightSide);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(pager_.PageCount(), 1);
    EXPECT_EQ(pager_.ActivePage(), first);
}

TEST_F(Pages, BackgroundTabUpdatesItsFlagsWithoutOnChange)
{
    TWebPageEx* background = Open(site_.Url("/title30.html"));
    TWebPageEx* active = Open(site_.Url("/title31.html"));
    ASSERT_EQ(pager_.ActivePage(), active);
    ASSERT_FALSE(background->CanGoBack);

    const int before = changes_;
    background->WebBrowser->Navigate(site_.Url("/game.html"));
    ASSERT_TRUE(WaitForCompletion(background));
    EXPECT_TRUE(background->CanGoBack);
    EXPECT_TRUE(background->DownloadReady);
    EXPECT_EQ(changes_, before);

    // The same changes on the active tab raise OnChange.
    active->WebBrowser->Navigate(site_.Url("/no_game.html"));
    ASSERT_TRUE(WaitForCompletion(active));
    EXPECT_GT(changes_, before);
}

TEST_F(Pages, NoDialogOfTheEngineEverAppears)
{
    QStringList seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget != &pager_ && !widget->inherits("QMenu")) {
                seen << widget->metaObject()->className();
                widget->close();
            }
        }
    });
    watch.start(20);
    TWebPageEx* page = Open(site_.Url("/dialogs.html"));
    EXPECT_EQ(page->WebBrowser->title().toStdString(), "done");
    EXPECT_TRUE(seen.isEmpty()) << seen.join(' ').toStdString();
}

// What a page's link hands to another program of the computer runs only
// once the user has said yes; without a click nothing is even asked.
TEST_F(Pages, ALinkToAnotherProgramOpensItOnlyOnTheUsersYes)
{
    // The computer's opener, as Qt finds it on the PATH, records what it
    // was given.
    QTemporaryDir bin;
    const QString opened = bin.filePath(QStringLiteral("opened"));
    {
        QFile opener(bin.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n").arg(opened).toUtf8());
        opener.close();
        opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    auto openedLines = [&] {
        QFile file(opened);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                                              : QStringList{};
    };

    TWebPageEx* page = Open(site_.Url("/outside_link.html"));
    auto questions = [&] {
        QList<QMessageBox*> shown;
        for (auto* box : page->WebBrowser->findChildren<QMessageBox*>())
            if (box->isVisible())
                shown << box;
        return shown;
    };
    QWidget* surface = page->WebBrowser->focusProxy();
    ASSERT_NE(surface, nullptr);
    auto clickUntilAsked = [&](QPoint at) {
        for (int attempt = 0; attempt < 5 && questions().isEmpty(); ++attempt) {
            QTest::mouseClick(surface, Qt::LeftButton, {}, at);
            WaitFor([&] { return !questions().isEmpty(); }, 2000);
        }
        return questions().size() == 1 ? questions().first() : nullptr;
    };
    auto answer = [](QMessageBox* box, const QString& text) {
        for (auto* button : box->buttons())
            if (button->text() == text)
                QTest::mouseClick(button, Qt::LeftButton);
    };

    // The page's own tries at load time: no question, nothing run.
    QTest::qWait(500);
    EXPECT_TRUE(questions().isEmpty());

    QMessageBox* ask = clickUntilAsked(QPoint(100, 100));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->textFormat(), Qt::PlainText);
    EXPECT_TRUE(ask->text().contains(QStringLiteral("\ntencent://message/?uin=10001&Site=%E6%B8%B8%E6%88%8F\n")))
        << ask->text().toStdString();
    answer(ask, QStringLiteral("取消"));
    ASSERT_TRUE(WaitFor([&] { return questions().isEmpty(); }));
    QTest::qWait(500);
    EXPECT_TRUE(openedLines().isEmpty()) << openedLines().join(' ').toStdString();

    ask = clickUntilAsked(QPoint(100, 100));
    ASSERT_NE(ask, nullptr);
    answer(ask, QStringLiteral("打开"));
    ASSERT_TRUE(WaitFor([&] { return !openedLines().isEmpty(); }));
    EXPECT_EQ(openedLines(), QStringList{QStringLiteral("tencent://message/?uin=10001&Site=%E6%B8%B8%E6%88%8F")});

    // One click that asks for two programs gets one question at a time.
    ask = clickUntilAsked(QPoint(100, 400));
    ASSERT_NE(ask, nullptr);
    EXPECT_TRUE(ask->text().contains(QStringLiteral("tencent://message/?uin=1\n"))) << ask->text().toStdString();
    QTest::qWait(800);
    EXPECT_EQ(questions().size(), 1);
    answer(questions().first(), QStringLiteral("取消"));
    EXPECT_TRUE(WaitFor([&] { return questions().isEmpty(); }));
    EXPECT_EQ(openedLines().size(), 1);
}

TEST_F(Pages, FrameNavigationKeepsTheGamesCaption)
{
    TWebPageEx* page = Open(site_.Url("/frame_game.html"));
    ASSERT_EQ(Caption(page), "框架游戏");
    bool frameStarted = false;
    QObject::connect(page->WebBrowser, &TEmbeddedWB::OnBeforeNavigate2,
                     [&](TEmbeddedWB*, QObject* pDisp, const QUrl&, bool&) { frameStarted = frameStarted || !pDisp; });
    page->WebBrowser->page()->runJavaScript(QStringLiteral("document.getElementById('frame').src = '/title31.html'"));
    ASSERT_TRUE(WaitFor([&] { return frameStarted; }));
    EXPECT_TRUE(WaitFor([&] { return page->Caption() == QStringLiteral("框架游戏"); })) << Caption(page);
    EXPECT_EQ(page->GameName.toStdString(), "框架游戏");

    // Still so once the frame's document has loaded.
    QVariant frameTitle;
    ASSERT_TRUE(WaitFor([&] {
        bool answered = false;
        page->WebBrowser->page()->runJavaScript(QStringLiteral("document.getElementById('frame').contentDocument.title"),
                                                QWebEngineScript::MainWorld, [&](const QVariant& v) {
                                                    frameTitle = v;
                                                    answered = true;
                                                });
        WaitFor([&] { return answered; });
        return frameTitle.toString().size() == 31;
    }));
    EXPECT_EQ(Caption(page), "框架游戏");
    EXPECT_EQ(page->GameName.toStdString(), "框架游戏");
    EXPECT_FALSE(page->DownloadReady);
}

// A page that turns its frames over every 30 ms gets twenty frame loads at
// once and then twenty a second.
TEST_F(Pages, FramesTurnedOverWithoutPauseAreHeldToTwentyLoadsASecond)
{
    TWebPageEx* page = Open(site_.Url("/no_game.html"));
    int frameLoads = 0;
    QObject::connect(page->WebBrowser, &TEmbeddedWB::OnBeforeNavigate2,
                     [&](TEmbeddedWB*, QObject* pDisp, const QUrl&, bool&) { frameLoads += pDisp ? 0 : 1; });
    page->WebBrowser->Navigate(site_.Url("/rotating_frames.html"));
    WaitFor([] { return false; }, 3000);
    // The page asks for a hundred a second.
    EXPECT_GT(frameLoads, 20);
    EXPECT_LE(frameLoads, 20 + 4 * 20) << "over three seconds";
    EXPECT_TRUE(page->WebBrowser->LocationURL().endsWith("/rotating_frames.html"));
}

// Processor time of the calling thread, in milliseconds: unlike the clock,
// it does not grow while the machine runs other programs.
double ThreadBusyMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// A page with a name of 10 MB, an address of 1 MB and a title that keeps
// changing: the window answers all along, and the tab shows bounded texts.
TEST_F(Pages, HugePageTextsNeverStallTheWindow)
{
    TWebPageEx* page = Open(site_.Url("/no_game.html"));
    int titleChanges = 0;
    QObject::connect(page->WebBrowser, &TEmbeddedWB::OnTitleChange, [&] { ++titleChanges; });
    // The two longest stretches of work of the user interface thread
    // between two ticks of a timer that asks for it every 10 ms.
    double last = ThreadBusyMilliseconds(), longest = 0, second = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = ThreadBusyMilliseconds();
        const double stretch = now - last;
        second = std::max(second, std::min(longest, stretch));
        longest = std::max(longest, stretch);
        last = now;
    });
    tick.start(10);
    page->WebBrowser->Navigate(site_.Url("/huge_name.html"));
    ASSERT_TRUE(WaitForCompletion(page));
    const int changesAtCompletion = titleChanges;
    EXPECT_TRUE(WaitFor([&] { return titleChanges > changesAtCompletion + 100; }));
    tick.stop();
    // The engine takes in the address of a megabyte once, on this thread,
    // before the program can cut it: one stretch that costs what the host's
    // memory costs (20-36 ms on one machine, 67-88 ms on another). Every
    // other stretch, with the page changing all the while, stays short.
    EXPECT_LT(second, 50) << "the window did not answer for this long again, in ms";
    EXPECT_LT(longest, 150) << "the longest time the window did not answer, in ms";

    EXPECT_EQ(page->GameName, QString(4096, QChar(0x540D)));
    EXPECT_EQ(page->Caption(), QString(20, QChar(0x540D)) + "..");
    const int index = pager_.indexOf(page);
    EXPECT_EQ(pager_.tabText(index), page->Caption());
    EXPECT_LE(pager_.tabToolTip(index).size(), 1026);
    EXPECT_TRUE(page->WebBrowser->LocationURL().startsWith(pager_.tabToolTip(index).chopped(2)));
    // The address of a megabyte is cut back in place: the page stays.
    EXPECT_TRUE(WaitFor([&] { return page->WebBrowser->LocationURL().size() == 64 * 1024; }))
        << page->WebBrowser->LocationURL().size();
    EXPECT_TRUE(page->WebBrowser->LocationURL().startsWith(site_.Url("/huge_name.html#aaaa")));
}

TEST_F(Pages, TheEngineSpeaksTheWindowsLanguage)
{
    TWebPageEx* page = Open(site_.Url("/title30.html"));
    EXPECT_EQ(testing_support::RunScript(page->WebBrowser, QStringLiteral("navigator.languages[0]")).toString(),
              QStringLiteral("zh"));
    // The engine's own page for an address where nothing answers.
    page->WebBrowser->Navigate(QStringLiteral("http://127.0.0.1:%1/").arg(testing_support::FreePort()));
    ASSERT_TRUE(WaitForCompletion(page));
    const QString text =
        testing_support::RunScript(page->WebBrowser, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
    EXPECT_TRUE(text.contains(QStringLiteral("无法访问此网站"))) << text.toStdString();
}

TEST_F(Pages, OpenPageMakesTheNewTabActiveWithOneOnChange)
{
    Open(site_.Url("/title30.html"), false);
    const int before = changes_;
    TWebPageEx* page = pager_.OpenPage(QString(), true);
    EXPECT_EQ(changes_, before + 1);
    EXPECT_EQ(pager_.ActivePage(), page);
    EXPECT_EQ(pager_.tabBar()->tabButton(0, QTabBar::RightSide), nullptr);
    EXPECT_NE(pager_.tabBar()->tabButton(1, QTabBar::RightSide), nullptr);
}

} // namespace

namespace {

// The program's fetch for pages answers what it cannot take as the
// engine's own fetch does: with a rejected promise, never by throwing.
TEST_F(Pages, FetchRejectsAnAddressItCannotTakeAsTheEnginesDoes)
{
    TWebPageEx* page = Open(site_.Url("/no_game.html"));
    const QString outcome = testing_support::RunScript(page->WebBrowser, QStringLiteral(R"JS(
      (function () {
        var seen = [];
        ["http://a%00b/x", "http://[::1/x", "http://%zz/"].forEach(function (address) {
          try {
            var answer = fetch(address);
            seen.push(answer instanceof Promise ? "promise" : "other");
            answer.catch(function () {});
          } catch (e) { seen.push("threw"); }
        });
        return seen.join(" ");
      })())JS")).toString();
    EXPECT_EQ(outcome.toStdString(), "promise promise promise");
}

TEST_F(Pages, DocumentAnswersFromThePagesOwnScriptWorld)
{
    TWebPageEx* page = Open(site_.Url("/document.html"));
    THTMLDocument* document = page->WebBrowser->Document();
    QStringList answers;
    document->title([&](const QString& v) { answers << "title:" + v; });
    document->domain([&](const QString& v) { answers << "domain:" + v; });
    document->ScriptVariable("n", [&](std::optional<QString> v) { answers << "n:" + v.value_or("(none)"); });
    document->ScriptVariable("missing", [&](std::optional<QString> v) { answers << "missing:" + v.value_or("(none)"); });
    document->CallFunction("remember", {"游戏", "</script>\"'"}, [&](bool ok) { answers << QString("call:%1").arg(ok); });
    document->ScriptVariable("called", [&](std::optional<QString> v) { answers << "called:" + v.value_or("(none)"); });
    document->CallFunction("fails", {}, [&](bool ok) { answers << QString("fails:%1").arg(ok); });
    document->CallFunction("nothing", {}, [&](bool ok) { answers << QString("nothing:%1").arg(ok); });
    document->SetElementDisplay("named", "none", [&](bool ok) { answers << QString("named:%1").arg(ok); });
    document->SetElementDisplay("absent", "none", [&](bool ok) { answers << QString("absent:%1").arg(ok); });
    document->elementFromPoint(20, 20, [&](const THTMLDocument::ElementInfo& e) {
        answers << "at:" + e.id + "/" + e.className + "/" + e.innerText;
    });
    document->execScript("document.getElementsByName('named')[0].style.display",
                         [&](const QVariant& v) { answers << "display:" + v.toString(); });
    ASSERT_TRUE(WaitFor([&] { return answers.size() == 12; }));
    EXPECT_EQ(answers.join('\n').toStdString(),
              "title:文档\ndomain:127.0.0.1\nn:42\nmissing:(none)\ncall:1\ncalled:游戏|</script>\"'\n"
              "fails:0\nnothing:0\nnamed:1\nabsent:0\nat:box/gamelocal/贪吃蛇\ndisplay:none");
}

} // namespace
