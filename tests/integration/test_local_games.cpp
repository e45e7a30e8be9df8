// Downloaded games played from the left view: each reaches its own files and
// nothing else, and runs in a page process apart from the program's own
// pages (the toolbar and the left view).
#include "RunningMainWindow.h"
#include "browser/BrowserProfile.h"
#include "library/GameLibrary.h"

#include <QElapsedTimer>
#include <QWebEnginePage>

#include <memory>
#include <signal.h>

using testing_support::WaitFor;

namespace {

// Each test starts the program with two local games already in its list. The first game's file is
// the probe, with a folder of its own holding level.txt. The second game's file is the busy game.
// A stray other.swf sits beside them, and no entry names it.
class LocalGames : public testing_support::RunningMainWindow {
protected:
    void SetUp() override
    {
        folder_.Write("Data/gamelocal.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>"
                                            "<item><txt>探针</txt><url><![CDATA[20260101000001.swf]]></url></item>"
                                            "<item><txt>不停</txt><url><![CDATA[20260101000002.swf]]></url></item>"
                                            "</list>");
        // The copies must succeed before Start, because the program reads the list and the Flash
        // folder when it starts.
        Copy(QStringLiteral(DEMO_SITE_DIR "/swf/probe.swf"), "Data/Flash/20260101000001.swf");
        Copy(QStringLiteral(DEMO_SITE_DIR "/swf/busy.swf"), "Data/Flash/20260101000002.swf");
        folder_.Write("Data/Flash/other.swf", "another game");
        QDir().mkpath(folder_.Path("Data/Flash/20260101000001"));
        // The probe reports own=ok with exactly this content, so changing the text here means
        // changing the expected report too.
        folder_.Write("Data/Flash/20260101000001/level.txt", "own-file");
        Start();
    }
    void Copy(const QString& from, const QString& to) { ASSERT_TRUE(QFile::copy(from, folder_.Path(to))); }

    // Picks the named game in the local list and plays it, then expects exactly one new page. It
    // returns the last page, taking the new tab to be appended at the end of the pager.
    TWebPageEx* Play(const QString& name)
    {
        const int before = form_->pager_web->PageCount();
        form_->Library->Pick(platform::ListKind::Local, name);
        form_->Library->PlayPicked();
        EXPECT_EQ(form_->pager_web->PageCount(), before + 1);
        return form_->pager_web->Page(form_->pager_web->PageCount() - 1);
    }
    // Whether a page answers a script within the deadline.
    static bool Answers(TEmbeddedWB* view, int milliseconds)
    {
        // The flag is shared with the callback. A page that answers after the deadline then writes
        // into memory still owned by the callback, not into a finished stack frame.
        auto answered = std::make_shared<bool>(false);
        // A busy page never runs the callback, so WaitFor gives false once the deadline passes.
        view->page()->runJavaScript(QStringLiteral("1"), QWebEngineScript::ApplicationWorld,
                                    [answered](const QVariant&) { *answered = true; });
        return WaitFor([answered] { return *answered; }, milliseconds);
    }
    // The process id of the view's renderer. It is 0 while the view has none, which is why the
    // game's id is checked against 0.
    static qint64 Pid(TEmbeddedWB* view) { return view->page()->renderProcessPid(); }
};

TEST_F(LocalGames, AGameReadsItsOwnFilesAndNothingElse)
{
    TWebPageEx* tab = Play(QStringLiteral("探针"));
    // The probe writes one field per target into its title: the system file, Config.dat,
    // gamelocal.xml, the stray other.swf, and its own level.txt. Only its own file may be read.
    const QString expected = QStringLiteral("hostname=error | config=error | list=error | other=error | own=ok:own-file");
    QString report;
    EXPECT_TRUE(WaitFor([&] { return (report = tab->WebBrowser->title()).startsWith("hostname="); }))
        << report.toStdString();
    EXPECT_EQ(report.toStdString(), expected.toStdString());
    // The page itself can no more read the disk than the game can.
    for (const QString& address : {QStringLiteral("file:///etc/hostname"), QStringLiteral("../Config.dat"),
                                   QStringLiteral("%2e%2e/Config.dat"), QStringLiteral("..%2fgamelocal.xml"),
                                   QStringLiteral("20260101000001%2f..%2f..%2fConfig.dat"),
                                   QStringLiteral("20260101000001/..%5c..%5cConfig.dat")}) {
        // __read is reset first, so the wait below sees this address's outcome and not the
        // previous one's. Each relative address tries to climb out of the game's folder with plain
        // or percent-encoded dots, slashes or backslashes.
        RunIn(tab->WebBrowser, QStringLiteral("window.__read = ''; var r = new XMLHttpRequest(); r.open('GET', '%1');"
                                              " r.onload = function () { window.__read = 'read ' + r.status; };"
                                              " r.onerror = function () { window.__read = 'refused'; }; r.send();")
                                   .arg(address));
        QString answer;
        EXPECT_TRUE(WaitFor([&] { return !(answer = RunIn(tab->WebBrowser, "window.__read").toString()).isEmpty(); }))
            << address.toStdString();
        EXPECT_EQ(answer.toStdString(), "refused") << address.toStdString();
    }
    // Nor go there.
    RunIn(tab->WebBrowser, "location.href = 'file:///etc/hostname'");
    // Navigation is refused if the page's address never turns into a file URL within two seconds.
    EXPECT_FALSE(WaitFor([&] { return tab->WebBrowser->page()->url().isLocalFile(); }, 2000));
}

TEST_F(LocalGames, AWebPageCannotReachALocalGame)
{
    TWebPageEx* game = Play(QStringLiteral("探针"));
    ASSERT_TRUE(WaitFor([&] { return game->WebBrowser->title().startsWith("hostname="); }));
    const QUrl page = game->WebBrowser->page()->url();
    // The game's origin is its scheme and host, taken from the player page's address.
    const QString origin = page.scheme() + "://" + page.host();

    TWebPageEx* web = form_->pager_web->OpenPage(site_.Url("/title30.html"), true);
    ASSERT_TRUE(WaitForTab(web));
    // The request starts from 'waiting', so only an error callback can turn it into 'refused'. A
    // successful load would show 'read' and its status instead.
    RunIn(web->WebBrowser, QStringLiteral("window.__read = 'waiting'; var r = new XMLHttpRequest();"
                                          " r.open('GET', '%1/20260101000001.swf');"
                                          " r.onload = function () { window.__read = 'read ' + r.status; };"
                                          " r.onerror = function () { window.__read = 'refused'; }; r.send();")
                               .arg(origin));
    EXPECT_TRUE(WaitFor([&] { return RunIn(web->WebBrowser, "window.__read").toString() == "refused"; }))
        << RunIn(web->WebBrowser, "window.__read").toString().toStdString();
    // Nor open its player page.
    RunIn(web->WebBrowser, QStringLiteral("location.href = '%1'").arg(page.toString()));
    // If the player page loaded in the web tab, the probe would set a title beginning with
    // hostname=.
    EXPECT_FALSE(WaitFor([&] { return web->WebBrowser->title().startsWith("hostname="); }, 3000));
}

TEST_F(LocalGames, ADeletedGamesOriginAnswersNothing)
{
    TWebPageEx* tab = Play(QStringLiteral("探针"));
    ASSERT_TRUE(WaitFor([&] { return tab->WebBrowser->title().startsWith("hostname="); }));
    QUrl player = tab->WebBrowser->page()->url();
    // Each check loads the address in a fresh page on the program's profile and returns
    // loadFinished's ok flag. Nothing cached in the game's tab can influence the result.
    const auto loads = [&](const QUrl& address) {
        QWebEnginePage page(BrowserProfile());
        QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
        page.load(address);
        EXPECT_TRUE(WaitFor([&] { return !finished.isEmpty(); }));
        return !finished.isEmpty() && finished.first().first().toBool();
    };
    ASSERT_TRUE(loads(player)) << "the game's origin answers while the game is there";

    form_->Library->Pick(platform::ListKind::Local, QStringLiteral("探针"));
    // Deleting removes the game's file, checked next. After that, both the player page and the
    // saves page of the same origin must fail to load.
    form_->Library->DeletePicked();
    ASSERT_FALSE(QFile::exists(folder_.Path("Data/Flash/20260101000001.swf")));
    EXPECT_FALSE(loads(player)) << "the player page of a deleted game";
    player.setPath(QStringLiteral("/saves.htm"));
    EXPECT_FALSE(loads(player)) << "its page for the saved data";
}

TEST_F(LocalGames, AGameHasAPageProcessApartFromTheProgramsPagesAndTheWebs)
{
    TWebPageEx* tab = Play(QStringLiteral("探针"));
    ASSERT_TRUE(WaitFor([&] { return tab->WebBrowser->title().startsWith("hostname="); }));
    const qint64 game = Pid(tab->WebBrowser);
    const qint64 top = Pid(form_->wb_top);
    const qint64 left = Pid(form_->wb_left);
    const qint64 web = Pid(Home()->WebBrowser);
    // A zero id would make every inequality below pass without proving anything.
    ASSERT_NE(game, 0);
    EXPECT_NE(game, top);
    EXPECT_NE(game, left);
    EXPECT_NE(game, web);
    // Nor does a game of the web, in the first tab.
    EXPECT_NE(web, top);
    EXPECT_NE(web, left);

    // The game's process ending leaves the toolbar, the left view and the
    // web's tabs alive.
    ASSERT_EQ(::kill(pid_t(game), SIGKILL), 0);
    ASSERT_TRUE(WaitFor([&] { return Pid(tab->WebBrowser) != game; }));
    EXPECT_EQ(Pid(form_->wb_top), top);
    EXPECT_EQ(Pid(form_->wb_left), left);
    EXPECT_EQ(Pid(Home()->WebBrowser), web);
    // An equal id alone could belong to a process that no longer answers, so each page must also
    // run a script.
    EXPECT_TRUE(Answers(Home()->WebBrowser, 5000));
    EXPECT_TRUE(Answers(form_->wb_top, 5000));
    EXPECT_TRUE(Answers(form_->wb_left, 5000));
}

TEST_F(LocalGames, ABusyGameDoesNotDelayAToolbarClick)
{
    // Where the button is, asked while the toolbar can still be asked anything.
    const QVariantList box = RunInTop("(function(){var r=document.getElementById('ShowLeftView').getBoundingClientRect();"
                                      "return [r.left+r.width/2,r.top+r.height/2];})()")
                                 .toList();
    ASSERT_EQ(box.size(), 2);
    TWebPageEx* tab = Play(QStringLiteral("不停"));
    ASSERT_TRUE(WaitFor([&] { return tab->WebBrowser->title() == "busy"; }));
    // If the busy game still answered within two seconds, it would not prove the click below goes
    // through while a page is blocked.
    ASSERT_FALSE(Answers(tab->WebBrowser, 2000)) << "the game is not busy";

    QElapsedTimer clock;
    clock.start();
    // The click goes to the web view's focus proxy at the button's centre, with the coordinates
    // truncated to whole pixels. The elapsed time is reported if the left panel does not hide.
    QTest::mouseClick(form_->wb_top->focusProxy(), Qt::LeftButton, {}, QPoint(int(box[0].toDouble()), int(box[1].toDouble())));
    EXPECT_TRUE(WaitFor([&] { return form_->pnl_left->isHidden(); }, 5000)) << "after " << clock.elapsed() << " ms";
}

} // namespace
