// Every hostile page at once, each in a tab of the running window: names
// and addresses made to break things, pages that never end, flood the
// window with pop-ups and dialogs, never give their thread back, play
// broken movies or spin in a local game, hold on to their tab, rotate
// frames or die. For each the window keeps answering (its thread is never
// busy for a second at a stretch), no dialog shows, no file outside Data/
// changes, nothing runs a command of the program, and every name is shown as
// plain, bounded text.
#include "DialogAnswerer.h"
#include "RunningMainWindow.h"
#include "StallMeter.h"
#include "browser/LocalGamePages.h"
#include "library/GameLibrary.h"
#include "library/TGameList.h"

#include <QDirIterator>
#include <QKeySequence>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTabBar>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <map>

using testing_support::StallMeter;
using testing_support::WaitFor;
using testing_support::Xdotool;

namespace {

// Every file under a folder with its size and time of change.
std::map<QString, std::pair<qint64, QDateTime>> Files(const QString& folder, const QString& leaveOut = {})
{
    std::map<QString, std::pair<qint64, QDateTime>> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (leaveOut.isEmpty() || !file.startsWith(leaveOut))
            files[file] = {it.fileInfo().size(), it.fileInfo().lastModified()};
    }
    return files;
}

bool HasControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control || c.isNull(); });
}

// Whether text holds a character that breaks its line or turns the
// direction of the text after it.
bool TurnsOrBreaks(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
               || c.category() == QChar::Separator_Paragraph || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    });
}

class HostileSuite;

struct HostileCase {
    friend void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }
    const char* name;
    const char* path;
    // What a user does meanwhile; the page has had its time first.
    std::function<void(HostileSuite&, TWebPageEx*)> act = {};
    // Messages of the program that the user's act may bring.
    QStringList answers = {};
};

class HostileSuite : public testing_support::RunningMainWindow, public testing::WithParamInterface<HostileCase> {
public:
    void SetUp() override
    {
        // Movies that are not what they claim: garbage behind a movie's
        // header, and 64 MB of it, written for the case that plays it.
        const QString path = QString::fromUtf8(GetParam().path);
        if (path.endsWith(QStringLiteral("garbage.swf"))) {
            QByteArray garbage(64 * 1024, '\0');
            QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(garbage.data()), garbage.size() / 4);
            garbage.replace(0, 3, "FWS");
            WriteMovie("garbage.swf", garbage);
        }
        if (path.endsWith(QStringLiteral("huge.swf")))
            WriteMovie("huge.swf", "CWS\x0a" + QByteArray(64 << 20, '\x5a'));
        ASSERT_NE(movies_.Port(), 0);
        // A page that does not answer is given three seconds, not ten.
        pageAnswerMs_ = 3000;
        for (const char* list : {"gamefavorites.xml", "gamelocal.xml"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(DATA_DIR "/") + list, folder_.Path(QStringLiteral("Data/") + list)));
        Start();
    }

    void Collect()
    {
        testing_support::DialogAnswerer answerer;
        form_->Library->Collect();
        EXPECT_TRUE(WaitFor([&] { return !answerer.messages.isEmpty(); }, 20000)) << "the program answers the collect";
        answered_ << answerer.messages;
    }
    void Download()
    {
        testing_support::DialogAnswerer answerer;
        form_->Library->Download();
        WaitFor([&] { return !answerer.messages.isEmpty(); }, 3000);
        // A transfer still under way is waited for: the checks look at what
        // it leaves behind.
        WaitFor([&] { return !answerer.messages.isEmpty() || !Transferring(); }, 30000);
        answered_ << answerer.messages;
    }
    QString MoviesUrl(const QString& path) const { return movies_.Url(path); }
    // The page a local game plays in, for a movie of the demo site kept as
    // a local game.
    QString LocalGameUrl(const QString& movie)
    {
        const QString file = QStringLiteral("20260101000009.swf");
        EXPECT_TRUE(QFile::copy(QStringLiteral(DEMO_SITE_DIR "/swf/") + movie, folder_.Path("Data/Flash/" + file)));
        return local_games::PlayerPage(form_->Files.FlashFolder(), file, QStringLiteral("本地游戏")).toString(QUrl::FullyEncoded);
    }
    QString Url(const QString& path) const { return site_.Url(path); }
    // A real click at a point of the tab's page.
    static void ClickAt(TWebPageEx* tab, QPoint point)
    {
        const QPoint global = tab->WebBrowser->mapToGlobal(point);
        Xdotool({"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1"});
    }
    // The entries of a kind as the left view shows them.
    QStringList Shown(const char* kind)
    {
        return RunIn(form_->wb_left, QStringLiteral("Array.prototype.map.call(document.querySelectorAll('.%1'),"
                                                    "function(e){return e.innerHTML;})")
                                         .arg(kind))
            .toStringList();
    }

    QStringList answered_;

private:
    bool Transferring() const
    {
        const QStringList names = QDir(folder_.Path("Data/Flash")).entryList(QDir::Files);
        return std::any_of(names.begin(), names.end(), [](const QString& name) {
            return name.endsWith(QStringLiteral(".download")) || name.contains(QStringLiteral(".part"));
        });
    }
    void WriteMovie(const QString& name, const QByteArray& bytes)
    {
        QFile file(moviesRoot_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir moviesRoot_;
    testing_support::SiteServer movies_{moviesRoot_.path()};
};

TEST_P(HostileSuite, TheWindowHoldsAndNothingLeaks)
{
    const HostileCase& c = GetParam();
    const QString data = folder_.Path("Data");
    const QByteArray favorites = folder_.Read("Data/gamefavorites.xml"), local = folder_.Read("Data/gamelocal.xml");
    const QByteArray config = folder_.Read("Data/Config.dat");
    const auto outside = Files(folder_.Path(), data + '/');
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const auto downloaded = Files(downloads);

    // Any window besides the main one is noted and closed; the program's
    // own messages the user's act brings are answered by that act.
    QStringList dialogs;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget != form_.get() && !qobject_cast<QMessageBox*>(widget) &&
                !widget->inherits("QProgressDialog") && !widget->inherits("TUpdateHintForm")) {
                dialogs << widget->metaObject()->className() + QStringLiteral(" ") + widget->windowTitle();
                widget->close();
            }
    });
    watch.start(20);

    TWebPageEx* tab = form_->pager_web->OpenPage(QStringLiteral("about:blank"), true);
    ASSERT_TRUE(WaitFor([&] { return tab->WebBrowser->ReadyState() == 4 && !tab->Busy; }));
    double longest = 0, second = 0;
    {
        StallMeter meter;
        const QString path = QString::fromUtf8(c.path);
        tab->WebBrowser->Navigate(path.startsWith("movies:")  ? MoviesUrl(path.mid(7))
                                  : path.startsWith("local:") ? LocalGameUrl(path.mid(6))
                                                              : Url(path));
        // The page's own mischief has no end to wait for: it gets a while.
        WaitFor([] { return false; }, 2500);
        if (c.act)
            c.act(*this, tab);
        // What the act set off (a late answer, a new window) gets a moment.
        WaitFor([] { return false; }, 500);
        longest = meter.longest;
        second = meter.second;
    }
    // How long the window's thread may be busy depends on the host; a window
    // that stops answering does not. The figures are the benchmark's.
    RecordProperty("longest_stall_ms", int(longest));
    RecordProperty("second_stall_ms", int(second));
    EXPECT_LT(longest, 1000) << "the longest time the window did not answer, in ms";
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(", ").toStdString();
    for (const QString& message : answered_)
        EXPECT_TRUE(c.answers.contains(message)) << "the program said: " << message.toStdString();

    // Nothing outside Data/ changed, and in it only what the act asked for.
    EXPECT_TRUE(Files(folder_.Path(), data + '/') == outside) << "a file outside Data/ changed";
    EXPECT_TRUE(Files(downloads) == downloaded) << "a file in " << downloads.toStdString() << " changed";
    EXPECT_EQ(folder_.Read("Data/Config.dat"), config);
    if (!c.act) {
        EXPECT_EQ(folder_.Read("Data/gamefavorites.xml"), favorites);
        EXPECT_EQ(folder_.Read("Data/gamelocal.xml"), local);
    }
    for (const QString& file : QDir(folder_.Path("Data/Flash")).entryList(QDir::Files))
        EXPECT_TRUE(file == "swf.htm" || QRegularExpression("^[0-9]{14}\\.swf$").match(file).hasMatch()) << file.toStdString();

    // Every tab's texts are bounded; what is stored of a name is clean and
    // the left view shows it as text.
    EXPECT_LE(form_->pager_web->PageCount(), 2 + TEmbeddedWB::kUnrequestedWindowLimit);
    for (int i = 0; i < form_->pager_web->PageCount(); ++i) {
        const QString text = form_->pager_web->tabText(i);
        EXPECT_LE(QString(text).replace(QStringLiteral("&&"), QStringLiteral("&")).size(), 62) << "tab " << i;
        EXPECT_LE(form_->pager_web->tabToolTip(i).size(), 1026) << "tab " << i;
        EXPECT_TRUE(QKeySequence::mnemonic(text).isEmpty()) << "tab " << i << " took a key: " << text.toStdString();
        for (const QString& shown : {text, form_->pager_web->tabToolTip(i)})
            EXPECT_FALSE(TurnsOrBreaks(shown)) << "tab " << i << ": " << shown.toStdString();
    }
    for (const char* list : {"gamefavorites", "gamelocal"}) {
        const TGameList stored(ListFile(list));
        for (const QString& name : stored.Values(TGameList::Name))
            EXPECT_FALSE(HasControlCharacter(name)) << list << " holds a name with control characters";
    }
    for (const QString& entry : Shown("gamefavorites") + Shown("gamelocal"))
        EXPECT_FALSE(entry.contains('<')) << "an entry's name became markup: " << entry.toStdString();
    const QPointer<TWebPageEx> closing = tab;
    form_->pager_web->ClosePage(tab);
    EXPECT_TRUE(WaitFor([&] { return closing.isNull(); }, 10000)) << "the tab closes";
    EXPECT_EQ(RunInTop("1 + 1").toInt(), 2) << "the program's own pages still answer";
}

const QStringList kDownloadAnswers{QStringLiteral("该游戏下载成功！"), QStringLiteral("该游戏下载失败！"),
                                   QStringLiteral("下载失败：游戏页面没有回应，请稍后再试。")};

INSTANTIATE_TEST_SUITE_P(
    Pages, HostileSuite,
    testing::Values(
        HostileCase{"huge_name", "/huge_name.html"},
        HostileCase{"control_characters_in_the_name", "/name_game.html?control",
                    [](HostileSuite& s, TWebPageEx*) { s.Download(); }, kDownloadAnswers},
        HostileCase{"nul_in_the_name", "/name_game.html?nul", [](HostileSuite& s, TWebPageEx*) { s.Collect(); },
                    {QStringLiteral("该游戏收藏成功！")}},
        HostileCase{"marks_in_the_title", "/title_marks.html"},
        HostileCase{"markup_as_the_name", "/title_html.html", [](HostileSuite& s, TWebPageEx*) { s.Collect(); },
                    {QStringLiteral("该游戏收藏成功！")}},
        HostileCase{"f_with_a_line_break", "/hostile_f.html?crlf", [](HostileSuite& s, TWebPageEx*) { s.Download(); }},
        HostileCase{"f_climbing_out", "/hostile_f.html?dotdot", [](HostileSuite& s, TWebPageEx*) { s.Download(); },
                    kDownloadAnswers},
        HostileCase{"f_with_a_scheme", "/hostile_f.html?scheme", [](HostileSuite& s, TWebPageEx*) { s.Download(); }},
        HostileCase{"f_on_another_host", "/hostile_f.html?other_host", [](HostileSuite& s, TWebPageEx*) { s.Download(); }},
        HostileCase{"f_with_a_backslash", "/hostile_f.html?backslash", [](HostileSuite& s, TWebPageEx*) { s.Download(); },
                    kDownloadAnswers},
        HostileCase{"fetch_flood_and_own_downloads", "/fetch_flood.html", [](HostileSuite& s, TWebPageEx*) { s.Download(); },
                    kDownloadAnswers},
        HostileCase{"page_that_never_finishes", "/slow_page.html", [](HostileSuite& s, TWebPageEx*) { s.Collect(); },
                    {QStringLiteral("该游戏收藏成功！")}},
        HostileCase{"pop_up_flood", "/popup_storm.html"},
        HostileCase{"dialog_loop", "/dialog_loop.html"},
        HostileCase{"busy_page", "/busy_loop.html", [](HostileSuite& s, TWebPageEx*) { s.Collect(); },
                    {QStringLiteral("收藏失败：游戏页面没有回应，请稍后再试。")}},
        HostileCase{"busy_local_game", "local:busy.swf",
                    [](HostileSuite&, TWebPageEx* tab) {
                        EXPECT_TRUE(WaitFor([&] { return tab->WebBrowser->title() == "busy"; }))
                            << "the game runs and spins: " << tab->WebBrowser->title().toStdString();
                    }},
        HostileCase{"garbage_movie", "movies:/hostile_movie.html?garbage.swf",
                    [](HostileSuite& s, TWebPageEx*) { s.Download(); }, kDownloadAnswers},
        HostileCase{"huge_movie", "movies:/hostile_movie.html?huge.swf", [](HostileSuite& s, TWebPageEx*) { s.Download(); }},
        HostileCase{"leave_handler", "/leave_guard.html",
                    [](HostileSuite& s, TWebPageEx* tab) {
                        HostileSuite::ClickAt(tab, QPoint(100, 100));
                        WaitFor([] { return false; }, 300);
                        tab->WebBrowser->Navigate(s.Url("/title31.html"));
                        EXPECT_TRUE(WaitFor([&] { return tab->WebBrowser->LocationURL().endsWith("/title31.html"); }, 5000));
                    }},
        HostileCase{"rotating_frames", "/rotating_frames.html"},
        HostileCase{"page_process_killed", "/game.html",
                    [](HostileSuite&, TWebPageEx* tab) {
                        ASSERT_GT(tab->WebBrowser->page()->renderProcessPid(), 0);
                        ::kill(pid_t(tab->WebBrowser->page()->renderProcessPid()), SIGKILL);
                        EXPECT_TRUE(WaitFor([&] { return !tab->DownloadReady; }, 5000));
                    }}),
    [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

} // namespace
