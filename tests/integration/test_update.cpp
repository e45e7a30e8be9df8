// The update check against an update server on 127.0.0.1 that records what
// it is asked, and the hint balloon on the running main window.
#include "RunningMainWindow.h"
#include "services/F_UpdateHint.h"
#include "services/UpdateCheck.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>

using namespace testing_support;

namespace {

// Answers each request with the scripted reply, or not at all.
class UpdateServer {
public:
    // NeverAnswer keeps the request but never writes, leaving the connection open; BreakOff sends
    // the body but declares 1000 bytes more than it sends and then disconnects, so the reply ends
    // short.
    enum Mode { Answer, NeverAnswer, BreakOff };

    UpdateServer()
    {
        // No port is given, so the server takes any free port on the loopback address; Url reads
        // it back through serverPort().
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // The loop drains every connection that is waiting, since one newConnection signal can
            // stand for several; each one counts, even if it never sends a full request.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections_;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Read(socket); });
            }
        });
    }
    QString Url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path); }

    // The script holds for every later request until it is called again, so each case sets it
    // before its check runs.
    void Reply(int status, const QByteArray& body, Mode mode = Answer)
    {
        status_ = status;
        body_ = body;
        mode_ = mode;
    }
    int Connections() const { return connections_; }
    // Only the first line of the last complete request head is returned, for example "GET
    // /check?var=... HTTP/1.1"; it is empty until a head has arrived.
    QByteArray RequestLine() const { return head_.left(head_.indexOf("\r\n")); }

private:
    // The bytes are gathered per socket, because a request head may come in several reads.
    void Read(QTcpSocket* socket)
    {
        QByteArray& head = pending_[socket];
        head += socket->readAll();
        // A blank line, "\r\n\r\n", ends the head; until it arrives nothing is recorded or
        // answered.
        if (!head.contains("\r\n\r\n"))
            return;
        head_ = head;
        // The head is recorded before this return, so RequestLine and Connections still work with
        // a server that never answers.
        if (mode_ == NeverAnswer)
            return;
        // Only the status code matters to the client; the reason text is "OK" for 200 and "Not OK"
        // for anything else.
        const QByteArray reason = status_ == 200 ? "OK" : "Not OK";
        socket->write("HTTP/1.1 " + QByteArray::number(status_) + ' ' + reason + "\r\nContent-Type: text/html\r\n"
                      + "Content-Length: " + QByteArray::number(body_.size() + (mode_ == BreakOff ? 1000 : 0))
                      + "\r\nConnection: close\r\n\r\n" + body_);
        // The reply says "Connection: close" and the socket closes after writing, so each check
        // opens exactly one new connection.
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    int connections_ = 0;
    QByteArray head_;
    // The buffer is keyed by socket, so separate connections never mix their bytes.
    QHash<QTcpSocket*, QByteArray> pending_;
    int status_ = 200;
    QByteArray body_;
    Mode mode_ = Answer;
};

// Each test gets its own window from the base fixture and a fresh server, which every test aims
// the window at through config_->CheckURL.
class UpdateCheck : public RunningMainWindow {
protected:
    // Runs one check to its end; true when it ended within the deadline.
    bool Check(const platform::THttpLimits& limits = {}, int deadline = 30000)
    {
        bool finished = false;
        form_->UpdateCheck->SetLimits(limits);
        // The handler is connected before the check starts, so a check that finishes at once is
        // still seen.
        const auto connection = QObject::connect(form_->UpdateCheck, &TUpdateCheck::Finished, [&] { finished = true; });
        form_->CheckForUpdate();
        const bool ended = WaitFor([&] { return finished; }, deadline);
        // Disconnecting matters because the handler writes to a local that is gone once this call
        // returns.
        QObject::disconnect(connection);
        return ended;
    }
    // Only visible balloons count; a balloon still hidden or being closed is left out.
    QList<TUpdateHintForm*> Balloons() const
    {
        QList<TUpdateHintForm*> shown;
        for (auto* balloon : form_->findChildren<TUpdateHintForm*>())
            if (balloon->isVisible())
                shown << balloon;
        return shown;
    }
    void CloseBalloons()
    {
        for (auto* balloon : Balloons())
            balloon->close();
        // This waits until no balloon is left among the window's children at all, so the next case
        // starts with no balloon to count.
        WaitFor([&] { return form_->findChildren<TUpdateHintForm*>().isEmpty(); });
    }
    // Records the addresses given to the desktop's web browser.
    QString RecordBrowser()
    {
        const QString record = folder_.Path("opened.txt");
        // The script appends its first argument and a newline to the record file, so each opened
        // address ends up on a line of its own.
        folder_.Write("browser.sh", QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(record).toUtf8());
        // Owner-only read, write and execute are set so that the window can run the script.
        QFile::setPermissions(folder_.Path("browser.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        form_->BrowserCommand = folder_.Path("browser.sh");
        return record;
    }
    // The real pointer is moved with xdotool, so the balloon gets genuine enter and leave events.
    static void MovePointer(const QPoint& global)
    {
        Xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
    }

    UpdateServer server_;
};

TEST_F(UpdateCheck, EmptyCheckAddressMakesNoConnection)
{
    Start();
    config_->CheckURL = "";
    // With an empty address the check must still send Finished, or Check would wait out its full
    // deadline.
    ASSERT_TRUE(Check());
    EXPECT_EQ(server_.Connections(), 0);
    EXPECT_TRUE(Balloons().isEmpty());
}

TEST_F(UpdateCheck, RequestCarriesTheVersionAndTheEncodedMachineCode)
{
    Start();
    config_->CheckURL = server_.Url("/check").toStdString();
    // The length 44 covers the whole literal: 12 + 4 + 8 + 2 + 14 + 2 + 2 bytes, including the
    // CR/LF and the two bytes above 0x7F.
    config_->MachineCode = std::string("000AB3045CFF WD 1&2=3+4%\r\nGET / HTTP/1.1\xE9\xFF;x", 44);
    server_.Reply(200, "CurrentVersion=" ORVANZEV_VERSION ";");
    ASSERT_TRUE(Check());
    ASSERT_EQ(config_->SoftVersion, ORVANZEV_VERSION);
    // The expected line percent-encodes space, &, =, +, %, CR, LF and each high byte, but keeps
    // '/' and ';' as they are; nothing can start a second header line or a second request.
    EXPECT_EQ(server_.RequestLine().toStdString(),
              "GET /check?var=" ORVANZEV_VERSION "&MAC=000AB3045CFF%20WD%201%262%3D3%2B4%25%0D%0AGET%20/%20HTTP/1.1%E9%FF;x HTTP/1.1");
}

TEST_F(UpdateCheck, RepliesThatShowTheHintAndRepliesThatDoNot)
{
    struct Case {
        const char* what;
        int status;
        QByteArray body;
        UpdateServer::Mode mode;
        bool hint;
    };
    // The tables show the rules. Any version that differs from the running one, even an older,
    // empty or space-padded one, shows the hint. The first marker decides, the marker is
    // case-sensitive and must end in ';', and a non-200 status, a cut-off body or a 10 MiB body
    // under the default limits shows none.
    const Case cases[] = {
        {"newer", 200, "CurrentVersion=999.0.0.0;", UpdateServer::Answer, true},
        {"equal", 200, "CurrentVersion=" ORVANZEV_VERSION ";", UpdateServer::Answer, false},
        {"older", 200, "CurrentVersion=0.0.0.1;", UpdateServer::Answer, true},
        {"empty version", 200, "CurrentVersion=;", UpdateServer::Answer, true},
        {"inside a page", 200, "<html><body>CurrentVersion=999.0.0.0;</body></html>", UpdateServer::Answer, true},
        {"marker twice", 200, "CurrentVersion=" ORVANZEV_VERSION ";CurrentVersion=999.0.0.0;", UpdateServer::Answer, false},
        {"lower-case marker", 200, "currentversion=999.0.0.0;", UpdateServer::Answer, false},
        {"trailing space", 200, "CurrentVersion=" ORVANZEV_VERSION " ;", UpdateServer::Answer, true},
        {"no semicolon", 200, "CurrentVersion=999.0.0.0", UpdateServer::Answer, false},
        {"404", 404, "CurrentVersion=999.0.0.0;", UpdateServer::Answer, false},
        {"500 with the marker", 500, "CurrentVersion=999.0.0.0;", UpdateServer::Answer, false},
        {"body broken off", 200, "CurrentVersion=999.0.0.0;", UpdateServer::BreakOff, false},
        {"10 MB reply", 200, "CurrentVersion=999.0.0.0;" + QByteArray(10 << 20, ' '), UpdateServer::Answer, false},
    };
    Start();
    config_->CheckURL = server_.Url("/check").toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server_.Reply(c.status, c.body, c.mode);
        // Counting from before each case proves that every case made exactly one new request, not
        // one left over from an earlier case.
        const int before = server_.Connections();
        ASSERT_TRUE(Check());
        EXPECT_EQ(server_.Connections(), before + 1);
        EXPECT_EQ(Balloons().size(), c.hint ? 1 : 0);
        CloseBalloons();
    }
}

TEST_F(UpdateCheck, AServerThatNeverAnswersEndsTheCheckAtTheTimeLimit)
{
    Start();
    config_->CheckURL = server_.Url("/check").toStdString();
    server_.Reply(200, "CurrentVersion=1.0.0.23;", UpdateServer::NeverAnswer);
    QElapsedTimer clock;
    clock.start();
    // The window's own limit is cut to 700 ms, while the test allows 10 s for the check to end.
    ASSERT_TRUE(Check({.TimeoutMs = 700}, 10000));
    // A lower bound of 650 ms rather than 700 allows for a timer that fires slightly early.
    EXPECT_GE(clock.elapsed(), 650);
    EXPECT_EQ(server_.Connections(), 1);
    EXPECT_TRUE(Balloons().isEmpty());
}

TEST_F(UpdateCheck, ClosingTheWindowDuringACheckEndsItAtOnce)
{
    Start();
    config_->CheckURL = server_.Url("/check").toStdString();
    server_.Reply(200, "", UpdateServer::NeverAnswer);
    // A QPointer turns null when the check object is destroyed, which lets the test see that it
    // went with the window.
    QPointer<TUpdateCheck> check = form_->UpdateCheck;
    form_->CheckForUpdate();
    ASSERT_TRUE(WaitFor([&] { return server_.Connections() == 1; }));
    QElapsedTimer clock;
    clock.start();
    // Destroying the window while the request is still open must not wait for the check's timeout.
    form_.reset();
    EXPECT_LT(clock.elapsed(), 10000) << "the window waited for the check's own 30 s";
    EXPECT_TRUE(check.isNull());
}

TEST_F(UpdateCheck, TheTimerChecksOnceAfterEightSecondsAndTheBalloonGoesAfterTen)
{
    // The window starts its timer as it is built: timed from before that,
    // a slow start of the window cannot make the check look early.
    QElapsedTimer clock;
    clock.start();
    Start();
    config_->CheckURL = server_.Url("/check").toStdString();
    server_.Reply(200, "CurrentVersion=2.0.0.0;");
    ASSERT_TRUE(WaitFor([&] { return Balloons().size() == 1; }, 20000));
    // The check comes from the window's own timer, not from a call by the test, so the first
    // balloon must not appear before 8 s.
    EXPECT_GE(clock.elapsed(), 8000);
    TUpdateHintForm* balloon = Balloons().front();

    // Standing on the status bar, its left edge in line with the update icon.
    const QRect place(balloon->mapTo(form_.get(), QPoint(0, 0)), balloon->size());
    // QRect::bottom() is the last row inside the rectangle, so bottom() + 1 is the first row below
    // it; that row must be the top of the status bar.
    EXPECT_EQ(place.size(), QSize(181, 72));
    EXPECT_EQ(place.left(), form_->img_update->mapTo(form_.get(), QPoint(0, 0)).x());
    EXPECT_EQ(place.bottom() + 1, form_->pnl_bottom->y());
    // Only the balloon is opaque: the corners around it let the window show.
    EXPECT_FALSE(balloon->mask().contains(QPoint(180, 71)));
    EXPECT_TRUE(balloon->mask().contains(QPoint(90, 30)));

    QPointer<TUpdateHintForm> watched = balloon;
    ASSERT_TRUE(WaitFor([&] { return watched.isNull(); }, 15000));
    // The total of 18 s is the 8 s before the check plus the 10 s that the balloon stays; by then
    // the timer has stopped, and one request shows that the check ran only once.
    EXPECT_GE(clock.elapsed(), 18000);
    EXPECT_FALSE(form_->tmr_update->isActive());
    EXPECT_EQ(server_.Connections(), 1);
}

TEST_F(UpdateCheck, AClickOnTheBalloonOpensTheUpdatePageAndClosesIt)
{
    Start();
    const QString record = RecordBrowser();
    config_->CheckURL = server_.Url("/check").toStdString();
    // The port and the address are never contacted, because the recording script only writes the
    // address down; the space and the query must reach it unchanged.
    config_->UpdatePath = "http://127.0.0.1:9/update page?v=2";
    server_.Reply(200, "CurrentVersion=2.0.0.0;");
    ASSERT_TRUE(Check());
    ASSERT_EQ(Balloons().size(), 1);
    QPointer<TUpdateHintForm> balloon = Balloons().front();
    // The point (90, 30) lies inside the balloon's mask, as the timer test shows, so the click
    // lands on the balloon and not on the window behind it.
    const QPoint middle = balloon->mapToGlobal(QPoint(90, 30));
    MovePointer(middle);
    Xdotool({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(WaitFor([&] { return balloon.isNull(); }, 5000));
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(record); }, 5000));
    EXPECT_EQ(folder_.Read("opened.txt").toStdString(), "http://127.0.0.1:9/update page?v=2\n");
}

TEST_F(UpdateCheck, ThePointerLeavingTheBalloonClosesIt)
{
    Start();
    config_->CheckURL = server_.Url("/check").toStdString();
    server_.Reply(200, "CurrentVersion=2.0.0.0;");
    // The pointer starts on the window, away from where the balloon will be, so the balloon
    // appears without the pointer already inside it.
    MovePointer(form_->mapToGlobal(QPoint(form_->width() / 2, 40)));
    ASSERT_TRUE(Check());
    ASSERT_EQ(Balloons().size(), 1);
    QPointer<TUpdateHintForm> balloon = Balloons().front();
    MovePointer(balloon->mapToGlobal(QPoint(90, 30)));
    // The pause gives an enter event time to close the balloon, if it were going to.
    QTest::qWait(300);
    EXPECT_FALSE(balloon.isNull()) << "entering must not close it";
    // A y of -40 puts the pointer above the balloon, outside it.
    MovePointer(balloon->mapToGlobal(QPoint(90, -40)));
    EXPECT_TRUE(WaitFor([&] { return balloon.isNull(); }, 5000));
}

} // namespace

namespace {

// The check on its own, as the window's controller, with no window.
TEST(UpdateCheckAlone, TheBodyCapAndTheVersionDecideTheResult)
{
    UpdateServer server;
    // This body is 24 bytes (15 + 8 + 1), so the cap in the first two cases is 28 and their bodies
    // are 28 and 29 bytes.
    const QByteArray newer = "CurrentVersion=1.0.0.23;";
    struct Case {
        const char* what;
        QByteArray body;
        qint64 cap;
        bool updateOut;
    };
    const Case cases[] = {
        {"newer, the body at the cap", newer + "    ", newer.size() + 4, true},
        {"newer, one byte over the cap", newer + "     ", newer.size() + 4, false},
        {"the running version", "CurrentVersion=1.0.0.22;", 1 << 20, false},
    };
    // One check object serves every case, so it must accept a new Start after it has sent
    // Finished.
    TUpdateCheck check;
    std::optional<bool> result;
    QObject::connect(&check, &TUpdateCheck::Finished, [&](bool updateOut) { result = updateOut; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.Reply(200, c.body);
        // Clearing the result first means that each case waits for its own Finished and not for
        // the previous one.
        result.reset();
        check.SetLimits({.MaxBody = c.cap});
        check.Start({server.Url("/check").toStdString(), "1.0.0.22", "M"});
        ASSERT_TRUE(WaitFor([&] { return result.has_value(); }));
        EXPECT_EQ(*result, c.updateOut);
    }
}

TEST(UpdateCheckAlone, AServerThatNeverAnswersHoldsNothingUp)
{
    UpdateServer server;
    server.Reply(200, "", UpdateServer::NeverAnswer);
    TUpdateCheck check({.TimeoutMs = 2000});
    std::optional<bool> result;
    QObject::connect(&check, &TUpdateCheck::Finished, [&](bool updateOut) { result = updateOut; });
    QElapsedTimer clock;
    clock.start();
    check.Start({server.Url("/check").toStdString(), ORVANZEV_VERSION, "M"});
    // Start must return at once, and the result must come later through the event loop.
    EXPECT_LT(clock.elapsed(), 1000) << "the check runs while the events go on";
    EXPECT_FALSE(result.has_value());
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }, 10000));
    EXPECT_GE(clock.elapsed(), 1900) << "a coarse timer may end 5 % early";
    EXPECT_FALSE(*result);
    EXPECT_EQ(server.Connections(), 1);
}

} // namespace
