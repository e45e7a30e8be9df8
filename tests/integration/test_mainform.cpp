// The main window with the real engine, in a program folder of its own.
#include "TestSupport.h"
#include "app/F_MainForm.h"
#include "app/U_Config.h"
#include "browser/O_WebPageControlEx.h"
#include "browser/TEmbeddedWB.h"

#include <QApplication>
#include <QImage>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QLabel>
#include <QMap>
#include <QScreen>
#include <QSlider>
#include <QTabBar>
#include <QToolButton>
#include <QUrlQuery>
#include <QWebEngineScript>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

// Readable geometry in failure messages.
void PrintTo(const QRect& r, std::ostream* out)
{
    *out << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
// gtest prints a value through a PrintTo overload when one exists for its type; without these two,
// a failed comparison of QRect or QSize would show only the object's raw bytes.
void PrintTo(const QSize& s, std::ostream* out) { *out << "QSize(" << s.width() << ", " << s.height() << ")"; }

using testing_support::ProgramFolder;
using testing_support::WaitFor;

namespace {

// Each test gets a fresh program folder, a configuration read from it, and a main window built on
// both, shown and exposed before the test body runs.
class MainWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // The configuration is built first because the form takes a reference to it; on an empty
        // folder, Data/Config.dat holds the defaults by the time SetUp ends, as the first test
        // checks.
        config_ = std::make_unique<TConfig>(folder_.Path().toStdString(), PROGRAM_FILE);
        form_ = std::make_unique<TMainForm>(*config_, folder_.Path().toStdString());
        form_->show();
        // Geometry and input checks need a mapped window; the assertion ends the test before its
        // body if the window is never exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }
    void TearDown() override
    {
        // The window is destroyed while the configuration and the folder it uses still exist.
        form_.reset();
    }

    // A snapshot of the eight regions' geometries; the defaulted comparison lets a test check in
    // one expectation that a whole layout came back.
    struct Layout {
        QRect left, toggle, client, top, bottom, wbLeft, wbTop, button;
        bool operator==(const Layout&) const = default;
    };
    // Each geometry is in its widget's parent coordinates, so wbLeft and wbTop are relative to
    // their panels, not to the window.
    Layout Current() const
    {
        const TMainForm& f = *form_;
        return {f.pnl_left->geometry(), f.pnl_toggle->geometry(), f.pnl_client->geometry(), f.pnl_top->geometry(),
                f.pnl_bottom->geometry(), f.wb_left->geometry(), f.wb_top->geometry(), f.btn_toggle->geometry()};
    }

    // Declared before config_ and form_, so it is built before them and destroyed after them.
    ProgramFolder folder_;
    std::unique_ptr<TConfig> config_;
    std::unique_ptr<TMainForm> form_;
};

// Config.dat uses CRLF line ends under a [System] section, with an empty update path and check
// address and about:blank for the other three addresses; the window title and the application's
// display name both take SoftName.
TEST_F(MainWindow, FirstRunWritesTheConfigurationAndShowsItsName)
{
    EXPECT_EQ(folder_.Read("Data/Config.dat").toStdString(),
              "[System]\r\nSoftName=zev子\r\nUpdatePath=\r\nHomePage=about:blank\r\nReportURL=about:blank\r\n"
              "CheckURL=\r\nSoftwareWebSit=about:blank\r\n");
    EXPECT_EQ(form_->windowTitle().toStdString(), "zev子");
    EXPECT_EQ(QApplication::applicationDisplayName().toStdString(), "zev子");
    EXPECT_EQ(form_->lbl_softversion->text().toStdString(), "主程序版本：" ORVANZEV_VERSION);
    EXPECT_EQ(form_->lbl_update->text().toStdString(), "检查更新");
    EXPECT_EQ(form_->lbl_home->text().toStdString(), "软件官方网站");
    EXPECT_EQ(form_->lbl_report->text().toStdString(), "提提意见");
    // Each picture label of the status bar must have loaded its image; a failure names the label.
    for (QLabel* picture : {form_->img_bottom, form_->img_update, form_->img_home, form_->img_report, form_->img_wave})
        EXPECT_FALSE(picture->pixmap().isNull()) << picture->objectName().toStdString();
}

TEST_F(MainWindow, RegionsHaveTheirSizesAndPlaces)
{
    // The numbers below follow from 960×680: the 20-pixel status bar sits at y = 680 − 20 = 660,
    // and everything above it is 660 high.
    EXPECT_EQ(form_->size(), QSize(960, 680));
    const QRect screen = form_->screen()->availableGeometry();
    // The frame must be centred on the available screen area to within 2 pixels of Manhattan
    // distance, which allows odd differences to round either way.
    EXPECT_LE((form_->frameGeometry().center() - screen.center()).manhattanLength(), 2);

    const Layout l = Current();
    EXPECT_EQ(l.bottom, QRect(0, 660, 960, 20));
    EXPECT_EQ(l.left, QRect(0, 0, 170, 660));
    // The 10-pixel toggle strip follows the 170-pixel left panel, so the client area starts at 170
    // + 10 = 180 and is 960 − 180 = 780 wide.
    EXPECT_EQ(l.toggle, QRect(170, 0, 10, 660));
    EXPECT_EQ(l.client, QRect(180, 0, 780, 660));
    EXPECT_EQ(l.top, QRect(0, 0, 780, 35));
    // Each embedded browser overhangs its panel by 2 pixels on every side, so it is 4 wider and
    // taller than the panel: 170 + 4 = 174 by 660 + 4 = 664, and 780 + 4 = 784 by 35 + 4 = 39.
    EXPECT_EQ(l.wbLeft, QRect(-2, -2, 174, 664));
    EXPECT_EQ(l.wbTop, QRect(-2, -2, 784, 39));
    // The 80-pixel button is centred vertically in the 660-pixel strip: (660 − 80) / 2 = 290.
    EXPECT_EQ(l.button, QRect(0, (660 - 80) / 2, 10, 80));
    // The tab area fills the client below the 35-pixel toolbar: 660 − 35 = 625 high.
    EXPECT_EQ(form_->pager_web->geometry(), QRect(0, 35, 780, 625));

    // Status bar controls: left-anchored ones where placed, right-anchored
    // ones at their distance from the right edge of the 958-pixel design.
    EXPECT_EQ(form_->lbl_softversion->geometry(), QRect(6, 4, 179, 12));
    EXPECT_EQ(form_->img_update->geometry(), QRect(196, 3, 14, 14));
    EXPECT_EQ(form_->img_wave->geometry(), QRect(563, 0, 20, 20));
    EXPECT_EQ(form_->tb_wave->geometry(), QRect(586, -4, 113, 23));
    // lbl_report keeps its design distance of 958 − 882 = 76 pixels from the right edge, so at a
    // width of 960 it lands at 960 − 76 = 884.
    EXPECT_EQ(form_->lbl_report->geometry(), QRect(884, 4, 48, 12));
}

// The status bar's controls at two widths of the window: those on its left
// stay where they are, those on its right keep their distance from its right
// edge; at each width none overlaps another or leaves the bar, and every
// label's text fits its place.
TEST_F(MainWindow, StatusBarControlsKeepTheirSidesAtAnyWidth)
{
    const QList<QWidget*> left{form_->lbl_softversion, form_->img_update, form_->lbl_update, form_->lbl_status};
    const QList<QWidget*> right{form_->img_wave, form_->tb_wave,    form_->img_home,
                                form_->lbl_home, form_->img_report, form_->lbl_report};
    // For every pair of status-bar controls, checks that each lies inside the bar's width and that
    // none intersects another; a text label must also be at least as wide as its text in its own
    // font, while labels holding a picture are left out of that width check.
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        const QList<QWidget*> all = left + right;
        for (QWidget* control : all) {
            const QRect place = control->geometry();
            EXPECT_GE(place.left(), 0) << control->objectName().toStdString();
            EXPECT_LE(place.right(), form_->pnl_bottom->width() - 1) << control->objectName().toStdString();
            // Each pair is checked from both sides, so a failure names both controls.
            for (QWidget* other : all)
                EXPECT_TRUE(other == control || !place.intersects(other->geometry()))
                    << control->objectName().toStdString() << " overlaps " << other->objectName().toStdString();
            if (const auto* label = qobject_cast<QLabel*>(control); label && label->pixmap().isNull())
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), place.width())
                    << label->objectName().toStdString() << ": " << label->text().toStdString();
        }
    };
    check("960 pixels wide");
    // Geometries before the resize, keyed by widget, so each control is compared with itself
    // afterwards.
    QMap<QWidget*, QRect> before;
    for (QWidget* control : left + right)
        before[control] = control->geometry();
    form_->resize(1200, form_->height());
    // The resize reaches the layout through events, so the test waits until the bar actually has
    // the new width.
    ASSERT_TRUE(WaitFor([&] { return form_->pnl_bottom->width() == 1200; }));
    for (QWidget* control : left)
        EXPECT_EQ(control->geometry(), before[control]) << control->objectName().toStdString();
    // Widening by 1200 − 960 = 240 pixels must move each right-side control by exactly that much
    // and nothing else.
    for (QWidget* control : right)
        EXPECT_EQ(control->geometry(), before[control].translated(240, 0)) << control->objectName().toStdString();
    check("1200 pixels wide");
}

TEST_F(MainWindow, TwoTogglesRestoreTheLayout)
{
    ASSERT_TRUE(WaitFor([&] { return form_->wb_top->ReadyState() == 4; }));
    const Layout before = Current();
    // A real mouse click hides the left panel and the strip; the client area then takes the whole
    // width of 960, and the toolbar browser 960 + 4 = 964.
    QTest::mouseClick(form_->btn_toggle, Qt::LeftButton);
    EXPECT_TRUE(form_->pnl_left->isHidden());
    EXPECT_TRUE(form_->pnl_toggle->isHidden());
    EXPECT_EQ(form_->btn_toggle->text().toStdString(), "▼");
    EXPECT_EQ(form_->pnl_client->geometry(), QRect(0, 0, 960, 660));
    EXPECT_EQ(form_->wb_top->geometry(), QRect(-2, -2, 964, 39));

    // The second toggle goes through the method rather than a click, and both ways together must
    // give back the exact layout from before.
    form_->ToggleLeftView();
    EXPECT_EQ(form_->btn_toggle->text().toStdString(), "▲");
    // EXPECT_TRUE on the defaulted comparison, since Layout has no printer of its own.
    EXPECT_TRUE(Current() == before);
}

// How far the ink of a button's caption leans right of the middle of its
// own extent, in pixels: a triangle's base carries more ink than its tip.
double InkLean(QWidget* button)
{
    const QImage image = button->grab().toImage();
    double weight = 0, moment = 0;
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The button's own background is transparent.
            const QRgb pixel = image.pixel(x, y);
            // Only pixels darker than gray level 90 count as ink, weighted by darkness and
            // opacity: an opaque black pixel gives 255 × 90 / 255 = 90, a pixel of gray 60 at
            // alpha 128 gives 128 × 30 / 255 = 15 after integer division, and gray 90 or lighter
            // gives 0.
            const int ink = qAlpha(pixel) * std::max(0, 90 - qGray(pixel)) / 255;
            if (ink == 0)
                continue;
            weight += ink;
            moment += ink * x;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    // The ink's weighted mean column minus the middle of its leftmost and rightmost inked columns,
    // so a triangle with its base on the right and its tip on the left gives a positive value;
    // with no ink at all the result is 0, which fails both of the test's bounds.
    return weight > 0 ? moment / weight - (left + right) / 2.0 : 0;
}

// The toggle's caption lies on its side: with the left view shown it
// points left, hidden it points right.
TEST_F(MainWindow, TheTogglesArrowPointsTheWayTheLeftViewGoes)
{
    ASSERT_TRUE(WaitFor([&] { return form_->wb_top->ReadyState() == 4; }));
    EXPECT_GT(InkLean(form_->btn_toggle), 0.5) << "shown: an arrow pointing left";
    form_->ToggleLeftView();
    EXPECT_LT(InkLean(form_->btn_toggle), -0.5) << "hidden: an arrow pointing right";
    // Toggles back so the window ends as it began.
    form_->ToggleLeftView();
}

TEST_F(MainWindow, ResizingPlacesTheBrowsersAgainAndKeepsTheMinimum)
{
    // At 1200×800 the panels are 780 high, so wb_left becomes 174 by 780 + 4 = 784, wb_top 1200 −
    // 180 + 4 = 1024 wide, the button sits at (780 − 80) / 2 = 350, and lbl_report at 1200 − 76 =
    // 1124.
    form_->resize(1200, 800);
    ASSERT_TRUE(WaitFor([&] { return form_->size() == QSize(1200, 800); }));
    EXPECT_EQ(form_->wb_left->geometry(), QRect(-2, -2, 174, 784));
    EXPECT_EQ(form_->wb_top->geometry(), QRect(-2, -2, 1024, 39));
    EXPECT_EQ(form_->btn_toggle->y(), (780 - 80) / 2);
    EXPECT_EQ(form_->lbl_report->x(), 1200 - (958 - 882));

    // Asking for 300×200 must still leave a frame of at least 800×600.
    form_->resize(300, 200);
    ASSERT_TRUE(WaitFor([&] { return form_->width() <= 800; }));
    EXPECT_GE(form_->frameGeometry().width(), 800);
    EXPECT_GE(form_->frameGeometry().height(), 600);
}

TEST_F(MainWindow, LoadsTheLocalPagesAndTheHomePageWithoutCloseButton)
{
    EXPECT_EQ(form_->LeftPagePath, folder_.Path("Data/left.html"));
    EXPECT_EQ(form_->TopPagePath, folder_.Path("Data/top.html"));
    ASSERT_TRUE(WaitFor([&] { return form_->wb_top->ReadyState() == 4 && form_->wb_left->ReadyState() == 4; }));
    // The left page is told the home page's site; for about:blank, the built-in one.
    const QUrl left = form_->wb_left->page()->url();
    // The left page's address without its query is its own file; the site value is read fully
    // decoded, so percent-encoding in the query makes no difference.
    EXPECT_EQ(left.adjusted(QUrl::RemoveQuery), QUrl::fromLocalFile(form_->LeftPagePath));
    EXPECT_EQ(QUrlQuery(left).queryItemValue(QStringLiteral("site"), QUrl::FullyDecoded).toStdString(),
              "http://127.0.0.1:47615");
    EXPECT_EQ(form_->wb_top->page()->url(), QUrl::fromLocalFile(form_->TopPagePath));
    // At start there is exactly one tab, the home page, and it cannot be closed: neither the
    // page's flag nor a close button on the tab bar allows it.
    ASSERT_EQ(form_->pager_web->PageCount(), 1);
    EXPECT_FALSE(form_->pager_web->Page(0)->ShowClose());
    EXPECT_EQ(form_->pager_web->tabBar()->tabButton(0, QTabBar::RightSide), nullptr);
    ASSERT_TRUE(WaitFor([&] { return form_->pager_web->Page(0)->WebBrowser->ReadyState() == 4; }));
    // The home page is the about:blank address from the default configuration.
    EXPECT_EQ(form_->pager_web->Page(0)->WebBrowser->LocationURL().toStdString(), "about:blank");
}

} // namespace

namespace {

TEST_F(MainWindow, LeftViewLinkOpensAClosableActiveTabAndTheLeftViewStays)
{
    TEmbeddedWB* left = form_->wb_left;
    ASSERT_TRUE(WaitFor([&] { return left->ReadyState() == 4; }));
    QVariant place;
    // runJavaScript answers asynchronously; the callback stores the link's centre in page
    // coordinates, and the WaitFor below runs the event loop until it arrives.
    left->page()->runJavaScript(
        QStringLiteral("(function(){var r=document.querySelector('a[target=_blank]').getBoundingClientRect();"
                       "return [r.left + r.width / 2, r.top + r.height / 2];})()"),
        QWebEngineScript::MainWorld, [&](const QVariant& value) { place = value; });
    ASSERT_TRUE(WaitFor([&] { return place.isValid(); }));
    const QPoint point(place.toList().value(0).toInt(), place.toList().value(1).toInt());

    // The click goes to the view's focus proxy, the widget that receives the engine's input, at
    // the page coordinates used as widget coordinates.
    QTest::mouseClick(left->focusProxy(), Qt::LeftButton, {}, point);
    ASSERT_TRUE(WaitFor([&] { return form_->pager_web->PageCount() == 2; }));
    TWebPageEx* opened = form_->pager_web->Page(1);
    EXPECT_EQ(form_->pager_web->ActivePage(), opened);
    EXPECT_TRUE(opened->ShowClose());
    // requestedUrl may still be empty just after the tab opens, so the test waits for it before
    // checking that it ends with /index.html.
    ASSERT_TRUE(WaitFor([&] { return !opened->WebBrowser->page()->requestedUrl().isEmpty(); }));
    EXPECT_TRUE(opened->WebBrowser->page()->requestedUrl().toString().endsWith("/index.html"));
    EXPECT_EQ(left->page()->url().adjusted(QUrl::RemoveQuery), QUrl::fromLocalFile(form_->LeftPagePath));
}

} // namespace

namespace {

// Three exceptions are thrown from timer callbacks on the event loop; each becomes one log line
// made of a timestamp, a space, the message and CRLF. The second message holds a bare LF, so only
// CRLF ends are counted: 3 after three throws. The empty message still yields a line ending in the
// space.
TEST_F(MainWindow, ErrorsThatNoHandlerCaughtAreLoggedAndTheProgramGoesOn)
{
    const QString log = folder_.Path("Data/Log.dat");
    // The log is created by the first failure, not by start-up.
    ASSERT_FALSE(QFileInfo::exists(log));
    for (const char* message : {"first failure", "two\nlines", ""})
        QTimer::singleShot(0, [message] { throw std::runtime_error(message); });
    ASSERT_TRUE(WaitFor([&] { return folder_.Read("Data/Log.dat").count("\r\n") == 3; }));
    const QString text = QString::fromUtf8(folder_.Read("Data/Log.dat"));
    const QRegularExpression lines(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d first failure\r\n"
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d two\nlines\r\n"
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \r\n$"));
    EXPECT_TRUE(lines.match(text).hasMatch()) << text.toStdString();
    EXPECT_TRUE(form_->isVisible());

    // A later run appends to the same log.
    form_.reset();
    form_ = std::make_unique<TMainForm>(*config_, folder_.Path().toStdString());
    QTimer::singleShot(0, [] { throw std::runtime_error("next run"); });
    ASSERT_TRUE(WaitFor([&] { return folder_.Read("Data/Log.dat").count("\r\n") == 4; }));
    EXPECT_TRUE(QString::fromUtf8(folder_.Read("Data/Log.dat")).startsWith(text));
    EXPECT_TRUE(QString::fromUtf8(folder_.Read("Data/Log.dat")).endsWith(" next run\r\n"));

    // A log that cannot be written is skipped: the program still goes on.
    QFile::remove(log);
    // With the log deleted and Data renamed away, no log can be written; the 50 ms timer firing
    // shows the event loop kept running after the throw, and once Data is back no log has been
    // made.
    QDir(folder_.Path()).rename("Data", "Data.away");
    QTimer::singleShot(0, [] { throw std::runtime_error("nowhere to go"); });
    bool later = false;
    QTimer::singleShot(50, [&] { later = true; });
    EXPECT_TRUE(WaitFor([&] { return later; }));
    QDir(folder_.Path()).rename("Data.away", "Data");
    EXPECT_FALSE(QFileInfo::exists(log));
}

TEST_F(MainWindow, StatusBarLinksOpenTheirAddressesUnchangedInTheWebBrowser)
{
    const QString record = folder_.Path("opened.txt");
    // The browser command becomes a script that appends one line per call to opened.txt: its
    // argument count, a bar, and its first argument.
    folder_.Write("browser.sh", QStringLiteral("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '%1'\n").arg(record).toUtf8());
    // Owner read, write and execute only, so the program can run the script directly.
    QFile::setPermissions(folder_.Path("browser.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    form_->BrowserCommand = folder_.Path("browser.sh");
    // The configuration is changed after the form was built, and the expectations below show the
    // clicks read these values when clicked; the address holds a space, non-ASCII text and %20 to
    // show it is passed on without re-encoding.
    config_->SoftwareWebSit = "http://127.0.0.1:9/官网 页?a=1&b=%20";
    config_->ReportURL = "about:blank";
    config_->UpdatePath = "";

    // Four clicks: the home label and picture both open the website address, the report picture
    // opens about:blank, and the update label opens the empty UpdatePath, recorded as "1|", one
    // empty argument.
    QTest::mouseClick(form_->lbl_home, Qt::LeftButton);
    QTest::mouseClick(form_->img_home, Qt::LeftButton);
    QTest::mouseClick(form_->img_report, Qt::LeftButton);
    QTest::mouseClick(form_->lbl_update, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return folder_.Read("opened.txt").count('\n') == 4; }));
    // Each click runs its own process, and these may append in any order, so the lines are sorted
    // before comparing.
    QStringList opened = QString::fromUtf8(folder_.Read("opened.txt")).split('\n', Qt::SkipEmptyParts);
    opened.sort();
    EXPECT_EQ(opened.join(' ').toStdString(),
              "1| 1|about:blank 1|http://127.0.0.1:9/官网 页?a=1&b=%20 1|http://127.0.0.1:9/官网 页?a=1&b=%20");
    // Opening addresses in the outside browser adds no tab.
    EXPECT_EQ(form_->pager_web->PageCount(), 1) << "the program's own views are not used";
}

} // namespace
