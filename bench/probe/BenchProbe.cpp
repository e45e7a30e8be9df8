/*
 * Lets a benchmark driver control the program and time it over standard input and output. Each
 * newline-terminated command read from standard input acts on the main form, and each measurement
 * is printed as one line "probe <event> <seconds> <fields…>", stamped with a monotonic clock. A
 * StallWatch thread times how long the user interface thread takes to answer queued pings, and the
 * "stall" and "stalls" commands and the download and update-check reports ask it for the stalls
 * within a time span. Toolbar signals pair the first click since the last states write with the
 * next write, matched by its mark, to report how long a click takes to show. Attach creates at
 * most one Probe while it lives, as a child of the form, and closing standard input closes the
 * window.
 */
#include "BenchProbe.h"

#include "app/F_MainForm.h"
#include "browser/GameView.h"
#include "browser/O_WebPageControlEx.h"
#include "browser/TEmbeddedWB.h"
#include "browser/ToolbarController.h"
#include "library/PlayerSettings.h"
#include "services/F_UpdateHint.h"
#include "services/UpdateCheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QPointer>
#include <QProgressDialog>
#include <QQuickWindow>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <vector>

namespace bench_probe {
namespace {

// A monotonic clock in seconds, so that timestamps of different events can be subtracted without
// the wall clock's jumps.
double Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

QByteArray Seconds(double t) { return QByteArray::number(t, 'f', 6); }
QByteArray Millis(double seconds) { return QByteArray::number(seconds * 1000.0, 'f', 3); }

// Fields are joined by single spaces, so a field must not hold a space of its own. The flush after
// each line lets the reader at the other end of the pipe see each event when it happens, not when
// a buffer fills.
void Emit(const QByteArray& event, double t, const QList<QByteArray>& fields = {})
{
    QByteArray line = "probe " + event + ' ' + Seconds(t);
    for (const QByteArray& field : fields)
        line += ' ' + field;
    line += '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// Posts a ping to the user interface thread every 4 ms and keeps every
// answer that took longer than a millisecond: the time the thread could not
// have reacted to the user either.
class StallWatch : public QThread {
public:
    struct Ping {
        double posted;
        double answered;
    };

    std::vector<Ping> Slow(double atLeast)
    {
        // The matching pings are copied out under the lock, so the caller walks them while the
        // watcher goes on appending. Only pings over 1 ms are ever kept, so a threshold below that
        // returns all of them.
        std::lock_guard lock(mutex_);
        std::vector<Ping> slow;
        for (const Ping& ping : slow_)
            if (ping.answered - ping.posted >= atLeast)
                slow.push_back(ping);
        return slow;
    }

    // The longest wait of a ping that was under way at some time in [from, to].
    double LongestStall(double from, double to)
    {
        std::lock_guard lock(mutex_);
        double longest = 0;
        for (const Ping& ping : slow_)
            if (ping.answered >= from && ping.posted <= to)
                longest = std::max(longest, ping.answered - ping.posted);
        return longest;
    }

protected:
    void run() override
    {
        while (!isInterruptionRequested()) {
            // A new semaphore for each ping, shared with the queued lambda: if run returns on
            // interruption while the lambda still waits in the queue, the lambda's own copy keeps
            // the semaphore alive for its release.
            auto answered = std::make_shared<QSemaphore>();
            const double posted = Now();
            // qApp lives in the user interface thread, so the lambda runs only when that thread's
            // event loop reaches it; the time until release is the loop's delay.
            QMetaObject::invokeMethod(qApp, [answered] { answered->release(); }, Qt::QueuedConnection);
            // Waiting in 100 ms slices lets an interruption end the thread within about 100 ms,
            // even while the user interface thread is blocked for far longer.
            while (!answered->tryAcquire(1, 100))
                if (isInterruptionRequested())
                    return;
            const double done = Now();
            if (done - posted > 0.001) {
                std::lock_guard lock(mutex_);
                slow_.push_back({posted, done});
            }
            // A stall that begins during this sleep is timed only from the next post, so a
            // recorded wait can fall short of the stall by up to 4 ms.
            QThread::usleep(4000);
        }
    }

private:
    // Guards slow_, which the watcher thread appends to and the user interface thread reads
    // through Slow and LongestStall.
    std::mutex mutex_;
    std::vector<Ping> slow_;
};

class Probe : public QObject {
public:
    // The form is the parent, so the probe goes with the form. input_ reports readable standard
    // input through the user interface thread's event loop. attached_ is where the span of the
    // "stall" command begins.
    explicit Probe(TMainForm* form) : QObject(form), form_(form), input_(STDIN_FILENO, QSocketNotifier::Read, this)
    {
        attached_ = Now();
        // Its pings wake the user interface thread 250 times a second:
        // sessions that measure processor time go without it.
        if (!qEnvironmentVariableIsSet("BENCH_NO_STALL_WATCH"))
            watch_.start(QThread::HighPriority);
        // The thread is stopped when the application is about to quit; the destructor repeats it,
        // and on a thread that has already finished, wait returns at once.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            watch_.requestInterruption();
            watch_.wait();
        });
        connect(&input_, &QSocketNotifier::activated, this, &Probe::ReadInput);
        if (TWebPageEx* home = form_->pager_web->Page(0)) {
            // The connection is shared with its own lambda so that it can disconnect itself,
            // making "home-complete" a one-time event. Without a page 0 it is never emitted.
            auto done = std::make_shared<QMetaObject::Connection>();
            *done = connect(home->WebBrowser, &TEmbeddedWB::OnDocumentComplete, this, [done] {
                disconnect(*done);
                Emit("home-complete", Now());
            });
        }
        connect(form_->Toolbar, &TToolbarController::ClickReceived, this, &Probe::Clicked);
        connect(form_->Toolbar, &TToolbarController::StatesWriteSent, this, &Probe::WriteStarted);
        connect(form_->Toolbar, &TToolbarController::StatesWritten, this, &Probe::Written);
        connect(form_->UpdateCheck, &TUpdateCheck::Started, this, [this] { updateStarted_ = Now(); });
        connect(form_->UpdateCheck, &TUpdateCheck::Finished, this, &Probe::UpdateChecked);
        const bool software = QQuickWindow::sceneGraphBackend() == QLatin1String("software");
        const QOpenGLContext* shared = QOpenGLContext::globalShareContext();
        // The "ready" line carries the attach time, whether the scene graph uses the software
        // backend, and whether a valid global shared OpenGL context exists.
        Emit("ready", attached_, {software ? "scene-graph=software" : "scene-graph=default",
                                  shared && shared->isValid() ? "opengl=1" : "opengl=0"});
    }

    ~Probe() override
    {
        watch_.requestInterruption();
        watch_.wait();
    }

    void Clicked()
    {
        // Only the first click since the last states write is kept, so the delay counts from the
        // earliest click not yet shown; later clicks before the write fold into it.
        if (!pendingClick_)
            pendingClick_ = Now();
    }

    void WriteStarted(int mark)
    {
        Write write;
        TWebPageEx* home = form_->pager_web->Page(0);
        // The home page counts as complete when its ready state is 4 and it is not busy at the
        // moment the write is sent.
        write.homeComplete = home && home->WebBrowser->ReadyState() == 4 && !home->WebBrowser->Busy();
        write.click = pendingClick_;
        pendingClick_.reset();
        // A second write with the same mark, sent before the first is written, replaces its record
        // and takes over its click.
        writes_[mark] = write;
    }

    void Written(int mark)
    {
        const double now = Now();
        const auto it = writes_.find(mark);
        // A mark with no record, for a write sent before the probe attached or already reported,
        // is ignored.
        if (it == writes_.end())
            return;
        const Write write = it->second;
        writes_.erase(it);
        Emit("toolbar-written", now, {write.homeComplete ? "home=1" : "home=0"});
        if (write.click)
            Emit("click-reflected", now, {Millis(now - *write.click)});
    }

private:
    // What WriteStarted noted about one states write, kept until Written finds it by its mark.
    struct Write {
        bool homeComplete = false;
        std::optional<double> click;
    };

    void ReadInput()
    {
        char buffer[4096];
        // Each activation reads at most 4096 bytes. A result of 0 (end of input) or an error
        // disables the notifier so that it stops firing, and the zero-delay timer closes the form
        // only after this handler has returned.
        const ssize_t size = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (size <= 0) {
            // The driver is done with the program: close the window as a user would.
            input_.setEnabled(false);
            QTimer::singleShot(0, form_, &QWidget::close);
            return;
        }
        // Bytes collect in pending_ until a newline, since a command can arrive over several
        // reads: "loc" and then "ate x\n" give the one command "locate x". Text after the last
        // newline waits for the next read.
        pending_.append(buffer, size);
        for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
            const QByteArray line = pending_.left(end).trimmed();
            pending_.remove(0, end + 1);
            if (!line.isEmpty())
                Command(line);
        }
    }

    void Command(const QByteArray& line)
    {
        // The verb is everything before the first space and the argument is the trimmed rest; e.g.
        // "stalls  50" gives the verb "stalls" and a threshold of 0.05 s.
        const qsizetype space = line.indexOf(' ');
        const QByteArray verb = space < 0 ? line : line.left(space);
        const QByteArray argument = space < 0 ? QByteArray() : line.mid(space + 1).trimmed();
        if (verb == "locate")
            Locate(QString::fromUtf8(argument));
        else if (verb == "locate-page")
            LocatePage();
        else if (verb == "open")
            Open(QString::fromUtf8(argument));
        else if (verb == "keys")
            MapKeys(QString::fromUtf8(argument));
        else if (verb == "game-alone")
            ShowGameAlone(Now());
        else if (verb == "download")
            QTimer::singleShot(0, this, [this] { DownloadWhenOffered(Now()); });
        else if (verb == "stall")
            Emit("stall", Now(), {Millis(watch_.LongestStall(attached_, Now()))});
        else if (verb == "stalls")
            for (const StallWatch::Ping& ping : watch_.Slow(argument.toDouble() / 1000.0))
                Emit("stalled", ping.posted, {Millis(ping.answered - ping.posted)});
        else
            Emit("unknown", Now(), {verb});
    }

    // The script returns the centre of the element with that id in page coordinates, or null when
    // there is none. The answer arrives later, and the QPointer tells the callback whether the
    // control has been destroyed meanwhile.
    void Locate(const QString& id)
    {
        const QString code = QStringLiteral("(function(id){var e=document.getElementById(id);if(!e)return null;"
                                            "var r=e.getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})(%1)")
                                 .arg(QStringLiteral("\"%1\"").arg(id));
        QPointer<TEmbeddedWB> view = form_->wb_top;
        view->page()->runJavaScript(code, QWebEngineScript::ApplicationWorld, [view, id](const QVariant& answer) {
            const QVariantList centre = answer.toList();
            if (!view || centre.size() != 2) {
                Emit("located", Now(), {id.toUtf8(), "-", "-"});
                return;
            }
            // The centre is rounded and mapped from the control to the screen, e.g. (100.4, 50.6)
            // becomes (100, 51) in the control, and then is offset by the control's place on the
            // screen.
            const QPoint global = view->mapToGlobal(QPoint(qRound(centre[0].toDouble()), qRound(centre[1].toDouble())));
            Emit("located", Now(), {id.toUtf8(), QByteArray::number(global.x()), QByteArray::number(global.y())});
        });
    }

    // The middle of the active tab's page on the screen.
    void LocatePage()
    {
        TWebPageEx* page = form_->pager_web->ActivePage();
        // Without an active page, or with its control hidden, the position is reported as "-" "-".
        if (!page || !page->WebBrowser->isVisible()) {
            Emit("located", Now(), {"page", "-", "-"});
            return;
        }
        const QPoint global = page->WebBrowser->mapToGlobal(page->WebBrowser->rect().center());
        Emit("located", Now(), {"page", QByteArray::number(global.x()), QByteArray::number(global.y())});
    }

    void Open(const QString& url)
    {
        const double started = Now();
        TWebPageEx* page = form_->pager_web->OpenPage(url, true);
        auto done = std::make_shared<QMetaObject::Connection>();
        *done = connect(page->WebBrowser, &TEmbeddedWB::OnDocumentComplete, this, [done, started, url] {
            disconnect(*done);
            Emit("opened", started, {Seconds(Now()), url.toUtf8()});
        });
    }

    // The usual preset for the game of a page, W, A, S and D as the arrows,
    // and Q as a key the demo games leave alone.
    void MapKeys(const QString& url)
    {
        // Only the keys are set, and the other members keep their defaults. GameOf picks the game
        // from the address, and Change's result is reported as "1" or "0".
        game_settings::Game game;
        game.keys = {{QStringLiteral("KeyW"), QStringLiteral("ArrowUp")}, {QStringLiteral("KeyA"), QStringLiteral("ArrowLeft")},
                     {QStringLiteral("KeyS"), QStringLiteral("ArrowDown")}, {QStringLiteral("KeyD"), QStringLiteral("ArrowRight")},
                     {QStringLiteral("KeyQ"), QStringLiteral("KeyX")}};
        const bool kept = form_->PlayerSettings->Change(game_settings::GameOf(QUrl(url)), game);
        Emit("keys-set", Now(), {kept ? "1" : "0"});
    }

    // As the toolbar's "全屏游戏" does, once the active tab plays its movie.
    void ShowGameAlone(double asked)
    {
        // Polls every 100 ms until the game view is in Tab mode, reporting the time that was
        // reached, or gives up after 30 s with "-". Step is called only while the active page
        // plays its movie.
        if (form_->GameView->Current() == TGameView::Mode::Tab) {
            Emit("game-alone", asked, {Seconds(Now())});
            return;
        }
        if (Now() - asked > 30) {
            Emit("game-alone", asked, {"-"});
            return;
        }
        if (TWebPageEx* page = form_->pager_web->ActivePage(); page && page->PlaysMovie)
            form_->GameView->Step();
        QTimer::singleShot(100, this, [this, asked] { ShowGameAlone(asked); });
    }

    // As a user would: once the active tab offers its game for download.
    void DownloadWhenOffered(double asked)
    {
        TWebPageEx* page = form_->pager_web->ActivePage();
        // Polls every 20 ms for up to 30 s. On giving up it emits the same four fields as a real
        // download, with "no-offer" in the place of the message text.
        if (page && page->DownloadReady) {
            Download();
            return;
        }
        if (Now() - asked > 30) {
            Emit("downloaded", Now(), {"-", "-", "progress=0", "no-offer"});
            return;
        }
        QTimer::singleShot(20, this, [this, asked] { DownloadWhenOffered(asked); });
    }

    void Download()
    {
        QByteArray answered = "-";
        bool progressSeen = false;
        QTimer answer;
        answer.setInterval(10);
        // Every 10 ms this notes whether a progress dialog is visible, and answers the active
        // modal message box with Ok, or by accepting it. Its text is kept with spaces made
        // underscores so that it stays one field. The lambdas capture locals by reference, and
        // they fire only while answer runs, which is stopped before Download returns.
        connect(&answer, &QTimer::timeout, this, [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (qobject_cast<QProgressDialog*>(window) && window->isVisible())
                    progressSeen = true;
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                answered = box->text().toUtf8().replace(' ', '_');
                if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                    ok->click();
                else
                    box->accept();
            }
        });
        answer.start();
        const double started = Now();
        form_->DownloadGame();
        // The closing message does not block the window: it is answered
        // once it shows, which it does before the download returns.
        QEventLoop shown;
        // After DownloadGame returns, this waits at most 2 s for a message to be answered; once
        // answered is set, the next tick ends the wait.
        QTimer giveUp;
        connect(&giveUp, &QTimer::timeout, &shown, &QEventLoop::quit);
        connect(&answer, &QTimer::timeout, &shown, [&] {
            if (answered != "-")
                shown.quit();
        });
        giveUp.start(2000);
        shown.exec();
        // The reported span, and the span searched for stalls, end when the message was answered
        // or the 2 s ran out; with no message, answered stays "-".
        const double finished = Now();
        answer.stop();
        Emit("downloaded", started,
             {Seconds(finished), Millis(watch_.LongestStall(started, finished)), progressSeen ? "progress=1" : "progress=0",
              answered});
    }

    void UpdateChecked()
    {
        // The start is copied now, since a check that starts during the 500 ms would overwrite
        // updateStarted_. Without a Started signal before this, the start is 0.
        const double started = updateStarted_;
        // Leave the balloon time to appear before the phase ends.
        QTimer::singleShot(500, this, [this, started] {
            const double finished = Now();
            bool hint = false;
            for (const TUpdateHintForm* balloon : form_->findChildren<TUpdateHintForm*>())
                hint = hint || balloon->isVisible();
            Emit("update-checked", started,
                 {Seconds(finished), Millis(watch_.LongestStall(started, finished)), hint ? "hint=1" : "hint=0"});
        });
    }

    TMainForm* form_;
    QSocketNotifier input_;
    QByteArray pending_;
    StallWatch watch_;
    double attached_ = 0;
    // The time of the first click that no states write has taken over yet.
    std::optional<double> pendingClick_;
    // States writes sent but not yet written, by mark.
    std::map<int, Write> writes_;
    double updateStarted_ = 0;
};

QPointer<Probe>& Instance()
{
    // A QPointer becomes null when the probe is destroyed with its form, so that a later Attach
    // can create a new one; while it lives, further Attach calls do nothing.
    static QPointer<Probe> probe;
    return probe;
}

} // namespace

void Attach(TMainForm* form)
{
    if (!Instance())
        Instance() = new Probe(form);
}

} // namespace bench_probe
