// The game library on its own: a real left view and a real pager in a plain
// window, no main window.
#include "DialogAnswerer.h"
#include "StallMeter.h"
#include "TestSupport.h"
#include "browser/BrowserProfile.h"
#include "browser/FlashPlayer.h"
#include "browser/O_WebPageControlEx.h"
#include "browser/TEmbeddedWB.h"
#include "browser/THTMLDocument.h"
#include "library/GameLibrary.h"
#include "library/TGameList.h"

#include <QApplication>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using platform::ListKind;
using testing_support::DialogAnswerer;
using testing_support::StallMeter;
using testing_support::WaitFor;

namespace {

// Sets up a program folder whose local list holds one entry and its movie, and a plain window with
// a left view and a pager joined by a game library. Each test starts only once the left view has
// drawn that one entry.
class GameLibrary : public testing::Test {
protected:
    // Runs once, before the first test of the suite and before any SetUp, so every test's views
    // find the player already in place.
    static void SetUpTestSuite() { flash::Install(BrowserProfile(), QStringLiteral(RUFFLE_DIR)); }

    void SetUp() override
    {
        // A port of 0 means the site server did not start; the ASSERT ends SetUp and so skips the
        // test body.
        ASSERT_NE(site_.Port(), 0);
        // The entry's name 游戏一 is what the tests pick later, and its address is the file copied on
        // the next line, which the delete tests look for afterwards.
        folder_.Write("Data/gamelocal.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>"
                                            "<item><txt>游戏一</txt><url><![CDATA[20260101000001.swf]]></url></item></list>");
        QFile::copy(QStringLiteral(DEMO_SITE_DIR "/swf/tiny.swf"), folder_.Path("Data/Flash/20260101000001.swf"));
        // 900 wide: the left view takes x 0 to 170 and the pager takes the remaining 730.
        window_.resize(900, 600);
        left_ = new TEmbeddedWB(&window_);
        left_->setGeometry(0, 0, 170, 600);
        // Offered before the left page is navigated below, so the page can have the script when it
        // loads.
        left_->OfferPageScript(QStringLiteral(":/scripts/left_view.js"));
        pager_ = new TWebPageControlEx(&window_);
        pager_->setGeometry(170, 0, 730, 600);
        // Limits() is virtual and is called here in SetUp rather than in a constructor, so the
        // override in GameLibraryOfLargeGames takes effect.
        library_ = new TGameLibrary(left_, pager_, &window_, files_, Limits(), &window_);
        window_.show();
        // Mouse clicks in the tests need a window that is shown on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        left_->Navigate(files_.DataFile(QStringLiteral("left.html")));
        // The count reaches 1 only once the left page has read the local list and drawn its entry.
        ASSERT_TRUE(WaitFor([&] { return Count(".gamelocal") == 1; }));
    }

    // What a game may take.
    virtual TGameLimits Limits() const { return {}; }
    // A movie outside the program folder of `size` bytes that takes no room:
    // only its header is written.
    QString LargeMovie(const QString& name, qint64 size)
    {
        QFile file(home_.filePath(name));
        // Writes the 4-byte header and then resizes, which extends the file with zeros. EXPECT
        // rather than ASSERT, because the function returns a value; on failure the name is still
        // returned.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("FWS\x0a") == 4 && file.resize(size));
        return file.fileName();
    }
    // Hidden files are included, so a hidden leftover from an unfinished copy also changes the
    // result.
    QStringList Games() const { return QDir(files_.FlashFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    // True while any visible top-level QProgressDialog exists, for example the copy's progress.
    static bool Progressing()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(), [](QWidget* window) {
            return qobject_cast<QProgressDialog*>(window) && window->isVisible();
        });
    }

    static QVariant RunIn(TEmbeddedWB* view, const QString& code) { return testing_support::RunScript(view, code); }
    // The selector goes inside single quotes unescaped, so it must not contain a quote.
    int Count(const QString& selector) { return RunIn(left_, QStringLiteral("document.querySelectorAll('%1').length").arg(selector)).toInt(); }

    QTemporaryDir home_;
    testing_support::SiteServer site_;
    testing_support::ProgramFolder folder_;
    // Declared after folder_, so folder_ is already built when its path is read here.
    platform::TProgramFiles files_{folder_.Path().toStdString()};
    // The views and the library are Qt children of window_. Members are destroyed in reverse
    // order, so window_ and its children go before folder_, site_ and home_.
    QWidget window_;
    TEmbeddedWB* left_ = nullptr;
    TWebPageControlEx* pager_ = nullptr;
    TGameLibrary* library_ = nullptr;
};

TEST_F(GameLibrary, CollectsTheActivePageOnceAndDeletesThePickedEntry)
{
    TWebPageEx* tab = pager_->OpenPage(site_.Url("/title30.html"), false);
    // A ReadyState of 4 is the complete state. Busy is checked as well, so Collect sees a finished
    // page.
    ASSERT_TRUE(WaitFor([&] { return tab->WebBrowser->ReadyState() == 4 && !tab->Busy; }));
    DialogAnswerer answerer;
    library_->Collect();
    ASSERT_TRUE(WaitFor([&] { return answerer.messages.size() == 1; }));
    EXPECT_EQ(answerer.messages[0].toStdString(), "该游戏收藏成功！");
    EXPECT_TRUE(WaitFor([&] { return Count(".gamefavorites") == 1; })) << "the left view draws the new entry";
    // Collecting the same page a second time adds nothing and only gives the second message.
    library_->Collect();
    ASSERT_TRUE(WaitFor([&] { return answerer.messages.size() == 2; }));
    EXPECT_EQ(answerer.messages[1].toStdString(), "该游戏已经收藏！");

    library_->Pick(ListKind::Favorites, QStringLiteral("TTTTTTTTTTTTTTTTTTTTTTTTTTTTTT"));
    library_->DeletePicked();
    // The list file is read afresh from disk, so this checks what was written, not what the
    // library holds.
    EXPECT_EQ(TGameList(files_.ListFile(ListKind::Favorites)).Count(), 0);
    EXPECT_TRUE(WaitFor([&] { return Count(".gamefavorites") == 0; }));
    EXPECT_EQ(TGameList(files_.ListFile(ListKind::Local)).Count(), 1) << "the other list is untouched";
}

TEST_F(GameLibrary, ALeftClickPlaysALocalEntryAndARightClickAsksForItsMenu)
{
    // Scrolls the entry into view first, so its centre, in view coordinates, lies inside the
    // visible area that the click reaches.
    const QVariantList box = RunIn(left_, "(function(){var e=document.querySelector('.gamelocal');"
                                          "e.scrollIntoView({block:'nearest'});var r=e.getBoundingClientRect();"
                                          "return [r.left+r.width/2,r.top+r.height/2];})()")
                                 .toList();
    ASSERT_EQ(box.size(), 2);
    const QPoint entry(int(box[0].toDouble()), int(box[1].toDouble()));
    // The click goes to the focus proxy, the widget that takes the view's mouse input.
    QTest::mouseClick(left_->focusProxy(), Qt::LeftButton, {}, entry);
    ASSERT_TRUE(WaitFor([&] { return pager_->PageCount() == 1; }));
    TWebPageEx* tab = pager_->Page(0);
    EXPECT_EQ(tab->GameName.toStdString(), "游戏一");
    EXPECT_EQ(tab->WebBrowser->page()->requestedUrl().scheme().toStdString(), "orvanzev");

    QSignalSpy menu(library_, &TGameLibrary::EntryMenuRequested);
    // The cursor is moved to the entry as well, because the release is handed straight to
    // LeftViewInput rather than sent through the window system.
    QCursor::setPos(left_->mapToGlobal(entry));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(entry), QPointF(left_->mapToGlobal(entry)), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    // True means the library took the release as its own.
    EXPECT_TRUE(library_->LeftViewInput(left_, &release));
    ASSERT_TRUE(WaitFor([&] { return menu.count() == 1; }));
    library_->DeletePicked();
    EXPECT_EQ(TGameList(files_.ListFile(ListKind::Local)).Count(), 0);
    EXPECT_FALSE(QFile::exists(folder_.Path("Data/Flash/20260101000001.swf")));
}

// The list an entry was picked from may be gone or spoiled by the time the
// user acts on the entry: nothing is played or deleted, and an unreadable
// list stays as it is and the user is told.
TEST_F(GameLibrary, APickedEntrysListThatCannotBeReadAnyMoreChangesNothing)
{
    // With list empty, the list file is only removed and not written back. deleteMessages is what
    // the user is told on delete.
    struct Case {
        const char* name;
        std::optional<QByteArray> list;
        QStringList deleteMessages;
    };
    const QByteArray spoiled = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list><item><txt>游戏一";
    for (const Case& c : {Case{"spoiled", spoiled, {QStringLiteral("删除失败：无法读取游戏列表，列表没有改动。")}},
                          Case{"gone", std::nullopt, {}}}) {
        SCOPED_TRACE(c.name);
        // The pick happens first, so the list is changed only after the entry was chosen.
        library_->Pick(ListKind::Local, QStringLiteral("游戏一"));
        QFile::remove(files_.ListFile(ListKind::Local));
        if (c.list)
            folder_.Write("Data/gamelocal.xml", *c.list);

        DialogAnswerer answerer;
        library_->PlayPicked();
        library_->DeletePicked();
        // The predicate never holds, so this only runs the event loop for 300 ms, letting a late
        // tab or message show up.
        WaitFor([] { return false; }, 300);
        EXPECT_EQ(pager_->PageCount(), 0) << "nothing is played";
        EXPECT_EQ(answerer.messages, c.deleteMessages);
        EXPECT_TRUE(QFile::exists(folder_.Path("Data/Flash/20260101000001.swf"))) << "the game's file stays";
        if (c.list)
            EXPECT_EQ(folder_.Read("Data/gamelocal.xml"), *c.list);
        else
            EXPECT_FALSE(QFile::exists(files_.ListFile(ListKind::Local))) << "no list is made up";
    }
}

// A movie of 200 MB is copied while the window goes on answering, with the
// download's progress dialog, and listed.
TEST_F(GameLibrary, TheWindowAnswersWhileALargeMovieIsAdded)
{
    // 200 × 1024 KB gives the 204800 KB that the progress text must show.
    constexpr qint64 size = 200 * TGameLimits::kMegabyte;
    const QString movie = LargeMovie(QStringLiteral("大游戏.swf"), size);
    const QStringList before = Games();
    DialogAnswerer answerer;
    double longest = 0;
    {
        StallMeter meter;
        library_->AddLocalGames({movie});
        EXPECT_EQ(answerer.Answered(), QStringList{"已添加“大游戏”。"});
        longest = meter.longest;
    }
    // The window may go at most 50 ms without answering during the copy.
    EXPECT_LT(longest, 50) << "the longest time the window did not answer, in ms";
    EXPECT_TRUE(answerer.progressSeen);
    EXPECT_TRUE(answerer.progressTexts.filter(QRegularExpression("^正在添加游戏… [0-9]+ / 204800 KB$")).size() > 0)
        << answerer.progressTexts.join('|').toStdString();
    TGameList list(files_.ListFile(ListKind::Local));
    // Two entries: the one from SetUp at index 0 and the new one at 1.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Text(1, TGameList::Name), "大游戏");
    EXPECT_EQ(QFileInfo(files_.FlashFolder() + "/" + list.Text(1, TGameList::Address)).size(), size);
    EXPECT_EQ(Games().size(), before.size() + 1);
}

// A movie larger than a game may be is refused before anything is copied.
TEST_F(GameLibrary, AMovieLargerThanAGameMayBeIsRefused)
{
    // 2048 MB against the default limit of 256 MB named in the message, so the add is refused.
    const QString movie = LargeMovie(QStringLiteral("太大.swf"), 2 * 1024 * TGameLimits::kMegabyte);
    const QByteArray list = folder_.Read("Data/gamelocal.xml");
    const QStringList before = Games();
    DialogAnswerer answerer;
    library_->AddLocalGames({movie});
    EXPECT_EQ(answerer.Answered(), QStringList{"“太大.swf”大于 256 MB，没有添加。"});
    EXPECT_EQ(Games(), before);
    EXPECT_EQ(folder_.Read("Data/gamelocal.xml"), list);
}

// Raises the limits to 4096 MB, so a 2 GB movie passes the size check and the copy begins.
class GameLibraryOfLargeGames : public GameLibrary {
protected:
    TGameLimits Limits() const override
    {
        return {4096 * TGameLimits::kMegabyte, 4096 * TGameLimits::kMegabyte, 2000};
    }
};

// "取消" while a movie of 2 GB is copied stops the copy: no file is left,
// the list is as it was, nothing is said, and the next add works.
TEST_F(GameLibraryOfLargeGames, CancellingTheCopyLeavesNothingBehind)
{
    const QString movie = LargeMovie(QStringLiteral("大游戏.swf"), 2 * 1024 * TGameLimits::kMegabyte);
    const QByteArray list = folder_.Read("Data/gamelocal.xml");
    const QStringList before = Games();
    {
        DialogAnswerer answerer(true, QStringLiteral(" KB"));
        library_->AddLocalGames({movie});
        // Waits up to 20 s for more than one progress text, no visible progress dialog, and the
        // Flash folder back as it was.
        EXPECT_TRUE(WaitFor([&] { return answerer.progressTexts.size() > 1 && !Progressing() && Games() == before; }, 20000))
            << Games().join('|').toStdString() << " " << answerer.progressTexts.join('|').toStdString();
        EXPECT_EQ(answerer.Answered(1, 1000), QStringList{}) << "nothing to tell";
    }
    EXPECT_EQ(Games(), before);
    EXPECT_EQ(folder_.Read("Data/gamelocal.xml"), list);

    DialogAnswerer answerer;
    // A 100-byte movie shows that adding works again after the cancel.
    library_->AddLocalGames({LargeMovie(QStringLiteral("小游戏.swf"), 100)});
    EXPECT_EQ(answerer.Answered(), QStringList{"已添加“小游戏”。"});
}

} // namespace
