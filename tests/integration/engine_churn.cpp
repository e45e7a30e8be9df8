// The engine alone, with the program's switches, doing what the program
// does whenever it reaches a local game's saved data: a page of its own on
// a disk profile loads a blank page of an origin of its own scheme, runs a
// script there that writes to the origin's storage, and is deleted. Every
// origin is new, so every page starts a page process. After each page it
// prints "heap <bytes in use>", for the long run to hold the program's own
// growth against the engine's.
//
//   engine_churn PROFILE_FOLDER PAGES
#include "browser/EngineOptions.h"
#include "library/PageWait.h"

#include <QApplication>
#include <QBuffer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <malloc.h>

#include <cstdio>

namespace {

constexpr char kScheme[] = "churn";

class BlankPages : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        auto* page = new QBuffer(job);
        page->setData("<!DOCTYPE html><title></title>");
        job->reply("text/html", page);
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", engine_options::ChromiumFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: engine_churn PROFILE_FOLDER PAGES\n");
        return 2;
    }
    QWebEngineProfile profile(QStringLiteral("churn"));
    profile.setPersistentStoragePath(QString::fromLocal8Bit(argv[1]));
    profile.installUrlSchemeHandler(kScheme, new BlankPages(&profile));
    const int pages = QByteArray(argv[2]).toInt();
    for (int i = 0; i < pages; ++i) {
        {
            QWebEnginePage page(&profile);
            bool loaded = false;
            AwaitAnswer(10000, [&](auto done) {
                QObject::connect(&page, &QWebEnginePage::loadFinished, [&, done](bool ok) {
                    loaded = ok;
                    done();
                });
                page.load(QUrl(QStringLiteral("%1://game-%2/saves.htm").arg(QLatin1String(kScheme)).arg(i)));
            });
            if (!loaded) {
                std::fprintf(stderr, "engine_churn: page %d did not load\n", i);
                return 1;
            }
            AwaitAnswer(10000, [&](auto done) {
                page.runJavaScript(QStringLiteral("localStorage.setItem('played', String(Date.now())); localStorage.length"),
                                   QWebEngineScript::ApplicationWorld, [done](const QVariant&) { done(); });
            });
        }
        // What the deleted page let go of goes before the heap is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        const struct mallinfo2 heap = mallinfo2();
        std::printf("heap %zu\n", heap.uordblks + heap.hblkhd);
        std::fflush(stdout);
    }
    return 0;
}
