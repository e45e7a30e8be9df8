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

    // While set, each navigation of the page's top frame goes ahead only if
    // guard says so.
    void SetNavigationGuard(std::function<bool(const QUrl&)> guard) { guard_ = std::move(guard); }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    explicit TPageRequests(QWebEnginePage* page);

    QWebEnginePage* page_;
    std::function<bool(const QUrl&)> guard_;
    // The document the noted addresses belong to.
    QUrl document_;
    QList<QUrl> fetched_;
    QSet<QUrl> seen_;
};
