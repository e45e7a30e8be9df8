// The built-in game site: the program serves it on the loopback itself,
// two game boxes share it, a port held by another program is said, and the
// window's first tab and left view follow the configured site.
#include "TestSupport.h"
#include "app/F_MainForm.h"
#include "app/U_Config.h"
#include "browser/O_WebPageControlEx.h"
#include "browser/TEmbeddedWB.h"
#include "services/BuiltInSite.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <algorithm>
#include <fcntl.h>
#include <future>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using services::TBuiltInSite;
using testing_support::FreePort;
using testing_support::ProgramFolder;
using testing_support::RunScript;
using testing_support::SiteServer;
using testing_support::WaitFor;

namespace {

struct Answer {
    int Status = 0;
    QByteArray Head;
    QByteArray Body;
    QByteArray Header(const QByteArray& name) const
    {
        for (const QByteArray& line : Head.split('\n'))
            if (line.toLower().startsWith(name.toLower() + ':'))
                return line.mid(name.size() + 1).trimmed();
        return {};
    }
};

// The answers in reply, as far as they have come whole, to requests made
// with these methods: each its head and as many bytes as it announced (none
// for HEAD).
QList<Answer> Answers(const QByteArray& reply, const QByteArrayList& methods)
{
    QList<Answer> answers;
    qsizetype at = 0;
    for (const QByteArray& method : methods) {
        const qsizetype end = reply.indexOf("\r\n\r\n", at);
        if (end < 0)
            break;
        Answer answer;
        answer.Head = reply.mid(at, end - at).replace("\r", "");
        answer.Status = answer.Head.split(' ').value(1).toInt();
        const qsizetype length = method == "HEAD" ? 0 : answer.Header("Content-Length").toLongLong();
        if (reply.size() < end + 4 + length)
            break;
        answer.Body = reply.mid(end + 4, length);
        answers.append(answer);
        at = end + 4 + length;
    }
    return answers;
}

// One request as the bytes say, so that no client tidies the path first.
Answer Ask(quint16 port, const QByteArray& method, const QByteArray& path, QByteArray host = {})
{
    if (host.isEmpty())
        host = "127.0.0.1:" + QByteArray::number(port);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QByteArray reply;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { reply += socket.readAll(); });
    if (!WaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000))
        return {};
    socket.write(method + ' ' + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    WaitFor([&] { return !Answers(reply, {method}).isEmpty(); }, 5000);
    return Answers(reply, {method}).value(0);
}

// What a client that does not stop sending gets: the server's bytes, and
// whether the server closed the connection before the deadline.
struct Exchange {
    QByteArray Reply;
    bool Closed = false;
};

// Sends head, then filler bytes up to pushed in all as fast as the server
// takes them, reading its answer meanwhile. A plain socket on a thread of
// its own: no buffer of the test holds what the server has not taken.
Exchange Push(quint16 port, const QByteArray& head, qint64 pushed, int deadlineMs)
{
    auto exchange = std::async(std::launch::async, [=] {
        Exchange result;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return result;
        }
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        const QByteArray filler(1 << 20, 'a');
        qint64 sent = 0;
        bool sending = true;
        QDeadlineTimer deadline(deadlineMs);
        while (!deadline.hasExpired()) {
            pollfd ready{fd, short(POLLIN | (sending ? POLLOUT : 0)), 0};
            ::poll(&ready, 1, 20);
            if (ready.revents & (POLLIN | POLLHUP | POLLERR)) {
                char bytes[4096];
                const ssize_t got = ::recv(fd, bytes, sizeof bytes, 0);
                if (got > 0) {
                    result.Reply.append(bytes, got);
                } else if (got == 0 || errno != EAGAIN) {
                    result.Closed = true;
                    break;
                }
            }
            if (sending && (ready.revents & POLLOUT)) {
                const char* from = sent < head.size() ? head.constData() + sent : filler.constData();
                const qint64 left = sent < head.size() ? head.size() - sent : std::min<qint64>(head.size() + pushed - sent, filler.size());
                const ssize_t put = ::send(fd, from, size_t(left), MSG_NOSIGNAL);
                if (put > 0)
                    sent += put;
                sending = put > 0 || errno == EAGAIN ? sent < head.size() + pushed : false;
            }
        }
        ::close(fd);
        return result;
    });
    WaitFor([&] { return exchange.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, deadlineMs + 5000);
    return exchange.get();
}

// This process's memory in kB, now (VmRSS) or at its peak (VmHWM).
qint64 MemoryKb(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// From now on the peak counts only what comes after.
bool ForgetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// A small site with a secret beside it, a link that leads out to it and a
// hidden file inside.
class SiteFolder {
public:
    SiteFolder()
    {
        QDir root(dir_.path());
        root.mkpath(QStringLiteral("site/sub"));
        Write(QStringLiteral("site/index.html"), "<title>home</title>");
        Write(QStringLiteral("site/sub/index.html"), "<title>sub</title>");
        Write(QStringLiteral("site/sub/game.swf"), QByteArray("FWS\x0a", 4) + QByteArray(300, 'x'));
        Write(QStringLiteral("site/pic.svg"), "<svg xmlns='http://www.w3.org/2000/svg'/>");
        // Larger than what goes out at a time.
        QByteArray big;
        for (int i = 0; big.size() < 300 * 1024 + 7; ++i)
            big += QByteArray::number(i) + ' ';
        Write(QStringLiteral("site/big.bin"), big);
        Write(QStringLiteral("site/.hidden"), "hidden");
        Write(QStringLiteral("secret.txt"), "secret");
        QFile::link(root.filePath(QStringLiteral("secret.txt")), root.filePath(QStringLiteral("site/out.txt")));
        QFile::link(root.path(), root.filePath(QStringLiteral("site/up")));
    }
    QString Site() const { return dir_.filePath(QStringLiteral("site")); }
    QString Path(const QString& relative) const { return dir_.filePath(relative); }

private:
    void Write(const QString& relative, const QByteArray& bytes)
    {
        QFile file(dir_.filePath(relative));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    QTemporaryDir dir_;
};

// The folder's site served at port.
std::unique_ptr<TBuiltInSite> Served(const SiteFolder& folder, quint16 port, const services::TSiteLimits& limits = {})
{
    auto site = std::make_unique<TBuiltInSite>(folder.Site(), port);
    site->Limits = limits;
    site->Start();
    return site;
}

QByteArray HostField(quint16 port)
{
    return "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
}

TEST(BuiltInSiteServer, AnswersTheFilesOfItsFolderAndNothingElse)
{
    SiteFolder folder;
    const quint16 port = FreePort();
    TBuiltInSite site(folder.Site(), port);
    QSignalSpy served(&site, &TBuiltInSite::Served);
    site.Start();
    ASSERT_TRUE(site.Serving());
    EXPECT_EQ(served.count(), 1);

    struct Case {
        const char* method;
        const char* path;
        int status;
        const char* file; // relative to the folder's parent; the body must be its bytes
        const char* type;
    };
    const Case cases[] = {
        {"GET", "/", 200, "site/index.html", "text/html; charset=utf-8"},
        {"GET", "/index.html", 200, "site/index.html", "text/html; charset=utf-8"},
        {"GET", "/sub/", 200, "site/sub/index.html", "text/html; charset=utf-8"},
        {"GET", "/sub/game.swf", 200, "site/sub/game.swf", "application/x-shockwave-flash"},
        {"GET", "/%73ub/game.swf", 200, "site/sub/game.swf", "application/x-shockwave-flash"},
        {"GET", "/pic.svg", 200, "site/pic.svg", "image/svg+xml; charset=utf-8"},
        {"GET", "/sub/game.swf?v=2", 200, "site/sub/game.swf", "application/x-shockwave-flash"},
        {"GET", "/big.bin", 200, "site/big.bin", "application/octet-stream"},
        {"GET", "/missing.html", 404, nullptr, nullptr},
        {"GET", "/../secret.txt", 404, nullptr, nullptr},
        {"GET", "/%2e%2e/secret.txt", 404, nullptr, nullptr},
        {"GET", "/sub/..%2f..%2fsecret.txt", 404, nullptr, nullptr},
        {"GET", "/sub%5c..%5c..%5csecret.txt", 404, nullptr, nullptr},
        {"GET", "/./index.html", 404, nullptr, nullptr},
        {"GET", "//index.html", 404, nullptr, nullptr},
        {"GET", "/index.html%00.swf", 404, nullptr, nullptr},
        {"GET", "/.hidden", 404, nullptr, nullptr},
        {"GET", "/out.txt", 404, nullptr, nullptr},
        {"GET", "/up/secret.txt", 404, nullptr, nullptr},
        {"POST", "/index.html", 405, nullptr, nullptr},
        {"DELETE", "/index.html", 405, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        const Answer answer = Ask(port, c.method, c.path);
        EXPECT_EQ(answer.Status, c.status);
        EXPECT_EQ(answer.Header("Server"), TBuiltInSite::ServerName);
        if (c.file) {
            EXPECT_EQ(answer.Body, FileBytes(folder.Path(QString::fromLatin1(c.file))));
            EXPECT_EQ(answer.Header("Content-Type").toStdString(), c.type);
        } else {
            EXPECT_FALSE(answer.Body.contains("secret"));
            EXPECT_FALSE(answer.Body.contains("hidden"));
        }
    }

    // A folder asked without its slash is sent to it, as web servers do.
    const Answer folderAnswer = Ask(port, "GET", "/sub");
    EXPECT_EQ(folderAnswer.Status, 301);
    EXPECT_EQ(folderAnswer.Header("Location"), "/sub/");
    // HEAD tells the size without sending the file.
    const Answer head = Ask(port, "HEAD", "/sub/game.swf");
    EXPECT_EQ(head.Status, 200);
    EXPECT_EQ(head.Header("Content-Length"), "304");
    EXPECT_TRUE(head.Body.isEmpty());
    // A page of another name that resolves here gets nothing.
    for (const QByteArray& host : {QByteArray("attacker.example:") + QByteArray::number(port), QByteArray("127.0.0.1:1")})
        EXPECT_EQ(Ask(port, "GET", "/index.html", host).Status, 403) << host.toStdString();
    EXPECT_EQ(Ask(port, "GET", "/index.html", "localhost:" + QByteArray::number(port)).Status, 200);
}

TEST(BuiltInSiteServer, TwoGameBoxesShareThePortAndTheSecondTakesOver)
{
    SiteFolder folder;
    const quint16 port = FreePort();
    auto first = std::make_unique<TBuiltInSite>(folder.Site(), port);
    first->Start();
    ASSERT_TRUE(first->Serving());

    TBuiltInSite second(folder.Site(), port);
    second.RetryMs = 200;
    QSignalSpy held(&second, &TBuiltInSite::PortHeldByOther);
    QSignalSpy served(&second, &TBuiltInSite::Served);
    second.Start();
    EXPECT_FALSE(second.Serving());
    // Several tries later the second has still said nothing: the site works.
    QTest::qWait(1000);
    EXPECT_EQ(held.count(), 0);
    EXPECT_EQ(Ask(port, "GET", "/").Status, 200);

    first.reset();
    ASSERT_TRUE(WaitFor([&] { return second.Serving(); }, 5000));
    EXPECT_EQ(served.count(), 1);
    EXPECT_EQ(Ask(port, "GET", "/sub/").Body, "<title>sub</title>");
    EXPECT_EQ(held.count(), 0);
}

TEST(BuiltInSiteServer, APortHeldByAnotherProgramIsSaidOnceAndTakenWhenFree)
{
    SiteFolder folder;
    SiteServer other;
    ASSERT_GT(other.Port(), 0);
    TBuiltInSite site(folder.Site(), quint16(other.Port()));
    site.RetryMs = 200;
    QSignalSpy held(&site, &TBuiltInSite::PortHeldByOther);
    site.Start();
    ASSERT_TRUE(WaitFor([&] { return held.count() == 1; }, 5000));
    EXPECT_EQ(held.at(0).at(0).value<quint16>(), other.Port());
    QTest::qWait(1000);
    EXPECT_EQ(held.count(), 1) << "said once, not at every try";
    EXPECT_FALSE(site.Serving());

    other.Stop();
    ASSERT_TRUE(WaitFor([&] { return site.Serving(); }, 5000));
    EXPECT_EQ(Ask(quint16(other.Port()), "GET", "/").Body, "<title>home</title>");
}

// Whatever a page sends, the site keeps no more than a request's head: a
// request it will not serve is answered at once and the connection closed.
TEST(BuiltInSiteServer, ARequestItWillNotServeIsAnsweredAtOnceAndNeverKept)
{
    SiteFolder folder;
    const quint16 port = FreePort();
    const auto site = Served(folder, port);
    ASSERT_TRUE(site->Serving());

    constexpr qint64 MB = 1 << 20;
    const QByteArray host = HostField(port);
    const struct {
        const char* what;
        QByteArray head;
        qint64 pushed; // bytes sent after the head
        int status;
    } cases[] = {
        {"a POST announcing 1 GiB, none of it sent", "POST /index.html HTTP/1.1\r\n" + host + "Content-Length: 1073741824\r\n\r\n", 0, 405},
        {"a POST of 64 MB", "POST /index.html HTTP/1.1\r\n" + host + "Content-Length: 67108864\r\n\r\n", 64 * MB, 405},
        {"a PUT announcing 1 GiB with a wrong host", "PUT /x HTTP/1.1\r\nHost: elsewhere\r\nContent-Length: 1073741824\r\n\r\n", 0, 403},
        {"a header of 20 KB", "GET /index.html HTTP/1.1\r\n" + host + "X-Big: " + QByteArray(20 * 1024, 'a') + "\r\n\r\n", 0, 431},
        {"a header of 64 MB", "GET /index.html HTTP/1.1\r\n" + host + "X-Big: ", 64 * MB, 431},
        {"a request line of 64 MB", "GET /", 64 * MB, 431},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ForgetPeakMemory());
        const qint64 before = MemoryKb("VmRSS");
        const Exchange exchange = Push(port, c.head, c.pushed, 10000);
        const Answer answer = Answers(exchange.Reply, {"GET"}).value(0);
        EXPECT_EQ(answer.Status, c.status);
        EXPECT_EQ(answer.Header("Server"), TBuiltInSite::ServerName);
        EXPECT_TRUE(exchange.Closed);
        EXPECT_LT(MemoryKb("VmHWM") - before, 16 * 1024) << "kB more at the peak";
    }
    EXPECT_EQ(Ask(port, "GET", "/").Status, 200);
}

// Requests sent one after another without waiting are answered in their
// order; one that asks to close is the last answered.
TEST(BuiltInSiteServer, PipelinedRequestsAreAnsweredInOrderUntilOneAsksToClose)
{
    SiteFolder folder;
    const quint16 port = FreePort();
    const auto site = Served(folder, port);
    ASSERT_TRUE(site->Serving());
    const QByteArray host = HostField(port);

    const struct {
        const char* what;
        QByteArray requests;
        QByteArrayList answered; // the methods of the requests that get an answer
    } cases[] = {
        {"HTTP/1.1, the fourth asks to close",
         "GET /index.html HTTP/1.1\r\n" + host + "\r\nHEAD /sub/game.swf HTTP/1.1\r\n" + host + "\r\nGET /sub HTTP/1.1\r\n" + host +
             "\r\nGET /pic.svg HTTP/1.1\r\n" + host + "Connection: close\r\n\r\nGET /sub/ HTTP/1.1\r\n" + host + "\r\n",
         {"GET", "HEAD", "GET", "GET"}},
        {"HTTP/1.0 closes unless asked to keep the connection",
         "GET /index.html HTTP/1.0\r\n" + host + "Connection: keep-alive\r\n\r\nGET /pic.svg HTTP/1.0\r\n" + host +
             "\r\nGET /sub/ HTTP/1.0\r\n" + host + "\r\n",
         {"GET", "GET"}},
    };
    const struct {
        int status;
        const char* file;
    } expected[] = {{200, "site/index.html"}, {200, nullptr}, {301, nullptr}, {200, "site/pic.svg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Exchange exchange = Push(port, c.requests, 0, 5000);
        EXPECT_TRUE(exchange.Closed);
        const QList<Answer> answers = Answers(exchange.Reply, c.answered + QByteArrayList{"GET"});
        ASSERT_EQ(answers.size(), c.answered.size()) << exchange.Reply.toStdString();
        EXPECT_EQ(answers.last().Header("Connection"), "close");
        if (c.answered.size() == 4) {
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(answers[i].Status, expected[i].status) << i;
                if (expected[i].file) {
                    EXPECT_EQ(answers[i].Body, FileBytes(folder.Path(QString::fromLatin1(expected[i].file)))) << i;
                }
            }
            EXPECT_EQ(answers[1].Header("Content-Length"), "304");
            EXPECT_EQ(answers[2].Header("Location"), "/sub/");
        } else {
            EXPECT_EQ(answers[0].Body, FileBytes(folder.Path(QStringLiteral("site/index.html"))));
            EXPECT_EQ(answers[1].Body, FileBytes(folder.Path(QStringLiteral("site/pic.svg"))));
        }
    }
}

// A flood of connections that ask nothing: the site holds no more than its
// limit, lets the newest in, closes the idle ones after a while, and
// answers throughout.
TEST(BuiltInSiteServer, AFloodOfIdleConnectionsIsHeldToTheLimitAndTheSiteKeepsAnswering)
{
    SiteFolder folder;
    const quint16 port = FreePort();
    const services::TSiteLimits limits{.MaxConnections = 64, .IdleMs = 4000};
    const auto site = Served(folder, port, limits);
    ASSERT_TRUE(site->Serving());

    QElapsedTimer clock;
    clock.start();
    int connected = 0;
    int closed = 0;
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    // In batches, so that no connection waits for room in the listen queue.
    while (flood.size() < 200) {
        for (int i = 0; i < 40; ++i) {
            auto& socket = flood.emplace_back(std::make_unique<QTcpSocket>());
            QObject::connect(socket.get(), &QTcpSocket::connected, [&] { ++connected; });
            QObject::connect(socket.get(), &QTcpSocket::disconnected, [&] { ++closed; });
            socket->connectToHost(QHostAddress::LocalHost, port);
        }
        ASSERT_TRUE(WaitFor([&] { return connected == int(flood.size()); }, 5000));
    }
    const auto open = [&] {
        return std::count_if(flood.begin(), flood.end(),
                             [](const auto& socket) { return socket->state() == QAbstractSocket::ConnectedState; });
    };
    ASSERT_TRUE(WaitFor([&] { return closed == 200 - 64; }, 2000)) << closed << " closed";
    EXPECT_LT(clock.elapsed(), limits.IdleMs) << "closed by the limit, not for being idle";
    EXPECT_EQ(open(), 64);

    EXPECT_EQ(Ask(port, "GET", "/").Body, "<title>home</title>") << "during the flood";
    EXPECT_LE(open(), 64);

    ASSERT_TRUE(WaitFor([&] { return closed == 200; }, 3 * limits.IdleMs)) << "idle connections are never closed";
    // Qt's timers may run up to 5 % early.
    EXPECT_GE(clock.elapsed(), limits.IdleMs * 9 / 10);
    EXPECT_EQ(Ask(port, "GET", "/sub/").Body, "<title>sub</title>") << "after the flood";
}

// A request that trickles in never finishes its head: it does not hold its
// connection past the idle time.
TEST(BuiltInSiteServer, ARequestThatTricklesInIsClosedAfterTheIdleTime)
{
    SiteFolder folder;
    const quint16 port = FreePort();
    const auto site = Served(folder, port, {.IdleMs = 1000});
    ASSERT_TRUE(site->Serving());

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(WaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000));
    socket.write("GET /index.html HTTP/1.1\r\n");
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&] { socket.write("X-Slow: a\r\n"); });
    trickle.start(100);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(WaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 5000));
    EXPECT_GE(clock.elapsed(), 900);
}

// The window in a program folder of its own with a configuration.
class SiteWindow : public testing::Test {
protected:
    void Start(const QString& homePage)
    {
        folder_.Write(QStringLiteral("Data/Config.dat"),
                      QStringLiteral("[System]\r\nSoftName=zev子\r\nHomePage=%1\r\n[Options]\r\nBuiltInSitePort=%2\r\n")
                          .arg(homePage)
                          .arg(port_)
                          .toUtf8());
        config_ = std::make_unique<TConfig>(folder_.Path().toStdString(), PROGRAM_FILE);
        form_ = std::make_unique<TMainForm>(*config_, folder_.Path().toStdString());
        // Connected after the window's own handler, so that the handler has
        // run whenever the spy has seen the signal.
        held_ = std::make_unique<QSignalSpy>(form_->Site, &TBuiltInSite::PortHeldByOther);
        form_->show();
        ASSERT_TRUE(WaitFor([&] { return form_->wb_left->ReadyState() == 4; }));
    }
    QString LeftLink(const QString& path)
    {
        return RunScript(form_->wb_left, QStringLiteral("document.querySelector('a[data-path=\"%1\"]').href").arg(path))
            .toString();
    }
    QMessageBox* HeldMessage() const { return form_->findChild<QMessageBox*>(QStringLiteral("msg_sitePortHeld")); }

    quint16 port_ = FreePort();
    QString home_ = TBuiltInSite::HomePage(port_).toString();
    ProgramFolder folder_;
    std::unique_ptr<TConfig> config_;
    std::unique_ptr<TMainForm> form_;
    // The window's site saying that another program holds its port.
    std::unique_ptr<QSignalSpy> held_;
};

TEST_F(SiteWindow, TheFirstTabAndTheLeftViewShowTheBuiltInSite)
{
    Start(home_);
    TEmbeddedWB* first = form_->pager_web->Page(0)->WebBrowser;
    ASSERT_TRUE(WaitFor([&] { return first->ReadyState() == 4 && first->LocationURL() == home_; }));
    EXPECT_EQ(RunScript(first, QStringLiteral("document.title")).toString().toStdString(), "演示游戏站 - 免费在线小游戏");
    EXPECT_EQ(LeftLink(QStringLiteral("/category/action.html")),
              QStringLiteral("http://127.0.0.1:%1/category/action.html").arg(port_));
    EXPECT_EQ(HeldMessage(), nullptr);
}

TEST_F(SiteWindow, TheLeftViewFollowsAnotherSite)
{
    SiteServer other;
    Start(other.Url(QStringLiteral("/games/snake.html")));
    for (const QString& path : {QStringLiteral("/index.html"), QStringLiteral("/category/puzzle.html"),
                                QStringLiteral("/games/memory.html")})
        EXPECT_EQ(LeftLink(path), other.Url(path));
}

// With the home page on another site, the built-in site starts once the
// home page is up: later, but it does start.
TEST_F(SiteWindow, TheSiteIsServedAfterAHomePageElsewhereHasLoaded)
{
    SiteServer other;
    Start(other.Url(QStringLiteral("/index.html")));
    TEmbeddedWB* first = form_->pager_web->Page(0)->WebBrowser;
    ASSERT_TRUE(WaitFor([&] { return first->ReadyState() == 4; }));
    ASSERT_TRUE(WaitFor([&] { return form_->Site->Serving(); }, 5000));
    EXPECT_TRUE(Ask(port_, "GET", "/games/snake.html").Body.contains("var f = \"/swf/snake.swf\""));
}

TEST_F(SiteWindow, ABlankHomePageLeavesTheLeftViewOnTheBuiltInSite)
{
    Start(QStringLiteral("about:blank"));
    EXPECT_EQ(LeftLink(QStringLiteral("/games/snake.html")),
              QStringLiteral("http://127.0.0.1:%1/games/snake.html").arg(port_));
}

TEST_F(SiteWindow, APortHeldByAnotherProgramIsToldWhenTheHomePageIsThere)
{
    SiteServer other;
    port_ = quint16(other.Port());
    home_ = TBuiltInSite::HomePage(port_).toString();
    Start(home_);
    ASSERT_TRUE(WaitFor([&] { return HeldMessage() && HeldMessage()->isVisible(); }, 10000));
    EXPECT_TRUE(HeldMessage()->text().contains(QString::number(port_)));
    EXPECT_FALSE(HeldMessage()->isModal());
    HeldMessage()->close();
}

TEST_F(SiteWindow, APortHeldByAnotherProgramIsNotToldWhenTheHomePageIsElsewhere)
{
    SiteServer holder;
    SiteServer home;
    ASSERT_GT(holder.Port(), 0);
    ASSERT_GT(home.Port(), 0);
    port_ = quint16(holder.Port());
    Start(home.Url(QStringLiteral("/index.html")));
    ASSERT_TRUE(WaitFor([&] { return held_->count() > 0; }, 10000)) << "the window never found its port held";
    EXPECT_EQ(held_->at(0).at(0).value<quint16>(), port_);
    EXPECT_EQ(HeldMessage(), nullptr);
    EXPECT_FALSE(form_->Site->Serving());
}

// Two programs started one after the other on one port, as two users or two
// starts do: the second plays from the first one's site, says nothing, and
// serves the site itself once the first one has ended.
class TwoPrograms : public testing::Test {
protected:
    struct Running {
        ProgramFolder Folder;
        QProcess Process;
    };
    void Start(Running& program)
    {
        program.Folder.Write(QStringLiteral("Data/Config.dat"),
                             QStringLiteral("[System]\r\nSoftName=zev子\r\nHomePage=%1\r\n[Options]\r\nBuiltInSitePort=%2\r\n")
                                 .arg(TBuiltInSite::HomePage(port_).toString())
                                 .arg(port_)
                                 .toUtf8());
        ASSERT_TRUE(QFile::copy(QStringLiteral(PROGRAM_FILE), program.Folder.Path(QStringLiteral("orvanzev"))));
        program.Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.Process.start(program.Folder.Path(QStringLiteral("orvanzev")), {});
        ASSERT_TRUE(program.Process.waitForStarted());
        ASSERT_TRUE(WaitFor([&] { return !Windows(program).isEmpty(); }, 60000)) << "no window";
    }
    static QStringList Windows(const Running& program)
    {
        return testing_support::Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                         QString::number(program.Process.processId())});
    }
    bool SiteAnswers() { return Ask(port_, "GET", "/games/snake.html").Body.contains("var f = \"/swf/snake.swf\""); }
    void TearDown() override
    {
        for (Running* program : {&first_, &second_}) {
            program->Process.terminate();
            if (!program->Process.waitForFinished(30000))
                program->Process.kill();
        }
    }

    quint16 port_ = FreePort();
    Running first_;
    Running second_;
};

TEST_F(TwoPrograms, TheSecondUsesTheFirstOnesSiteAndTakesItOver)
{
    Start(first_);
    ASSERT_TRUE(WaitFor([&] { return SiteAnswers(); }, 30000));
    Start(second_);
    QTest::qWait(3000);
    EXPECT_EQ(second_.Process.state(), QProcess::Running);
    EXPECT_EQ(Windows(second_).size(), 1) << "the second program shows a message";
    EXPECT_TRUE(SiteAnswers());

    first_.Process.terminate();
    ASSERT_TRUE(first_.Process.waitForFinished(30000));
    EXPECT_TRUE(WaitFor([&] { return SiteAnswers(); }, 10000)) << "the second program does not take the site over";
    EXPECT_EQ(Windows(second_).size(), 1);
}

} // namespace
