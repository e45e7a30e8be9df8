// Pictures of the game from the toolbar and F12, read back from the files
// the real program wrote.
#include "MissingProof.h"
#include "RunningMainWindow.h"
#include "browser/GameShot.h"
#include "browser/GameView.h"
#include "unit/SmallFileSystem.h"

#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QTemporaryDir>

using testing_support::WaitFor;
using testing_support::Xdotool;

namespace {

constexpr QRgb kSquare = qRgb(0xe6, 0x7e, 0x22);

class GameShots : public testing_support::RunningMainWindow {
protected:
    void SetUp() override { Start(); }

    TWebPageEx* OpenGame()
    {
        TWebPageEx* tab = form_->pager_web->OpenPage(site_.Url("/scale_game.html"), true);
        EXPECT_TRUE(WaitFor([&] { return tab->PlaysMovie; }));
        // The movie has drawn its square.
        EXPECT_TRUE(WaitFor([&] {
            QWidget* view = tab->WebBrowser;
            const QPoint at = view->mapToGlobal(QPoint(360, 202));
            return view->screen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixel(0, 0) == kSquare;
        }));
        return tab;
    }
    QStringList Pictures(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QString Status() const { return form_->lbl_status->text(); }
    // The status after a picture is asked for, once it says how it went.
    QString StatusAfter(const std::function<void()>& ask)
    {
        form_->lbl_status->clear();
        ask();
        WaitFor([&] { return !Status().isEmpty(); }, 10000);
        return Status();
    }
    static int SquarePixels(const QImage& image, int y)
    {
        int count = 0;
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == kSquare;
        return count;
    }
};

// The toolbar's button and F12 each save a PNG of the movie's area as it is
// shown: at its place in the page, then filling the tab area.
TEST_F(GameShots, TheButtonAndF12SaveTheMovieAsShown)
{
    QTemporaryDir pictures;
    const QString folder = pictures.filePath(QStringLiteral("zev子截图"));
    form_->Shots->SetFolder(folder);
    OpenGame();

    EXPECT_TRUE(StatusAfter([&] { Click("Shot_active_click"); }).startsWith("截图已保存：")) << Status().toStdString();
    ASSERT_EQ(Pictures(folder).size(), 1);
    const QString first = QDir(folder).filePath(Pictures(folder).first());
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("缩放游戏_"))) << first.toStdString();
    EXPECT_TRUE(Status().contains(QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded).toHtmlEscaped())) << "a link to the folder";
    EXPECT_EQ(QImageReader(first).format(), "png");
    const QImage page(first);
    ASSERT_EQ(page.size(), QSize(720, 405));
    // The movie's shape in its place: 480 by 360 made 1.125 times larger.
    EXPECT_NEAR(SquarePixels(page, 202), 225, 2);
    EXPECT_EQ(page.pixel(5, 5), qRgb(255, 255, 255));

    form_->GameView->Step();
    ASSERT_TRUE(WaitFor([&] { return form_->GameView->Current() == TGameView::Mode::Tab; }));
    QWidget* view = form_->pager_web->ActivePage()->WebBrowser;
    const QSize area = view->size();
    const double scale = std::min(area.width() / 480.0, area.height() / 360.0);
    // The movie has drawn itself at its new size.
    ASSERT_TRUE(WaitFor([&] {
        const QPoint at = view->mapToGlobal(QPoint(0, area.height() / 2));
        return std::abs(SquarePixels(view->screen()->grabWindow(0, at.x(), at.y(), area.width(), 1).toImage(), 0) - 200 * scale) <= 3;
    }));
    EXPECT_TRUE(StatusAfter([&] { Xdotool({"key", "F12"}); }).startsWith("截图已保存：")) << Status().toStdString();
    ASSERT_EQ(Pictures(folder).size(), 2);
    QString second;
    for (const QString& name : Pictures(folder))
        if (QDir(folder).filePath(name) != first)
            second = QDir(folder).filePath(name);
    const QImage alone(second);
    // As large as the tab area lets the movie be at its own shape.
    EXPECT_NEAR(alone.width(), 480 * scale, 2) << area.width() << "x" << area.height();
    EXPECT_NEAR(alone.height(), 360 * scale, 2);
    EXPECT_NEAR(SquarePixels(alone, alone.height() / 2), 200 * scale, 3);
}

// A folder that cannot be made, and a disk that fills up: the status says
// so, and no file, whole or partial, is left.
TEST_F(GameShots, APictureThatCannotBeSavedSaysSoAndLeavesNoFile)
{
    OpenGame();
    QTemporaryDir pictures;
    const QString blocker = pictures.filePath(QStringLiteral("file"));
    folder_.Write("blocker", "");
    ASSERT_TRUE(QFile::copy(folder_.Path("blocker"), blocker));
    form_->Shots->SetFolder(blocker + QStringLiteral("/zev子截图"));
    EXPECT_TRUE(StatusAfter([&] { Xdotool({"key", "F12"}); }).startsWith("截图没能保存：")) << Status().toStdString();

    SmallFileSystem disk;
    if (!disk.Mounted())
        SKIP_FOR_LACK_OF("root, to mount a tmpfs");
    form_->Shots->SetFolder(disk.Path(QStringLiteral("zev子截图")));
    QDir().mkpath(disk.Path(QStringLiteral("zev子截图")));
    disk.Fill(0);
    EXPECT_TRUE(StatusAfter([&] { Click("Shot_active_click"); }).startsWith("截图没能保存：")) << Status().toStdString();
    EXPECT_EQ(Pictures(disk.Path(QStringLiteral("zev子截图"))), QStringList{});

    // A page without a movie has no picture to give.
    form_->pager_web->setCurrentIndex(0);
    EXPECT_EQ(StatusAfter([&] { Xdotool({"key", "F12"}); }).toStdString(), "截图没能保存：这个页面没有游戏。");
}

class HostileMoviePages : public GameShots, public testing::WithParamInterface<const char*> {};

// Pages that make the main movie hard to find or to show: the game alone
// is the largest movie, filling the tab at its shape; its picture is the
// shown movie; the page comes back with all its movies.
TEST_P(HostileMoviePages, ShowTheGameAloneAndTakeItsPicture)
{
    QTemporaryDir pictures;
    form_->Shots->SetFolder(pictures.path());
    TWebPageEx* tab = form_->pager_web->OpenPage(site_.Url(QStringLiteral("/hostile_movies.html?") + GetParam()), true);
    const QString count = QStringLiteral("document.querySelectorAll('ruffle-embed').length");
    const int movies = QByteArray(GetParam()) == "many" ? 50 : 1;
    ASSERT_TRUE(WaitFor([&] { return tab->PlaysMovie && RunIn(tab->WebBrowser, count).toInt() == movies; }));
    // Every movie has loaded.
    ASSERT_TRUE(WaitFor([&] {
        return RunIn(tab->WebBrowser, "Array.prototype.every.call(document.querySelectorAll('ruffle-embed'),"
                                      "function(p){return p.readyState===2;})").toBool();
    }));

    form_->GameView->Step();
    ASSERT_TRUE(WaitFor([&] { return form_->GameView->Current() == TGameView::Mode::Tab; }));
    const QVariantList box = RunIn(tab->WebBrowser, "__orvanzevGameView.box()").toList();
    ASSERT_EQ(box.size(), 4);
    const QSize area = tab->WebBrowser->size();
    const double scale = std::min(area.width() / 480.0, area.height() / 360.0);
    EXPECT_NEAR(box[2].toDouble(), 480 * scale, 2) << "the game, at its own shape, as large as the tab allows";
    EXPECT_NEAR(box[3].toDouble(), 360 * scale, 2);
    EXPECT_EQ(RunIn(tab->WebBrowser, "document.querySelector('[data-orvanzev-game-view]:not(html)').id").toString(), "movie");

    EXPECT_TRUE(StatusAfter([&] { form_->Shots->Take(); }).startsWith("截图已保存：")) << Status().toStdString();
    ASSERT_EQ(Pictures(pictures.path()).size(), 1);
    const QImage picture(QDir(pictures.path()).filePath(Pictures(pictures.path()).first()));
    EXPECT_NEAR(picture.width(), 480 * scale, 2);
    EXPECT_NEAR(picture.height(), 360 * scale, 2);

    form_->GameView->Leave();
    EXPECT_EQ(form_->GameView->Current(), TGameView::Mode::Page);
    EXPECT_TRUE(WaitFor([&] { return !RunIn(tab->WebBrowser, "document.documentElement.hasAttribute('data-orvanzev-game-view')").toBool(); }));
    EXPECT_EQ(RunIn(tab->WebBrowser, count).toInt(), movies);
}

INSTANTIATE_TEST_SUITE_P(Pages, HostileMoviePages, testing::Values("many", "tiny", "cover"));

TEST(GameShotNames, HoldTheGameAndTheTime)
{
    const QDateTime at(QDate(2026, 12, 17), QTime(9, 5, 7));
    const struct {
        const char* game;
        const char* file;
    } cases[] = {
        {"贪吃蛇", "贪吃蛇_20261217_090507.png"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a b c d e f g h i j_20261217_090507.png"},
        {"..", "游戏_20261217_090507.png"},
        {"", "游戏_20261217_090507.png"},
        {"\n\t", "游戏_20261217_090507.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TGameShot::FileName(QString::fromUtf8(c.game), at).toStdString(), c.file) << c.game;
    EXPECT_EQ(TGameShot::FileName(QString(500, QChar(0x4e00)), at).size(), 60 + 20);
}

} // namespace
