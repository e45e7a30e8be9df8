#pragma once
// The one request interceptor of a page: it notes the addresses the page's
// documents fetch (the player loads a movie's files so), out of the reach
// of the page's own scripts, and lets a transfer the program started decide
// which of the page's navigations go ahead.
#include <QList>
#include <QSet>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <functional>

class QWebEnginePage;

class TPageRequests : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    // No page document notes more addresses than this.
    static constexpr int MaxNoted = 4000;

    // The page's interceptor, put in place on first use; it lives as long
    // as the page.
    static TPageRequests* Of(QWebEnginePage* page);

    // The http and https addresses the page's current document fetched, in
    // the order of their first fetch, once each.
    QList<QUrl> Fetched() const;

    // A guard's word on a navigation of the page's top frame: not one of its
    // own (it goes ahead, unless another guard stops it), one it follows,
    // or one of its own it stops.
    enum class Navigation { NotMine, Follow, Stop };
    // Each owner (a transfer) has a guard of its own while it is set.
    void SetNavigationGuard(const QObject* owner, std::function<Navigation(const QUrl&)> guard);
    void RemoveNavigationGuard(const QObject* owner);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    explicit TPageRequests(QWebEnginePage* page);

    QWebEnginePage* page_;
    struct Guard {
        const QObject* owner;
        std::function<Navigation(const QUrl&)> decide;
    };
    QList<Guard> guards_;
    // The document the noted addresses belong to.
    QUrl document_;
    QList<QUrl> fetched_;
    QSet<QUrl> seen_;
};
