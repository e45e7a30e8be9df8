// The engine alone, as the floor the game box is measured against:
//   bare_view HOME            a window with a tab widget whose one
//                             QWebEngineView loads HOME, and nothing else;
//   bare_view HOME TOP LEFT   the same with two more views laid out as the
//                             game box's window has them: LEFT down the left
//                             side, TOP in a strip above the tabs.
// Speaks the probe's protocol on standard input and output:
//   open URL  loads URL in a new tab; "opened T0 T1 URL" once the page has
//             loaded and, when it has a Flash movie, the page says
//             "bench:movie-ready" on its console.
// Events: "ready" before the event loop, "loaded" when the first page has
// loaded, "top-loaded" and "left-loaded" when those have.
#include <QApplication>
#include <QBoxLayout>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

double Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void Emit(const QByteArray& text)
{
    const QByteArray line = "probe " + text + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

QByteArray Seconds(double t) { return QByteArray::number(t, 'f', 6); }

class Page : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    std::function<void()> movieReady;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override
    {
        if (message == QLatin1String("bench:movie-ready") && movieReady)
            movieReady();
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: bare_view HOME [TOP LEFT]\n");
        return 2;
    }
    // The game box's window: 960 by 680, the left view 170 wide with a
    // strip of 10 beside it, the toolbar 35 high, the tabs below it.
    QWidget window;
    window.resize(960, 680);
    auto* tabs = new QTabWidget;
    auto* body = new QHBoxLayout(&window);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    if (argc == 4) {
        auto side = [](const char* address, const QByteArray& event) {
            auto* view = new QWebEngineView;
            QObject::connect(view, &QWebEngineView::loadFinished, view, [event](bool) { Emit(event + ' ' + Seconds(Now())); },
                             Qt::SingleShotConnection);
            view->load(QUrl::fromUserInput(QString::fromLocal8Bit(address)));
            return view;
        };
        QWebEngineView* left = side(argv[3], "left-loaded");
        left->setFixedWidth(170);
        body->addWidget(left);
        auto* strip = new QWidget;
        strip->setFixedWidth(10);
        body->addWidget(strip);
        auto* column = new QVBoxLayout;
        QWebEngineView* top = side(argv[2], "top-loaded");
        top->setFixedHeight(35);
        column->addWidget(top);
        column->addWidget(tabs, 1);
        body->addLayout(column, 1);
    } else {
        body->addWidget(tabs);
    }

    auto open = [tabs](const QUrl& url, std::function<void(double)> done, bool waitForMovie) {
        auto* view = new QWebEngineView;
        auto* page = new Page(view);
        view->setPage(page);
        tabs->setCurrentIndex(tabs->addTab(view, url.path()));
        struct State {
            bool loaded = false;
            bool movie = false;
            bool reported = false;
        };
        auto state = std::make_shared<State>();
        state->movie = !waitForMovie;
        auto check = [state, done] {
            if (state->loaded && state->movie && !state->reported) {
                state->reported = true;
                done(Now());
            }
        };
        page->movieReady = [state, check] {
            state->movie = true;
            check();
        };
        QObject::connect(page, &QWebEnginePage::loadFinished, page, [state, check](bool) {
            state->loaded = true;
            check();
        });
        view->load(url);
    };

    open(QUrl(QString::fromLocal8Bit(argv[1])), [](double t) { Emit("loaded " + Seconds(t)); }, false);
    window.show();

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char buffer[4096];
        const ssize_t size = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (size <= 0) {
            input.setEnabled(false);
            application.quit();
            return;
        }
        pending.append(buffer, size);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line.startsWith("open ")) {
                const QByteArray address = line.mid(5).trimmed();
                const double started = Now();
                open(QUrl(QString::fromUtf8(address)),
                     [started, address](double t) { Emit("opened " + Seconds(started) + ' ' + Seconds(t) + ' ' + address); },
                     true);
            }
        }
    });
    Emit("ready " + Seconds(Now()));
    return application.exec();
}
