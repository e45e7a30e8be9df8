// Collecting and downloading on the running main window, with real clicks
// on the toolbar and a download server on 127.0.0.1.
#include "MissingProof.h"
#include "DialogAnswerer.h"
#include "FileDialogAnswerer.h"
#include "ProcessTree.h"
#include "StallMeter.h"
#include "RunningMainWindow.h"
#include "library/GameLibrary.h"
#include "library/GameSaves.h"
#include "library/TGameList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QXmlStreamReader>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using testing_support::DialogAnswerer;
using testing_support::WaitFor;

namespace {

class Library : public testing_support::RunningMainWindow {
protected:
    void SetUp() override
    {
        for (const char* list : {"gamefavorites.xml", "gamelocal.xml"})
            QFile::copy(QStringLiteral(DATA_DIR "/") + list, folder_.Path(QStringLiteral("Data/") + list));
        Start();
    }
    void TearDown() override
    {
        for (const char* list : {"gamefavorites.xml", "gamelocal.xml"})
            std::system(("chattr -i '" + folder_.Path(QStringLiteral("Data/") + list).toStdString() + "' 2>/dev/null").c_str());
        RunningMainWindow::TearDown();
    }

    TWebPageEx* OpenTab(const QString& path)
    {
        TWebPageEx* tab = form_->pager_web->OpenPage(site_.Url(path), true);
        EXPECT_TRUE(WaitFor([&] { return tab->WebBrowser->ReadyState() == 4 && !tab->Busy; }));
        return tab;
    }
    QByteArray List(const char* kind) const { return folder_.Read(QStringLiteral("Data/%1.xml").arg(kind)); }
    // What Data/Flash holds besides the local player page.
    QStringList Games() const
    {
        QStringList files = QDir(folder_.Path("Data/Flash")).entryList(QDir::Files | QDir::Hidden);
        files.removeAll(QStringLiteral("swf.htm"));
        return files;
    }
    // The entries the left view shows for a kind, by their visible text.
    QStringList Shown(const char* kind)
    {
        return RunIn(form_->wb_left,
                     QStringLiteral("Array.prototype.map.call(document.querySelectorAll('.%1'),function(e){return e.textContent;})")
                         .arg(kind))
            .toStringList();
    }
    bool WaitForShown(const char* kind, const QStringList& expected)
    {
        QStringList last;
        const bool ok = WaitFor([&] { return (last = Shown(kind)) == expected; }, 10000);
        EXPECT_EQ(last.join('|').toStdString(), expected.join('|').toStdString());
        return ok;
    }
    // Clicks a toolbar command and waits for the dialogs it brings.
    QStringList Command(const QString& id, int messages, bool cancelProgress = false, bool* progressSeen = nullptr)
    {
        DialogAnswerer answerer(cancelProgress);
        Click(id);
        EXPECT_TRUE(WaitFor([&] { return answerer.messages.size() >= messages; }, 30000));
        if (messages == 0)
            WaitFor([&] { return false; }, 800); // give a wrong message the chance to show
        if (progressSeen)
            *progressSeen = answerer.progressSeen;
        return answerer.messages;
    }
    // Two clicks on a toolbar command as fast as a user's double click.
    QStringList DoubleCommand(const QString& id, int messages)
    {
        DialogAnswerer answerer;
        const QVariantList box = RunInTop(QStringLiteral("(function(){var r=document.getElementById('%1')"
                                                         ".getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()")
                                              .arg(id))
                                     .toList();
        const QPoint point(int(box.value(0).toDouble()), int(box.value(1).toDouble()));
        QTest::mouseClick(form_->wb_top->focusProxy(), Qt::LeftButton, {}, point);
        QTest::mouseClick(form_->wb_top->focusProxy(), Qt::LeftButton, {}, point);
        EXPECT_TRUE(WaitFor([&] { return answerer.messages.size() >= messages; }, 60000));
        WaitFor([&] { return false; }, 1500); // give a second download the chance to end
        return answerer.messages;
    }
    // Whether a list file is XML that a strict reader takes whole.
    bool WellFormed(const char* kind) const
    {
        QXmlStreamReader reader(List(kind));
        while (!reader.atEnd())
            reader.readNext();
        EXPECT_FALSE(reader.hasError()) << kind << ": " << reader.errorString().toStdString();
        return !reader.hasError();
    }
    // What the loader game reports once it has played: its level, its part,
    // its address and its plays so far.
    QString LoaderReport(TWebPageEx* tab)
    {
        return RunIn(tab->WebBrowser, "document.documentElement.getAttribute('data-report')").toString();
    }
    // The loader game's tab once the game has played on the site and offers
    // its download; null, with a failure, when it does not.
    TWebPageEx* PlayedLoaderTab()
    {
        TWebPageEx* tab = OpenTab("/swf/loader_page.html");
        if (WaitFor([&] { return LoaderReport(tab).endsWith(" plays=1"); }) && WaitFor([&] { return tab->DownloadReady; }))
            return tab;
        ADD_FAILURE() << "the loader game did not play: " << LoaderReport(tab).toStdString();
        return nullptr;
    }
    // Keeps the page's own script running for 14 s, longer than the program
    // waits for the page's answer.
    // Keeps the page's script busy for milliseconds, from the next turn.
    void HoldBusy(TWebPageEx* tab, int milliseconds)
    {
        RunIn(tab->WebBrowser,
              QStringLiteral("setTimeout(function(){var t=Date.now();while(Date.now()-t<%1);},0);1").arg(milliseconds));
    }
    // True once the page answers again.
    bool WaitUntilAnswering(TWebPageEx* tab)
    {
        bool answers = false;
        tab->WebBrowser->page()->runJavaScript("1", QWebEngineScript::MainWorld, [&](const QVariant&) { answers = true; });
        return WaitFor([&] { return answers; }, 20000);
    }
    // Plays the loader game on the site once, downloads it and stops the
    // site; the game's file name, empty when any of it failed.
    QString DownloadTheLoaderGameAndGoOffline()
    {
        if (!PlayedLoaderTab() || Command("Down_active_click", 1) != QStringList{"该游戏下载成功！"})
            return {};
        site_.Stop();
        return Games().value(0);
    }
    // Plays the local game name in a new tab until it reports its plays;
    // empty when it never does. The engine hands what a page stored to
    // other pages a moment later, on a busy computer later still: this
    // waits until what the play saved reaches the game's storage, where
    // the program and the next play read it.
    QString PlaysOffline(const QString& name)
    {
        const QString progress = QStringLiteral("127.0.0.1/swf/loader.swf/progress");
        std::optional<QString> file;
        {
            const TGameList list(ListFile("gamelocal"));
            if (const std::optional<int> entry = list.Find(TGameList::Name, name))
                file = list.Text(*entry, TGameList::Address);
        }
        TGameSaves saves(folder_.Path("Data/Flash"));
        const auto stored = [&] { return file ? saves.Read(*file).value_or(QVariantMap()).value(progress) : QVariant(); };
        const QVariant before = stored();
        form_->Library->Pick(platform::ListKind::Local, name);
        form_->Library->PlayPicked();
        TWebPageEx* tab = form_->pager_web->ActivePage();
        QString report;
        WaitFor([&] { return (report = LoaderReport(tab)).contains(" plays="); }, 20000);
        WaitFor([&] { return stored() != before; }, 15000);
        return report.section(QStringLiteral(" plays="), 1);
    }
    // Adds the demo site's tiny game, copied into outside, as the local game name.
    void AddTinyGame(const QTemporaryDir& outside, const QString& name)
    {
        const QString movie = outside.filePath(name + ".swf");
        ASSERT_TRUE(QFile::copy(QStringLiteral(DEMO_SITE_DIR "/swf/tiny.swf"), movie));
        DialogAnswerer answerer;
        form_->Library->AddLocalGames({movie});
        ASSERT_EQ(answerer.Answered().join('|').toStdString(), ("已添加“" + name + "”。").toStdString());
    }
    void SetImmutable(const char* kind)
    {
        ASSERT_EQ(std::system(("chattr +i '" + folder_.Path(QStringLiteral("Data/%1.xml").arg(kind)).toStdString() + "'").c_str()), 0);
    }
};

// The program gives a page that does not answer three seconds, and the page
// that reaches a game's saves five, not ten and fifteen: cases about pages
// that never answer take no longer than they must.
class LibraryWithShortWaits : public Library {
protected:
    void SetUp() override
    {
        pageAnswerMs_ = 3000;
        savesPageMs_ = 5000;
        Library::SetUp();
    }
    // Longer than the program waits, with time for a second question.
    static constexpr int kBusyMs = 7000;
};

TEST_F(Library, CollectAddsThePageOnceAndTheLeftViewRedraws)
{
    TWebPageEx* tab = OpenTab("/game.html");
    EXPECT_EQ(Command("Collect", 1), QStringList{"该游戏收藏成功！"});
    TGameList list(ListFile("gamefavorites"));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Text(0, TGameList::Name), "测试游戏页面");
    EXPECT_EQ(list.Text(0, TGameList::Address), tab->WebBrowser->LocationURL());
    WaitForShown("gamefavorites", {"测试游戏页面"});

    const QByteArray before = List("gamefavorites");
    EXPECT_EQ(Command("Collect", 1), QStringList{"该游戏已经收藏！"});
    EXPECT_EQ(List("gamefavorites"), before);
}

// A page that shows itself while an image of it still loads is collected
// at once, with its own title.
TEST_F(Library, APageStillLoadingIsCollected)
{
    TWebPageEx* tab = form_->pager_web->OpenPage(site_.Url("/held_image.html"), true);
    ASSERT_TRUE(WaitFor([&] { return tab->WebBrowser->page()->title() == "图片还在载入"; }));
    ASSERT_TRUE(tab->WebBrowser->Busy()) << "the image came too soon";
    EXPECT_EQ(Command("Collect", 1), QStringList{"该游戏收藏成功！"});
    EXPECT_TRUE(tab->WebBrowser->Busy());
    TGameList list(ListFile("gamefavorites"));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Text(0, TGameList::Name), "图片还在载入");
    EXPECT_EQ(list.Text(0, TGameList::Address), site_.Url("/held_image.html"));
}

// A page busy in its own script cannot give its title: the user is told so
// in time, and the late answer collects nothing behind their back.
TEST_F(LibraryWithShortWaits, CollectOnAPageThatDoesNotAnswerSaysSoAndLaterChangesNothing)
{
    TWebPageEx* tab = OpenTab("/game.html");
    const QByteArray before = List("gamefavorites");
    HoldBusy(tab, kBusyMs);
    {
        DialogAnswerer answerer;
        Click("Collect");
        // A second click while the page is asked adds no question of its own.
        WaitFor([&] { return false; }, 100);
        Click("Collect");
        EXPECT_TRUE(WaitFor([&] { return !answerer.messages.isEmpty(); }, 12000));
        EXPECT_EQ(answerer.messages, QStringList{"收藏失败：游戏页面没有回应，请稍后再试。"});

        ASSERT_TRUE(WaitUntilAnswering(tab));
        WaitFor([&] { return false; }, 800); // the late title arrives
        EXPECT_EQ(answerer.messages.size(), 1) << answerer.messages.join('|').toStdString();
        EXPECT_EQ(List("gamefavorites"), before);
    }
    EXPECT_EQ(Command("Collect", 1), QStringList{"该游戏收藏成功！"}) << "once the page answers";
}

TEST_F(Library, PagesWithOneTitleAndWithoutTitleAreAllCollected)
{
    for (const char* path : {"/game.html?a", "/game.html?b", "/no_game.html", "/title_html.html"}) {
        OpenTab(path);
        EXPECT_EQ(Command("Collect", 1), QStringList{"该游戏收藏成功！"}) << path;
    }
    TGameList list(ListFile("gamefavorites"));
    ASSERT_EQ(list.Count(), 4);
    EXPECT_TRUE(list.Text(1, TGameList::Address).endsWith("/game.html?b"));
    EXPECT_EQ(list.Value(2, TGameList::Name), std::nullopt);
    const QString markup = "<img src=x onerror=\"document.title='hacked'\"> & 游戏";
    EXPECT_EQ(list.Text(3, TGameList::Name), markup);
    // The title that looks like markup is shown as those characters.
    WaitForShown("gamefavorites", {"测试游戏页面", "测试游戏页面", "", markup});
    EXPECT_EQ(RunIn(form_->wb_left, "document.querySelectorAll('#gamefavorites img').length").toInt(), 0);
}

TEST_F(Library, DownloadStoresTheGameByTimestampOnce)
{
    TWebPageEx* tab = OpenTab("/game.html");
    ASSERT_TRUE(WaitFor([&] { return tab->DownloadReady; }));
    EXPECT_EQ(Command("Down_active_click", 1), QStringList{"该游戏下载成功！"});
    const QStringList games = Games();
    ASSERT_EQ(games.size(), 1);
    EXPECT_TRUE(QRegularExpression("^\\d{14}\\.swf$").match(games[0]).hasMatch()) << games[0].toStdString();
    QFile original(QStringLiteral(DEMO_SITE_DIR "/swf/tiny.swf"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(folder_.Read("Data/Flash/" + games[0]), original.readAll());
    TGameList list(ListFile("gamelocal"));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Text(0, TGameList::Name), "测试游戏");
    EXPECT_EQ(list.Text(0, TGameList::Address), games[0]);
    WaitForShown("gamelocal", {"测试游戏"});

    const QByteArray before = List("gamelocal");
    EXPECT_EQ(Command("Down_active_click", 1), QStringList{"该游戏已经下载！"});
    EXPECT_EQ(List("gamelocal"), before);
    EXPECT_EQ(Games(), games);
}

// A page that declares no game offers the movie its largest player loaded,
// under the page's title, and the download keeps exactly that file.
struct MoviePage {
    friend void PrintTo(const MoviePage& c, std::ostream* out) { *out << c.page; }
    const char* page;
    const char* movie; // the offered address's path; nullptr: no offer
    const char* name;
};

class LibraryMoviePages : public Library, public testing::WithParamInterface<MoviePage> {};

TEST_P(LibraryMoviePages, OfferTheMovieThePlayerLoaded)
{
    const MoviePage& c = GetParam();
    TWebPageEx* tab = OpenTab(c.page);
    if (!c.movie) {
        EXPECT_FALSE(WaitFor([&] { return tab->DownloadReady; }, 3000));
        EXPECT_TRUE(tab->GameFileURL.isEmpty());
        return;
    }
    ASSERT_TRUE(WaitFor([&] { return tab->DownloadReady; }));
    EXPECT_EQ(tab->GameFileURL, site_.Url(c.movie));
    EXPECT_EQ(tab->MovieName, QString::fromUtf8(c.name));
    EXPECT_TRUE(tab->GameName.isEmpty()) << "the page declared no game";

    EXPECT_EQ(Command("Down_active_click", 1), QStringList{"该游戏下载成功！"});
    const QStringList games = Games();
    ASSERT_EQ(games.size(), 1);
    QFile original(QStringLiteral(DEMO_SITE_DIR) + QString::fromUtf8(c.movie));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(folder_.Read("Data/Flash/" + games[0]), original.readAll());
    TGameList list(ListFile("gamelocal"));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Text(0, TGameList::Name), QString::fromUtf8(c.name));
    EXPECT_EQ(list.Text(0, TGameList::Address), games[0]);
}

INSTANTIATE_TEST_SUITE_P(Pages, LibraryMoviePages,
                         testing::Values(MoviePage{"/movie_page.html", "/swf/tiny.swf", "任意电影页面"},
                                         MoviePage{"/two_movies.html", "/swf/snake.swf", "两个电影"},
                                         MoviePage{"/redirected_movie.html", "/swf/tiny.swf", "跳转的电影"},
                                         MoviePage{"/missing_movie.html", nullptr, ""},
                                         MoviePage{"/no_game.html", nullptr, ""},
                                         // declares an empty name: the plain contract, which offers nothing
                                         MoviePage{"/empty_n.html", nullptr, ""}));

TEST_F(Library, ADeclaredGameWinsOverTheMovieItPlays)
{
    TWebPageEx* tab = OpenTab("/game.html");
    ASSERT_TRUE(WaitFor([&] { return tab->DownloadReady; }));
    EXPECT_EQ(tab->GameName, "测试游戏");
    EXPECT_TRUE(tab->MovieName.isEmpty());
    EXPECT_EQ(tab->DownloadName(), "测试游戏");
}

// A game of several files: the movie loads a level and a second movie by
// relative addresses. The download keeps them beside it, and the offline
// copy plays with them when no server answers any more.
TEST_F(Library, AGameOfSeveralFilesIsKeptWholeAndPlaysOffline)
{
    const auto report = [&](TWebPageEx* tab) { return LoaderReport(tab); };
    TWebPageEx* tab = OpenTab("/swf/loader_page.html");
    const QString played = "level=forest part=ok at=" + site_.Url("/swf/loader.swf");
    ASSERT_TRUE(WaitFor([&] { return report(tab) == played + " plays=1"; })) << report(tab).toStdString();
    ASSERT_TRUE(WaitFor([&] { return tab->DownloadReady; }));
    EXPECT_EQ(tab->GameFileURL, site_.Url("/swf/loader.swf"));

    EXPECT_EQ(Command("Down_active_click", 1), QStringList{"该游戏下载成功！"});
    const QStringList games = Games();
    ASSERT_EQ(games.size(), 1);
    const QString stem = games[0].section('.', 0, 0);
    const QString host = QStringLiteral("127.0.0.1_%1").arg(site_.Port());
    const auto original = [](const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(missing)");
    };
    EXPECT_EQ(folder_.Read("Data/Flash/" + stem + "/" + host + "/swf/loader_level.xml"),
              original(QStringLiteral(TEST_PAGES_DIR "/swf/loader_level.xml")));
    EXPECT_EQ(folder_.Read("Data/Flash/" + stem + "/" + host + "/swf/tiny.swf"), original(QStringLiteral(DEMO_SITE_DIR "/swf/tiny.swf")));
    const QJsonObject manifest = QJsonDocument::fromJson(folder_.Read("Data/Flash/" + stem + "/manifest.json")).object();
    EXPECT_EQ(manifest["movie"].toString(), site_.Url("/swf/loader.swf"));
    EXPECT_EQ(manifest["page"].toString(), site_.Url("/swf/loader_page.html"));
    QStringList kept;
    for (const QJsonValue& file : manifest["files"].toArray()) {
        const QJsonObject entry = file.toObject();
        kept << entry["path"].toString();
        const QByteArray bytes = folder_.Read("Data/Flash/" + stem + "/" + entry["path"].toString());
        EXPECT_EQ(entry["size"].toInteger(), bytes.size());
        EXPECT_EQ(entry["sha256"].toString(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }
    kept.sort();
    EXPECT_EQ(kept, (QStringList{host + "/swf/loader_level.xml", host + "/swf/tiny.swf"}));
    const QJsonObject saves = QJsonDocument::fromJson(folder_.Read("Data/Flash/" + stem + "/saves.json")).object();
    EXPECT_EQ(saves.keys(), QStringList{"127.0.0.1/swf/loader.swf/progress"}) << "the movie's saved data, and only its";

    site_.Stop();
    form_->Library->Pick(platform::ListKind::Local, "多文件游戏");
    form_->Library->PlayPicked();
    TWebPageEx* offline = form_->pager_web->ActivePage();
    ASSERT_NE(offline, tab);
    // The same screen, under the same address, with no server at all; the
    // play saved online carried over.
    EXPECT_TRUE(WaitFor([&] { return report(offline) == played + " plays=2"; })) << report(offline).toStdString();
    // ...and is in the game's storage, where the next play reads it.
    const QString progress = "127.0.0.1/swf/loader.swf/progress";
    TGameSaves storage(folder_.Path("Data/Flash"));
    EXPECT_TRUE(WaitFor([&] { return storage.Read(games[0]).value_or(QVariantMap()).value(progress) != saves[progress].toVariant(); }))
        << "the play saved offline reached the game's storage";

    // A file that is not there offline fails as a missing file would, and
    // the player page names it.
    ASSERT_TRUE(QFile::remove(folder_.Path("Data/Flash/" + stem + "/" + host + "/swf/loader_level.xml")));
    form_->Library->PlayPicked();
    TWebPageEx* lacking = form_->pager_web->ActivePage();
    ASSERT_NE(lacking, offline);
    // The play saved offline is still there.
    EXPECT_TRUE(WaitFor([&] { return report(lacking) == "level=error part=ok at=" + site_.Url("/swf/loader.swf") + " plays=3"; }))
        << report(lacking).toStdString();
    const QString notice = RunIn(lacking->WebBrowser, "document.getElementById('missing').textContent").toString();
    EXPECT_TRUE(notice.startsWith("缺少游戏文件：" + site_.Url("/swf/loader_level.xml") + "。")) << notice.toStdString();

    form_->Library->DeletePicked();
    EXPECT_TRUE(Games().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder_.Path("Data/Flash/" + stem))) << "the kept files go with the game";
}

// A game of two hundred files, more than the engine lets a page start
// downloads in a row, is kept whole and plays offline from them. Offline,
// its page reaches nothing on the web: every way out the movie tries ends
// inside the program, with something listening where the site was.
TEST_F(Library, AGameOfTwoHundredFilesIsKeptWholeAndPlaysOfflineWithoutTheWeb)
{
    const QString played = "many=200 sum=19900";
    TWebPageEx* tab = OpenTab("/swf/many_page.html");
    ASSERT_TRUE(WaitFor([&] { return LoaderReport(tab) == played; }, 30000)) << LoaderReport(tab).toStdString();
    ASSERT_TRUE(WaitFor([&] { return tab->DownloadReady; }));
    {
        // The files come, are hashed and written without holding the window.
        testing_support::StallMeter meter;
        ASSERT_EQ(Command("Down_active_click", 1), QStringList{"该游戏下载成功！"});
        EXPECT_LT(meter.second, 50) << "the window's thread worked " << meter.second << " ms at a stretch";
    }
    const QString stem = Games().value(0).section('.', 0, 0);
    const QJsonObject manifest = QJsonDocument::fromJson(folder_.Read("Data/Flash/" + stem + "/manifest.json")).object();
    const QJsonArray files = manifest["files"].toArray();
    EXPECT_EQ(files.size(), 200);
    for (const QJsonValue& file : files) {
        const QJsonObject entry = file.toObject();
        const QString number = entry["url"].toString().section('/', -1).section('.', 0, 0);
        EXPECT_EQ(folder_.Read("Data/Flash/" + stem + "/" + entry["path"].toString()), number.toUtf8()) << entry["url"].toString().toStdString();
    }

    const quint16 port = site_.Port();
    site_.Stop();
    QTcpServer web;
    ASSERT_TRUE(web.listen(QHostAddress::LocalHost, port));
    int reached = 0;
    QObject::connect(&web, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = web.nextPendingConnection()) {
            ++reached;
            socket->close();
        }
    });
    form_->Library->Pick(platform::ListKind::Local, "多文件大游戏");
    form_->Library->PlayPicked();
    TWebPageEx* offline = form_->pager_web->ActivePage();
    ASSERT_TRUE(WaitFor([&] { return LoaderReport(offline) == played; }, 30000)) << LoaderReport(offline).toStdString();
    QTest::mouseClick(offline->WebBrowser->focusProxy(), Qt::LeftButton, {}, QPoint(240, 180));
    const auto tried = [&] { return RunIn(offline->WebBrowser, "document.documentElement.getAttribute('data-tried')").toString(); };
    EXPECT_TRUE(WaitFor([&] { return tried() == "image beacon xhr socket frame form window"; })) << tried().toStdString();
    WaitFor([&] { return reached > 0; }, 2000); // give a request the chance to arrive
    EXPECT_EQ(reached, 0) << "an offline game reached the web";
}

// Files loaded by addresses that are awkward to keep (encoded separators
// and ways up, characters no file system takes, a folder beside the file it
// names, queries, text that looks alike once made safe) are each kept apart
// and answer offline, each with its own content.
TEST_F(Library, EveryKeptAddressAnswersOfflineWithItsOwnFile)
{
    TWebPageEx* tab = OpenTab("/swf/awkward.html");
    ASSERT_TRUE(WaitFor([&] { return LoaderReport(tab) == "fetched=20"; })) << LoaderReport(tab).toStdString();
    ASSERT_TRUE(WaitFor([&] { return tab->DownloadReady; }));
    const QStringList addresses = RunIn(tab->WebBrowser, "addresses").toStringList();
    const QStringList online = RunIn(tab->WebBrowser, "texts").toStringList();
    ASSERT_EQ(online.size(), 20);
    ASSERT_EQ(Command("Down_active_click", 1), QStringList{"该游戏下载成功！"});

    site_.Stop();
    form_->Library->Pick(platform::ListKind::Local, "怪名文件游戏");
    form_->Library->PlayPicked();
    TWebPageEx* offline = form_->pager_web->ActivePage();
    ASSERT_TRUE(WaitFor([&] { return RunIn(offline->WebBrowser, "typeof window.__orvanzevKeep").toString() == "function"; }));
    const QString list = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(addresses)).toJson(QJsonDocument::Compact));
    // Asked again and again until the page has taken its kept files.
    QStringList answers;
    WaitFor([&] {
        RunIn(offline->WebBrowser, QStringLiteral("Promise.all(%1.map(function (a) { return fetch(a).then(function (r) "
                                                  "{ return r.text(); }, function () { return '(missing)'; }); }))"
                                                  ".then(function (t) { window.answers = t; }); 1").arg(list));
        return WaitFor([&] { return (answers = RunIn(offline->WebBrowser, "window.answers || null").toStringList()).size() == 20; }, 3000)
               && answers == online;
    }, 15000);
    for (qsizetype i = 0; i < online.size(); ++i)
        EXPECT_EQ(answers.value(i).toStdString(), online[i].toStdString()) << addresses[i].toStdString();
}

// A page that names another site's private file among its movie's loads,
// and fetches it itself with every cookie it may send, gets its game kept
// without that file: the program fetches a file as the page could read it,
// never with another site's cookies.
TEST_F(Library, AnotherSitesFileThePageNamesIsNotFetchedWithItsCookies)
{
    TWebPageEx* visit = form_->pager_web->OpenPage(QStringLiteral("http://localhost:%1/cookie/swf/loader_level.xml").arg(site_.Port()), true);
    ASSERT_TRUE(WaitFor([&] { return visit->WebBrowser->ReadyState() == 4 && !visit->Busy; }));
    TWebPageEx* tab = OpenTab("/swf/named_loads.html");
    ASSERT_TRUE(WaitFor([&] { return LoaderReport(tab).endsWith(" plays=1"); })) << LoaderReport(tab).toStdString();
    ASSERT_TRUE(WaitFor([&] { return tab->DownloadReady; }));
    EXPECT_EQ(Command("Down_active_click", 1), QStringList{"该游戏下载成功！"});
    const QString stem = Games().value(0).section('.', 0, 0);
    const QByteArray manifest = folder_.Read("Data/Flash/" + stem + "/manifest.json");
    EXPECT_FALSE(manifest.contains("private")) << manifest.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder_.Path(QStringLiteral("Data/Flash/%1/localhost_%2").arg(stem).arg(site_.Port()))));
    EXPECT_TRUE(manifest.contains("loader_level.xml")) << "the movie's own files are kept";
}

// A page too busy to say which files its movie loaded and what it saved
// gets no download at all, rather than a copy without them that is called a
// success; once it answers again, the download takes the game whole.
TEST_F(LibraryWithShortWaits, APageThatDoesNotAnswerGetsNoPartialDownload)
{
    TWebPageEx* tab = PlayedLoaderTab();
    ASSERT_TRUE(tab);
    const QByteArray before = List("gamelocal");
    HoldBusy(tab, kBusyMs);

    EXPECT_EQ(Command("Down_active_click", 1), QStringList{"下载失败：游戏页面没有回应，请稍后再试。"});
    EXPECT_EQ(Games(), QStringList{});
    EXPECT_EQ(List("gamelocal"), before);

    ASSERT_TRUE(WaitUntilAnswering(tab));
    EXPECT_EQ(Command("Down_active_click", 1), QStringList{"该游戏下载成功！"});
    const QStringList games = Games();
    ASSERT_EQ(games.size(), 1);
    const QJsonObject manifest =
        QJsonDocument::fromJson(folder_.Read("Data/Flash/" + games[0].section('.', 0, 0) + "/manifest.json")).object();
    EXPECT_EQ(manifest["files"].toArray().size(), 2);
}

// The program waits a minute for the page here: only a cancel ends a
// download that waits for it sooner.
class LibraryWithALongWait : public Library {
protected:
    void SetUp() override
    {
        pageAnswerMs_ = 60000;
        Library::SetUp();
    }
};

// "取消" while the page is asked ends the download at once, even though the
// page has not answered: the next click starts a new one.
TEST_F(LibraryWithALongWait, ACancelWhileThePageIsAskedEndsTheDownloadAtOnce)
{
    TWebPageEx* tab = PlayedLoaderTab();
    ASSERT_TRUE(tab);
    const QByteArray before = List("gamelocal");
    HoldBusy(tab, 12000);

    const auto progressShown = [] {
        const QWidgetList widgets = QApplication::topLevelWidgets();
        return std::any_of(widgets.begin(), widgets.end(), [](QWidget* widget) {
            return qobject_cast<QProgressDialog*>(widget) && widget->isVisible();
        });
    };
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        DialogAnswerer answerer(true);
        Click("Down_active_click");
        // Long before the program's own wait is over.
        ASSERT_TRUE(WaitFor([&] { return answerer.progressSeen && !progressShown(); }, 20000));
        EXPECT_TRUE(answerer.messages.isEmpty()) << answerer.messages.join('|').toStdString();
    }
    ASSERT_TRUE(WaitUntilAnswering(tab));
    WaitFor([&] { return false; }, 500); // the abandoned questions' answers arrive
    EXPECT_EQ(Games(), QStringList{});
    EXPECT_EQ(List("gamelocal"), before);
}

// A game's saved data goes to a file and comes back from one; a file that
// is not its saved data changes nothing; deleting the game deletes its
// saved data too.
TEST_F(Library, SavedDataIsExportedImportedAndGoesWithTheGame)
{
    const QString game = DownloadTheLoaderGameAndGoOffline();
    ASSERT_FALSE(game.isEmpty());

    QTemporaryDir home;
    testing_support::FileDialogAnswerer files;
    const auto withFile = [&](const QString& file, const std::function<void()>& act, qsizetype messages = 1) {
        DialogAnswerer answerer;
        bool typed = false;
        files.When([&](QFileDialog* dialog) { typed = testing_support::FileDialogAnswerer::Type(dialog, file); });
        act();
        const QStringList said = answerer.Answered(messages);
        EXPECT_TRUE(typed);
        return said;
    };
    const QString exported = home.filePath("plays-1.json");
    // Exported before it ever played offline: the data saved online counts.
    form_->Library->Pick(platform::ListKind::Local, "多文件游戏");
    EXPECT_EQ(withFile(exported, [&] { form_->menu_exportSaves->trigger(); }),
              QStringList{"存档已导出到 " + exported + "。"});
    EXPECT_EQ(files.title, "导出存档");
    QFile written(exported);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QJsonObject file = QJsonDocument::fromJson(written.readAll()).object();
    EXPECT_EQ(file["game"].toString(), "多文件游戏");
    EXPECT_EQ(file["movie"].toString(), site_.Url("/swf/loader.swf"));
    EXPECT_EQ(file["saves"].toObject().keys(), QStringList{"127.0.0.1/swf/loader.swf/progress"});

    ASSERT_EQ(PlaysOffline("多文件游戏"), "2");
    ASSERT_EQ(PlaysOffline("多文件游戏"), "3");

    // Files that are not this game's saved data leave the saved data alone.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;
    } refused[] = {
        {"garbage.json", "not json at all", "导入存档失败：这个文件不是游戏存档。游戏现有的存档没有改动。"},
        {"number.json", R"({"format":"orvanzev-saves","version":1,"saves":{"127.0.0.1/swf/loader.swf/progress":5}})",
         "导入存档失败：这个文件不是游戏存档。游戏现有的存档没有改动。"},
        {"other.json", R"({"format":"orvanzev-saves","version":1,"movie":"http://127.0.0.1/other.swf","saves":{}})",
         "导入存档失败：这个存档属于另一个游戏。游戏现有的存档没有改动。"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        QFile out(home.filePath(c.name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        form_->Library->Pick(platform::ListKind::Local, "多文件游戏");
        EXPECT_EQ(withFile(out.fileName(), [&] { form_->menu_importSaves->trigger(); }), QStringList{c.message});
    }
    ASSERT_EQ(PlaysOffline("多文件游戏"), "4");

    // The export of the first play brings the game back to it.
    form_->Library->Pick(platform::ListKind::Local, "多文件游戏");
    EXPECT_EQ(withFile(exported, [&] { form_->menu_importSaves->trigger(); }, 2),
              (QStringList{"导入的存档将替换“多文件游戏”现有的存档，是否继续？", "存档导入成功！下次打开这个游戏时生效。"}));
    EXPECT_EQ(files.title, "导入存档");
    ASSERT_EQ(PlaysOffline("多文件游戏"), "2");

    form_->Library->Pick(platform::ListKind::Local, "多文件游戏");
    form_->Library->DeletePicked();
    EXPECT_TRUE(Games().isEmpty());
    TGameSaves saves(folder_.Path("Data/Flash"));
    const std::optional<QVariantMap> left = saves.Read(game);
    EXPECT_EQ(left, QVariantMap()) << "its saved data went with it: "
                                   << QStringList(left.value_or(QVariantMap()).keys()).join(' ').toStdString();
}

namespace {

// The engine's processes that start page processes (and the page
// processes they started, which share their command line).
QList<pid_t> PageProcessStarters()
{
    QList<pid_t> found;
    for (const qint64 pid : testing_support::ProcessTree(::getpid()))
        if (testing_support::CommandLine(pid).contains("--type=zygote"))
            found.append(pid_t(pid));
    return found;
}

} // namespace

// A game deleted while no page process can start is still deleted, and the
// player is told that its saved data could not go with it.
TEST_F(LibraryWithShortWaits, DeletingAGameWhileNoPageCanStartSaysItsSavedDataStayed)
{
    const QString game = DownloadTheLoaderGameAndGoOffline();
    ASSERT_FALSE(game.isEmpty());
    ASSERT_EQ(PlaysOffline("多文件游戏"), "2");
    const QList<pid_t> starters = PageProcessStarters();
    ASSERT_FALSE(starters.isEmpty());
    for (const pid_t starter : starters)
        ASSERT_EQ(::kill(starter, SIGSTOP), 0);
    DialogAnswerer answerer;
    form_->Library->Pick(platform::ListKind::Local, "多文件游戏");
    form_->Library->DeletePicked();
    const QStringList said = answerer.Answered(1, 30000);
    for (const pid_t starter : starters)
        ::kill(starter, SIGCONT);
    EXPECT_TRUE(Games().isEmpty());
    EXPECT_EQ(said, QStringList{"游戏已删除，但它的存档没能删除。"});
    TGameSaves saves(folder_.Path("Data/Flash"));
    EXPECT_EQ(saves.Read(game).value_or(QVariantMap()).keys(), QStringList{"127.0.0.1/swf/loader.swf/progress"})
        << "what it saved is still there";
}

// A game still open in a tab when saves are imported into it or it is
// deleted does not write what it held back over the change when its tab
// closes (the player writes what it holds in memory as its page goes).
TEST_F(Library, AGameOpenWhileItsSavesChangeDoesNotUndoThemOnClosing)
{
    const QString game = DownloadTheLoaderGameAndGoOffline();
    ASSERT_FALSE(game.isEmpty());
    TGameSaves saves(folder_.Path("Data/Flash"));
    QTemporaryDir home;
    testing_support::FileDialogAnswerer files;
    const auto withFile = [&](const QString& file, QAction* action) {
        DialogAnswerer answerer;
        files.When([&](QFileDialog* dialog) { testing_support::FileDialogAnswerer::Type(dialog, file); });
        form_->Library->Pick(platform::ListKind::Local, "多文件游戏");
        action->trigger();
        // An import asks first, then says how it went.
        return answerer.Answered(action == form_->menu_importSaves ? 2 : 1);
    };
    ASSERT_EQ(PlaysOffline("多文件游戏"), "2");
    const QString exported = home.filePath("plays-2.json");
    ASSERT_EQ(withFile(exported, form_->menu_exportSaves), QStringList{"存档已导出到 " + exported + "。"});
    const std::optional<QVariantMap> two = saves.Read(game);
    ASSERT_TRUE(two && !two->isEmpty());

    // The late write lands after the change in some runs only: a few rounds.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(PlaysOffline("多文件游戏"), "3");
        TWebPageEx* open = form_->pager_web->ActivePage();
        ASSERT_EQ(withFile(exported, form_->menu_importSaves).value(1), "存档导入成功！下次打开这个游戏时生效。");
        form_->pager_web->ClosePage(open);
        QTest::qWait(1500);
        ASSERT_EQ(saves.Read(game), two) << "imported while open";
    }

    ASSERT_EQ(PlaysOffline("多文件游戏"), "3");
    TWebPageEx* open = form_->pager_web->ActivePage();
    form_->Library->Pick(platform::ListKind::Local, "多文件游戏");
    form_->Library->DeletePicked();
    ASSERT_TRUE(Games().isEmpty());
    form_->pager_web->ClosePage(open);
    QTest::qWait(1500);
    EXPECT_EQ(saves.Read(game), QVariantMap()) << "deleted while open";
}

// A download of several files cancelled in its last file leaves no file,
// no folder and no entry; its dialog counts the files and the bytes.
TEST_F(Library, ADownloadCancelledInItsLastFileLeavesNothing)
{
    testing_support::SiteServer slow(QString(), {"--slow-rate", "4000"});
    TWebPageEx* tab = form_->pager_web->OpenPage(slow.Url("/slow/swf/loader_page.html"), true);
    ASSERT_TRUE(WaitFor([&] { return LoaderReport(tab).endsWith(" plays=1"); }, 30000)) << LoaderReport(tab).toStdString();
    ASSERT_TRUE(WaitFor([&] { return tab->DownloadReady && !tab->Busy; }));
    const QByteArray before = List("gamelocal");

    // The level and the second movie (4 KB each, a second at this rate) come
    // in the order the player asked for them, which is not always the same.
    DialogAnswerer answerer(true, "第 3 / 3 个文件");
    Click("Down_active_click");
    ASSERT_TRUE(WaitFor([&] { return answerer.progressTexts.filter("第 3 / 3 个文件").size() > 0; }, 30000))
        << answerer.progressTexts.join('|').toStdString() << answerer.messages.join('|').toStdString();
    WaitFor([&] { return false; }, 3000); // what the rest of the download would take
    EXPECT_TRUE(answerer.messages.isEmpty()) << "a cancel says nothing";
    EXPECT_EQ(answerer.progressTexts.filter(QRegularExpression("^正在下载游戏… \\d+ / 10 KB$")).size(), 0)
        << "three files are counted as files";
    EXPECT_GE(answerer.progressTexts.filter(QRegularExpression("^正在下载游戏：第 1 / 3 个文件，共 \\d+ KB$")).size(), 1)
        << answerer.progressTexts.join('|').toStdString();
    EXPECT_TRUE(QDir(folder_.Path("Data/Flash")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                == QStringList{"swf.htm"})
        << QDir(folder_.Path("Data/Flash")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join('|').toStdString();
    EXPECT_EQ(List("gamelocal"), before);
}

// A movie that has not loaded when its page completes (the page gives up
// waiting for it) is offered for download once it has.
TEST_F(Library, AMovieThatLoadsAfterItsPageCompletedIsOfferedOnceLoaded)
{
    testing_support::SiteServer slow(QString(), {"--slow-rate", "4000"});
    TWebPageEx* tab = form_->pager_web->OpenPage(slow.Url("/slow/swf/loader_page.html"), true);
    tab->WebBrowser->SetMovieSettleTime(0);
    ASSERT_TRUE(WaitFor([&] { return tab->WebBrowser->ReadyState() == 4; }));
    EXPECT_FALSE(tab->DownloadReady) << "completed before its movie loaded";
    ASSERT_TRUE(WaitFor([&] { return LoaderReport(tab).endsWith(" plays=1"); })) << LoaderReport(tab).toStdString();
    EXPECT_TRUE(WaitFor([&] { return tab->DownloadReady && !tab->Busy; }, 10000));
    EXPECT_TRUE(RunInTop("document.getElementById('Down_active').style.display").toString().isEmpty());
}

// A file the movie loads only after the download (a sound, on a click) is
// added to the kept files while the game still plays online in its tab, and
// plays offline from then on.
TEST_F(Library, FilesLoadedAfterTheDownloadAreKeptWhileTheGamePlaysOnline)
{
    const auto late = [&](TWebPageEx* tab) {
        return RunIn(tab->WebBrowser, "document.documentElement.getAttribute('data-late')").toString();
    };
    const auto clickMovie = [&](TWebPageEx* tab) {
        QTest::mouseClick(tab->WebBrowser->focusProxy(), Qt::LeftButton, {}, QPoint(240, 180));
    };
    TWebPageEx* tab = PlayedLoaderTab();
    ASSERT_TRUE(tab);
    ASSERT_EQ(Command("Down_active_click", 1), QStringList{"该游戏下载成功！"});
    const QString stem = Games().value(0).section('.', 0, 0);
    const QString sound = QStringLiteral("127.0.0.1_%1/swf/loader_sound.mp3").arg(site_.Port());
    const auto keptPaths = [&] {
        QStringList paths;
        const QJsonObject manifest = QJsonDocument::fromJson(folder_.Read("Data/Flash/" + stem + "/manifest.json")).object();
        for (const QJsonValue& file : manifest["files"].toArray())
            paths << file.toObject()["path"].toString();
        return paths;
    };
    ASSERT_FALSE(keptPaths().contains(sound));

    clickMovie(tab);
    ASSERT_TRUE(WaitFor([&] { return late(tab) == "sound=ok"; })) << late(tab).toStdString();
    ASSERT_TRUE(WaitFor([&] { return keptPaths().contains(sound); }, 10000)) << keptPaths().join('|').toStdString();
    EXPECT_EQ(keptPaths().size(), 3) << "the files kept before stay";
    QFile original(QStringLiteral(TEST_PAGES_DIR "/swf/loader_sound.mp3"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(folder_.Read("Data/Flash/" + stem + "/" + sound), original.readAll());

    site_.Stop();
    form_->Library->Pick(platform::ListKind::Local, "多文件游戏");
    form_->Library->PlayPicked();
    TWebPageEx* offline = form_->pager_web->ActivePage();
    ASSERT_TRUE(WaitFor([&] { return LoaderReport(offline).contains(" plays="); }));
    clickMovie(offline);
    EXPECT_TRUE(WaitFor([&] { return late(offline) == "sound=ok"; })) << late(offline).toStdString();
}

// What the game loads after its download is kept only within the game's
// limits: a file without end stops the top-up at the game's size, with a
// line in the status bar, and leaves nothing of itself.
class LibraryWithSmallLimits : public Library {
protected:
    void SetUp() override
    {
        extraConfig_ = "MaxGameMB=2\r\n";
        Library::SetUp();
    }
};

TEST_F(LibraryWithSmallLimits, ATopUpStopsAtTheGamesSizeAndSaysSo)
{
    TWebPageEx* tab = PlayedLoaderTab();
    ASSERT_TRUE(tab);
    ASSERT_EQ(Command("Down_active_click", 1), QStringList{"该游戏下载成功！"});
    const QString stem = Games().value(0).section('.', 0, 0);
    const QByteArray manifest = folder_.Read("Data/Flash/" + stem + "/manifest.json");

    RunIn(tab->WebBrowser, "fetch('/endless/level.bin').catch(function () {}); 1");
    EXPECT_TRUE(WaitFor([&] { return form_->lbl_status->text() == "游戏的文件超过了大小上限，之后载入的文件不再保存。"; }, 20000))
        << form_->lbl_status->text().toStdString();
    EXPECT_EQ(folder_.Read("Data/Flash/" + stem + "/manifest.json"), manifest);
    QStringList left;
    QDirIterator files(folder_.Path("Data/Flash/" + stem), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        left << files.next().section('/', -1);
    left.sort();
    EXPECT_EQ(left, (QStringList{"loader_level.xml", "manifest.json", "saves.json", "tiny.swf"}));
}

class LibraryPlainContract : public Library {
protected:
    void SetUp() override
    {
        extraConfig_ = "AnyMovieDownload=0\r\n";
        Library::SetUp();
    }
};

TEST_F(LibraryPlainContract, APageWithoutItsGameDeclaredOffersNothing)
{
    TWebPageEx* tab = OpenTab("/movie_page.html");
    EXPECT_FALSE(WaitFor([&] { return tab->DownloadReady; }, 3000));
    TWebPageEx* game = OpenTab("/game.html");
    EXPECT_TRUE(WaitFor([&] { return game->DownloadReady; })) << "the declared game is still offered";
}

struct FailedDownload {
    friend void PrintTo(const FailedDownload& c, std::ostream* out) { *out << c.page; }
    const char* page;
    bool cancel;
    QStringList messages;
};

// The question before saved data is replaced names the game as it is
// written, also when its name looks like markup.
TEST_F(Library, TheQuestionBeforeImportingSavesNamesTheGameAsWritten)
{
    QTemporaryDir outside;
    ASSERT_NO_FATAL_FAILURE(AddTinyGame(outside, "<i>斜体"));
    const QString saves = outside.filePath("saves.json");
    {
        QFile file(saves);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"format":"orvanzev-saves","version":1,"saves":{"127.0.0.1/tiny.swf/best":"12"}})");
    }
    testing_support::FileDialogAnswerer files;
    files.When([&](QFileDialog* dialog) { testing_support::FileDialogAnswerer::Type(dialog, saves); });
    DialogAnswerer answerer;
    form_->Library->Pick(platform::ListKind::Local, "<i>斜体");
    form_->Library->ImportPickedSaves();
    EXPECT_EQ(answerer.Answered(2).join('|').toStdString(),
              "导入的存档将替换“<i>斜体”现有的存档，是否继续？|存档导入成功！下次打开这个游戏时生效。");
}

namespace {

// A saves file of the loader game's format with count empty values.
QByteArray ManyEmptyValues(int count)
{
    QByteArray saves = R"({"format":"orvanzev-saves","version":1,"saves":{)";
    for (int i = 0; i < count; ++i)
        saves += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":\"\"";
    return saves + "}}";
}

// Opens fifo for writing, and so ends a wait to read it, once from passes,
// until stopped; whether it did.
class LateWriter {
public:
    LateWriter(const QString& fifo, std::chrono::milliseconds from)
        : thread_([this, path = fifo.toStdString(), from] {
              const auto start = std::chrono::steady_clock::now();
              while (!stop_) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
                  if (std::chrono::steady_clock::now() - start < from)
                      continue;
                  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) {
                      wrote_ = ::write(fd, "{}", 2) == 2;
                      ::close(fd);
                  }
              }
          })
    {
    }
    ~LateWriter()
    {
        stop_ = true;
        thread_.join();
    }
    bool Wrote() const { return wrote_; }

private:
    std::atomic<bool> stop_{false}, wrote_{false};
    std::thread thread_;
};

} // namespace

// A saves file the game's storage could not take in one go, and anything
// but a file (a pipe that nothing writes, a link to one), are refused at
// once, and the game's saved data stays as it was.
TEST_F(Library, ImportsThatCannotBeTakenWholeAreRefusedAtOnce)
{
    QTemporaryDir outside;
    ASSERT_NO_FATAL_FAILURE(AddTinyGame(outside, "小游戏"));
    const QString game = Games().value(0);
    TGameSaves saves(folder_.Path("Data/Flash"));
    const QVariantMap before{{"127.0.0.1/tiny.swf/best", "12"}};
    ASSERT_EQ(saves.Replace(game, before), TGameSaves::Replaced::Yes);

    const QString many = outside.filePath("many.json"), pipe = outside.filePath("pipe.json"),
                  link = outside.filePath("link.json");
    {
        QFile file(many);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ManyEmptyValues(600000));
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(pipe, link));
    const QString unchanged = "游戏现有的存档没有改动。";
    const struct {
        QString file, message;
    } cases[] = {
        {many, "导入存档失败：这个存档文件太大。" + unchanged},
        {pipe, "导入存档失败：" + pipe + " 不是普通文件。" + unchanged},
        {link, "导入存档失败：" + link + " 不是普通文件。" + unchanged},
    };
    testing_support::FileDialogAnswerer files;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const LateWriter writer(pipe, std::chrono::seconds(10));
        DialogAnswerer answerer;
        files.When([&](QFileDialog* dialog) { testing_support::FileDialogAnswerer::Type(dialog, c.file); });
        QElapsedTimer took;
        took.start();
        form_->Library->Pick(platform::ListKind::Local, "小游戏");
        form_->Library->ImportPickedSaves();
        EXPECT_EQ(answerer.Answered(1, 30000), QStringList{c.message});
        EXPECT_LT(took.elapsed(), 5000);
        EXPECT_FALSE(writer.Wrote()) << "the window waited for the pipe";
        EXPECT_EQ(saves.Read(game), before);
    }
}

namespace {

// CPU time a process has used, in milliseconds.
qint64 CpuMilliseconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // utime and stime are the 14th and 15th fields; the name, 2nd, ends with ")".
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / ::sysconf(_SC_CLK_TCK) : 0;
}

} // namespace

// A replacement of a game's saved data cut short, by writing longer than
// the program waits or by the end of the page's process (as when the
// program ends), leaves the old saved data whole, for the program and for
// the game itself when it plays again.
TEST_F(Library, SavesWhoseReplacementIsCutShortStayAsTheyWere)
{
    const QString game = DownloadTheLoaderGameAndGoOffline();
    ASSERT_FALSE(game.isEmpty());
    ASSERT_EQ(PlaysOffline("多文件游戏"), "2");
    form_->pager_web->ClosePage(form_->pager_web->ActivePage());
    // Four seconds for each page, not fifteen: writing the keys below takes
    // longer still.
    TGameSaves saves(folder_.Path("Data/Flash"), 4000);
    const std::optional<QVariantMap> before = saves.Read(game);
    ASSERT_TRUE(before && !before->isEmpty());
    QVariantMap many;
    for (int i = 0; i < 600000; ++i)
        many.insert(QStringLiteral("k%1").arg(i), QString());

    // What the answer says is what the storage holds, though writing takes
    // longer than the program waits for a page.
    QElapsedTimer took;
    took.start();
    const TGameSaves::Replaced slow = saves.Replace(game, many);
    std::printf("replacing with %lld keys answered %d after %lld ms\n", qlonglong(many.size()), int(slow), took.elapsed());
    const std::optional<QVariantMap> now = saves.Read(game);
    ASSERT_TRUE(now);
    if (slow == TGameSaves::Replaced::Yes) {
        EXPECT_EQ(now->size(), many.size());
        ASSERT_EQ(saves.Replace(game, *before), TGameSaves::Replaced::Yes);
    } else {
        EXPECT_EQ(now, before) << int(slow) << ": " << now->size() << " keys";
    }

    // The page's process ends once it has written for a while.
    bool killed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto* page = saves.findChild<QWebEnginePage*>();
        const qint64 pid = page ? page->renderProcessPid() : 0;
        if (!killed && pid > 0 && CpuMilliseconds(pid) > 1000)
            killed = ::kill(pid_t(pid), SIGKILL) == 0;
    });
    watch.start(50);
    EXPECT_NE(saves.Replace(game, many), TGameSaves::Replaced::Yes);
    watch.stop();
    ASSERT_TRUE(killed);
    EXPECT_EQ(PlaysOffline("多文件游戏"), "3") << "the game goes on from its own saved data";
    const std::optional<QVariantMap> after = saves.Read(game);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->keys(), before->keys());
}

class LibraryFailedDownloads : public Library, public testing::WithParamInterface<FailedDownload> {};

TEST_P(LibraryFailedDownloads, LeaveNoFileAndNoEntry)
{
    const QByteArray before = List("gamelocal");
    TWebPageEx* tab = OpenTab(GetParam().page);
    ASSERT_TRUE(WaitFor([&] { return tab->DownloadReady; }));
    bool progress = false;
    EXPECT_EQ(Command("Down_active_click", GetParam().messages.size(), GetParam().cancel, &progress), GetParam().messages);
    EXPECT_EQ(Games(), QStringList{}) << "no partial file";
    EXPECT_EQ(List("gamelocal"), before);
    if (GetParam().cancel) {
        EXPECT_TRUE(progress);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LibraryFailedDownloads,
                         testing::Values(FailedDownload{"/missing_file.html", false, {"该游戏下载失败！"}},
                                         FailedDownload{"/broken_file.html", false, {"该游戏下载失败！"}},
                                         FailedDownload{"/slow_file.html", true, {}}));

TEST_F(Library, UnwritableListsReportTheFailureAndStayAsTheyWere)
{
    TWebPageEx* tab = OpenTab("/game.html");
    ASSERT_TRUE(WaitFor([&] { return tab->DownloadReady; }));
    const QByteArray favorites = List("gamefavorites");
    const QByteArray local = List("gamelocal");
    SetImmutable("gamefavorites");
    SetImmutable("gamelocal");

    EXPECT_EQ(Command("Collect", 1), QStringList{"收藏失败：无法保存收藏列表，列表没有改动。"});
    EXPECT_EQ(List("gamefavorites"), favorites);
    EXPECT_EQ(Command("Down_active_click", 1), QStringList{"下载失败：无法保存本地游戏列表，已删除下载的文件。"});
    EXPECT_EQ(List("gamelocal"), local);
    EXPECT_EQ(Games(), QStringList{});
}

} // namespace

namespace {

// A list that is gone when one of its entries is played or deleted: the
// error log says which, and nothing else changes for the user.
TEST_F(Library, PlayingOrDeletingFromAListThatIsGoneIsLogged)
{
    struct Case {
        const char* name;
        platform::ListKind kind;
        const char* list;
        void (TGameLibrary::*act)();
    };
    for (const Case& c : {Case{"delete a favourite", platform::ListKind::Favorites, "gamefavorites", &TGameLibrary::DeletePicked},
                          Case{"delete a local game", platform::ListKind::Local, "gamelocal", &TGameLibrary::DeletePicked},
                          Case{"play a local game", platform::ListKind::Local, "gamelocal", &TGameLibrary::PlayPicked}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(ListFile(c.list));
        const QByteArray before = folder_.Read("Data/Log.dat");
        const int tabs = form_->pager_web->PageCount();
        form_->Library->Pick(c.kind, "某个游戏");
        (form_->Library->*c.act)();
        const QByteArray log = folder_.Read("Data/Log.dat");
        EXPECT_EQ(log.count("\r\n"), before.count("\r\n") + 1);
        EXPECT_TRUE(log.mid(before.size()).contains(QByteArray(c.list) + ".xml")) << log.mid(before.size()).toStdString();
        EXPECT_FALSE(QFileInfo::exists(ListFile(c.list))) << "no list is made";
        EXPECT_EQ(form_->pager_web->PageCount(), tabs);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the user is told nothing";
    }
}

// Deleting an entry that has left the list since the view drew it writes
// the list back as every change writes it, then draws it again.
TEST_F(Library, DeletingAnEntryNoLongerInTheListWritesTheListBack)
{
    folder_.Write("Data/gamefavorites.xml", "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<games>\n"
                                            "  <item>\n    <txt>留下的</txt>\n    <url><![CDATA[http://a/]]></url>\n  </item>\n</games>\n");
    form_->Library->Pick(platform::ListKind::Favorites, "已经不在了");
    form_->Library->DeletePicked();
    EXPECT_EQ(folder_.Read("Data/gamefavorites.xml"),
              QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><games><item><txt>留下的</txt>"
                         "<url><![CDATA[http://a/]]></url></item></games>"));
    EXPECT_TRUE(WaitForShown("gamefavorites", {QStringLiteral("留下的")}));
}

TEST_F(Library, ListsThatCannotBeLoadedReachTheErrorLog)
{
    folder_.Write("Data/gamefavorites.xml", "<list><item>");
    folder_.Write("Data/gamelocal.xml", "not xml at all");
    TWebPageEx* tab = OpenTab("/game.html");
    ASSERT_TRUE(WaitFor([&] { return tab->DownloadReady; }));
    EXPECT_EQ(Command("Collect", 1), QStringList{"收藏失败：无法读取收藏列表，列表没有改动。"});
    EXPECT_EQ(Command("Down_active_click", 1), QStringList{"下载失败：无法读取本地游戏列表，列表没有改动。"});
    ASSERT_TRUE(WaitFor([&] { return folder_.Read("Data/Log.dat").count("\r\n") == 2; }));
    const QString log = QString::fromUtf8(folder_.Read("Data/Log.dat"));
    EXPECT_TRUE(log.contains("gamefavorites.xml")) << log.toStdString();
    EXPECT_TRUE(log.contains("gamelocal.xml")) << log.toStdString();
    EXPECT_EQ(Games(), QStringList{});
    EXPECT_TRUE(form_->isVisible());
}

} // namespace

namespace {

struct StoredName {
    friend void PrintTo(const StoredName& c, std::ostream* out) { *out << c.query; }
    const char* query;
    QString stored;
};

class LibraryNames : public Library, public testing::WithParamInterface<StoredName> {};

TEST_P(LibraryNames, AreStoredCleanAndFoundAgain)
{
    TWebPageEx* tab = OpenTab(QStringLiteral("/name_game.html?") + GetParam().query);
    ASSERT_TRUE(WaitFor([&] { return tab->DownloadReady; }));
    EXPECT_EQ(Command("Collect", 1), QStringList{"该游戏收藏成功！"});
    EXPECT_EQ(Command("Down_active_click", 1), QStringList{"该游戏下载成功！"});
    EXPECT_TRUE(WellFormed("gamefavorites"));
    EXPECT_TRUE(WellFormed("gamelocal"));
    TGameList local(ListFile("gamelocal"));
    ASSERT_EQ(local.Count(), 1);
    EXPECT_EQ(local.Text(0, TGameList::Name), GetParam().stored);
    TGameList favorites(ListFile("gamefavorites"));
    ASSERT_EQ(favorites.Count(), 1);
    EXPECT_LE(favorites.Text(0, TGameList::Name).toUtf8().size(), 1024);
    WaitForShown("gamelocal", {GetParam().stored});

    // The same page again finds its entry.
    const QByteArray before = List("gamelocal");
    EXPECT_EQ(Command("Down_active_click", 1), QStringList{"该游戏已经下载！"});
    EXPECT_EQ(List("gamelocal"), before);
    EXPECT_EQ(Games().size(), 1);
}

const QString kReplacement(QChar::ReplacementCharacter);

INSTANTIATE_TEST_SUITE_P(Cases, LibraryNames,
                         testing::Values(StoredName{"control", "ctl" + kReplacement.repeated(3) + "[31m"},
                                         StoredName{"nul", "nul" + kReplacement + "cut"},
                                         StoredName{"long", QStringLiteral("游").repeated(341)}));

TEST_F(Library, ADoubleClickOnDownloadFetchesOnce)
{
    TWebPageEx* tab = OpenTab("/game.html");
    ASSERT_TRUE(WaitFor([&] { return tab->DownloadReady; }));
    // The second click is ignored while the first download runs, or finds
    // its entry once it has ended.
    const QStringList messages = DoubleCommand("Down_active_click", 1);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages[0], "该游戏下载成功！");
    EXPECT_EQ(messages.mid(1), QStringList(messages.size() - 1, "该游戏已经下载！"));
    const QStringList games = Games();
    ASSERT_EQ(games.size(), 1) << games.join(' ').toStdString();
    TGameList list(ListFile("gamelocal"));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Text(0, TGameList::Address), games[0]);
}

TEST_F(Library, AnEntryAddedDuringATransferIsKept)
{
    // The list changes while the game is on its way (another program, or a
    // delete in the left view): the download adds to the list as it is then.
    // 3 MB in about five seconds.
    testing_support::SiteServer slow(QString(), {"--slow-rate", "600000"});
    TWebPageEx* tab = form_->pager_web->OpenPage(slow.Url("/slow_file.html"), true);
    ASSERT_TRUE(WaitFor([&] { return tab->DownloadReady; }));
    DialogAnswerer answerer;
    bool added = false;
    QTimer during; // runs inside the transfer's own event loop
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (added || !answerer.progressSeen)
            return;
        added = true;
        TGameList list(ListFile("gamelocal"));
        list.Append("别的游戏", "20200101000000.swf");
        EXPECT_TRUE(list.Save());
    });
    during.start(20);
    Click("Down_active_click");
    ASSERT_TRUE(WaitFor([&] { return answerer.messages.size() == 1; }, 90000));
    EXPECT_TRUE(added);
    EXPECT_EQ(answerer.messages, QStringList{"该游戏下载成功！"});
    TGameList list(ListFile("gamelocal"));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Text(0, TGameList::Name), "别的游戏");
    EXPECT_EQ(list.Text(1, TGameList::Name), "slow_file");
}

TEST_F(Library, PagesKeepAnsweringWhileTheCollectMessageIsShown)
{
    OpenTab("/game.html");
    // Ask the left page while the box is shown, then close the box.
    QString text;
    bool asked = false;
    bool answeredWhileShown = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || asked)
            return;
        asked = true;
        text = box->text();
        QPointer<QMessageBox> shown(box);
        auto close = [shown] {
            if (shown)
                shown->button(QMessageBox::Ok)->click();
        };
        form_->wb_left->page()->runJavaScript("6*7", QWebEngineScript::MainWorld, [&answeredWhileShown, shown, close](const QVariant&) {
            answeredWhileShown = shown && shown->isVisible();
            close();
        });
        QTimer::singleShot(5000, box, close); // a page that never answers
    });
    look.start(20);
    Click("Collect");
    ASSERT_TRUE(WaitFor([&] { return asked && QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(text, "该游戏收藏成功！");
    EXPECT_TRUE(answeredWhileShown) << "the left page did not answer while the message was shown";
}

struct UnreadableList {
    friend void PrintTo(const UnreadableList& c, std::ostream* out) { *out << c.name; }
    const char* name;
    const char* kind;
    const char* command;
    QByteArray content; // a null content: no file at all
    QStringList messages;
};

class LibraryUnreadableLists : public Library, public testing::WithParamInterface<UnreadableList> {};

TEST_P(LibraryUnreadableLists, AreReportedAndLeftAlone)
{
    const UnreadableList& c = GetParam();
    const QString path = ListFile(c.kind);
    QFile::remove(path);
    if (!c.content.isNull())
        folder_.Write(QStringLiteral("Data/%1.xml").arg(c.kind), c.content);
    TWebPageEx* tab = OpenTab("/game.html");
    ASSERT_TRUE(WaitFor([&] { return tab->DownloadReady; }));
    EXPECT_EQ(Command(c.command, 1), c.messages);
    if (c.content.isNull()) {
        // The first save makes the list, and the left view reads it.
        TGameList list(path);
        EXPECT_EQ(list.Count(), 1);
        EXPECT_TRUE(WellFormed(c.kind));
        WaitForShown(c.kind, {QString::fromUtf8(c.kind == QByteArray("gamelocal") ? "测试游戏" : "测试游戏页面")});
    } else {
        EXPECT_EQ(folder_.Read(QStringLiteral("Data/%1.xml").arg(c.kind)), c.content);
        EXPECT_EQ(Games(), QStringList{});
        // The error also reaches the log, naming the list.
        EXPECT_TRUE(QString::fromUtf8(folder_.Read("Data/Log.dat")).contains(QStringLiteral("%1.xml").arg(c.kind)));
    }
}

const QStringList kFavoritesUnreadable{"收藏失败：无法读取收藏列表，列表没有改动。"};
const QStringList kLocalUnreadable{"下载失败：无法读取本地游戏列表，列表没有改动。"};

INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryUnreadableLists,
    testing::Values(UnreadableList{"favorites_missing", "gamefavorites", "Collect", QByteArray(), {"该游戏收藏成功！"}},
                    UnreadableList{"favorites_empty", "gamefavorites", "Collect", QByteArray(""), kFavoritesUnreadable},
                    UnreadableList{"favorites_malformed", "gamefavorites", "Collect", "<list><item>", kFavoritesUnreadable},
                    UnreadableList{"local_missing", "gamelocal", "Down_active_click", QByteArray(), {"该游戏下载成功！"}},
                    UnreadableList{"local_empty", "gamelocal", "Down_active_click", QByteArray(""), kLocalUnreadable},
                    UnreadableList{"local_malformed", "gamelocal", "Down_active_click", "not xml at all", kLocalUnreadable}),
    [](const testing::TestParamInfo<UnreadableList>& info) { return info.param.name; });

TEST_F(Library, ListsWrittenInGb2312AreMatchedAndStayReadable)
{
    TWebPageEx* tab = OpenTab("/game.html");
    ASSERT_TRUE(WaitFor([&] { return tab->DownloadReady; }));
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n";
    // "测试游戏页面" and "测试游戏" in GB2312.
    folder_.Write("Data/gamefavorites.xml", declaration + "<list><item><txt>" + QByteArray::fromHex("b2e2cad4d3cecfb7d2b3c3e6")
                                                + "</txt><url><![CDATA[" + tab->WebBrowser->LocationURL().toUtf8()
                                                + "]]></url></item></list>");
    folder_.Write("Data/gamelocal.xml", declaration + "<list><item><txt>" + QByteArray::fromHex("b2e2cad4d3cecfb7")
                                            + "</txt><url><![CDATA[20200101000000.swf]]></url></item></list>");
    EXPECT_EQ(Command("Collect", 1), QStringList{"该游戏已经收藏！"});
    EXPECT_EQ(Command("Down_active_click", 1), QStringList{"该游戏已经下载！"});

    OpenTab("/title_cn10.html");
    EXPECT_EQ(Command("Collect", 1), QStringList{"该游戏收藏成功！"});
    TGameList list(ListFile("gamefavorites"));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Text(0, TGameList::Name), "测试游戏页面");
    EXPECT_TRUE(List("gamefavorites").startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The left view reads the list written back, old entry and new.
    QStringList shown;
    ASSERT_TRUE(WaitFor([&] { return (shown = Shown("gamefavorites")).size() == 2; }, 10000)) << shown.join('|').toStdString();
    EXPECT_EQ(shown[0], "测试游戏页面");
    EXPECT_EQ(shown[1], list.Text(1, TGameList::Name));
}

// Data on a small file system of its own, which the test fills up.
class LibraryOnAFullDisk : public Library {
protected:
    void SetUp() override
    {
        const QString data = folder_.Path("Data");
        QMap<QString, QByteArray> files;
        for (const char* name : {"top.html", "left.html", "Flash/swf.htm"})
            files[name] = folder_.Read(QStringLiteral("Data/") + name);
        if (::mount("tmpfs", QFile::encodeName(data).constData(), "tmpfs", 0, "size=1m") != 0) {
            SKIP_FOR_LACK_OF("root, to mount a tmpfs");
        }
        mounted_ = true;
        QDir(data).mkpath("Flash");
        for (auto it = files.begin(); it != files.end(); ++it)
            folder_.Write(QStringLiteral("Data/") + it.key(), it.value());
        for (const char* list : {"gamefavorites.xml", "gamelocal.xml"})
            QFile::copy(QStringLiteral(DATA_DIR "/") + list, folder_.Path(QStringLiteral("Data/") + list));
        Start();
    }
    void TearDown() override
    {
        Library::TearDown();
        if (mounted_)
            ::umount2(QFile::encodeName(folder_.Path("Data")).constData(), MNT_DETACH);
    }
    // Fills the file system up, then frees `room` bytes (whole pages).
    void Fill(qint64 room)
    {
        QFile filler(folder_.Path("Data/filler"));
        ASSERT_TRUE(filler.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
        filler.seek(filler.size());
        const QByteArray page(4096, 'f');
        while (filler.write(page) == page.size()) {
        }
        ASSERT_TRUE(filler.resize(filler.size() / page.size() * page.size() - room));
    }
    bool mounted_ = false;
};

TEST_F(LibraryOnAFullDisk, SavesThatFailAreReportedAndTheListsStayAsTheyWere)
{
    TWebPageEx* tab = OpenTab("/game.html");
    ASSERT_TRUE(WaitFor([&] { return tab->DownloadReady; }));
    const QByteArray favorites = List("gamefavorites");
    const QByteArray local = List("gamelocal");
    Fill(0);
    EXPECT_EQ(Command("Collect", 1), QStringList{"收藏失败：无法保存收藏列表，列表没有改动。"});
    EXPECT_EQ(List("gamefavorites"), favorites);
    // Room for the game file, none for the list.
    Fill(QFileInfo(QStringLiteral(DEMO_SITE_DIR "/swf/tiny.swf")).size() / 4096 * 4096 + 4096);
    EXPECT_EQ(Command("Down_active_click", 1), QStringList{"下载失败：无法保存本地游戏列表，已删除下载的文件。"});
    EXPECT_EQ(List("gamelocal"), local);
    EXPECT_EQ(Games(), QStringList{});
}

// With the disk full, every change that cannot be saved says so and leaves
// the files it would have changed as they were, with nothing beside them.
TEST_F(LibraryOnAFullDisk, EveryChangeThatCannotBeSavedIsToldAndChangesNothing)
{
    // A favourite, and a local game with saved data, while there is room.
    TWebPageEx* tab = OpenTab("/game.html");
    ASSERT_TRUE(WaitFor([&] { return tab->DownloadReady; }));
    ASSERT_EQ(Command("Collect", 1), QStringList{"该游戏收藏成功！"});
    QTemporaryDir outside;
    for (const char* name : {"小游戏.swf", "大游戏.swf"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(DEMO_SITE_DIR "/swf/tiny.swf"), outside.filePath(name)));
    {
        DialogAnswerer answerer;
        form_->Library->AddLocalGames({outside.filePath("小游戏.swf")});
        ASSERT_EQ(answerer.Answered(), QStringList{"已添加“小游戏”。"});
    }
    const QStringList games = Games();
    ASSERT_EQ(games.size(), 1);
    TGameSaves saves(folder_.Path("Data/Flash"));
    ASSERT_EQ(saves.Replace(games[0], {{"127.0.0.1/tiny.swf/best", "12"}}), TGameSaves::Replaced::Yes);
    const QString exported = folder_.Path("Data/saves.json");
    folder_.Write("Data/saves.json", "what an earlier export wrote");

    Fill(0);
    const QByteArray favorites = List("gamefavorites"), local = List("gamelocal");
    const QStringList data = QDir(folder_.Path("Data")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const auto pick = [&](platform::ListKind kind, const QString& name) { form_->Library->Pick(kind, name); };
    testing_support::FileDialogAnswerer files;
    const struct {
        const char* change;
        std::function<void()> act;
        QString message;
    } changes[] = {
        {"delete a favourite", [&] { pick(platform::ListKind::Favorites, "测试游戏页面"), form_->Library->DeletePicked(); },
         "删除失败：无法保存游戏列表。"},
        {"delete a local game", [&] { pick(platform::ListKind::Local, "小游戏"), form_->Library->DeletePicked(); },
         "删除失败：无法保存游戏列表。"},
        {"add a local game", [&] { form_->Library->AddLocalGames({outside.filePath("大游戏.swf")}); },
         "无法复制“大游戏.swf”，没有添加。"},
        {"export saved data",
         [&] {
             files.When([&](QFileDialog* dialog) { testing_support::FileDialogAnswerer::Type(dialog, exported); });
             pick(platform::ListKind::Local, "小游戏"), form_->Library->ExportPickedSaves();
         },
         "导出存档失败：无法写入文件 " + exported + "。"},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        DialogAnswerer answerer;
        c.act();
        // The file dialog's own question to replace the file comes first.
        EXPECT_TRUE(WaitFor([&] { return answerer.messages.contains(c.message); }, 10000));
        EXPECT_EQ(answerer.messages.value(answerer.messages.size() - 1).toStdString(), c.message.toStdString());
        EXPECT_EQ(List("gamefavorites"), favorites);
        EXPECT_EQ(List("gamelocal"), local);
        EXPECT_EQ(Games(), games);
        EXPECT_EQ(folder_.Read("Data/saves.json"), "what an earlier export wrote");
        EXPECT_EQ(QDir(folder_.Path("Data")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), data);
    }
}

} // namespace
