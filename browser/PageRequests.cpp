/*
 * Puts one interceptor on each page, as the page's child. It lets navigation guards rule on the
 * page's top-frame navigations and records the GET addresses fetched by the current top-level
 * document. The record starts afresh whenever requests name a different first-party document
 * (ignoring the fragment), and Fetched returns it only while the page still shows that document.
 */
#include "PageRequests.h"

#include <QWebEnginePage>

namespace {

// Dropping the fragment makes in-page anchor changes count as the same document.
QUrl DocumentOf(const QUrl& url) { return url.adjusted(QUrl::RemoveFragment); }

} // namespace

TPageRequests::TPageRequests(QWebEnginePage* page) : QWebEngineUrlRequestInterceptor(page), page_(page)
{
    page->setUrlRequestInterceptor(this);
}

TPageRequests* TPageRequests::Of(QWebEnginePage* page)
{
    // The constructor parents the interceptor to the page, so this lookup returns the same one on
    // every later call.
    if (auto* requests = page->findChild<TPageRequests*>(QString(), Qt::FindDirectChildrenOnly))
        return requests;
    return new TPageRequests(page);
}

void TPageRequests::SetNavigationGuard(const QObject* owner, std::function<Navigation(const QUrl&)> guard)
{
    // Removing first keeps one guard per owner; a replaced guard moves to the end of the order.
    RemoveNavigationGuard(owner);
    guards_.append({owner, std::move(guard)});
}

void TPageRequests::RemoveNavigationGuard(const QObject* owner)
{
    guards_.removeIf([owner](const Guard& guard) { return guard.owner == owner; });
}

QList<QUrl> TPageRequests::Fetched() const
{
    // If the page has moved to another document that has fetched nothing yet, the old list is not
    // returned.
    return document_ == DocumentOf(page_->url()) ? fetched_ : QList<QUrl>();
}

void TPageRequests::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const QUrl url = info.requestUrl();
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
        // A guard may be removed while it decides.
        const QList<Guard> guards = guards_;
        for (const Guard& guard : guards) {
            const Navigation decision = guard.decide(url);
            if (decision == Navigation::Stop)
                info.block(true);
            if (decision != Navigation::NotMine)
                return;
        }
        return;
    }
    // Only GET requests that the engine classes as XHR are recorded; frames and subresources are
    // not.
    if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeXhr || info.requestMethod() != "GET")
        return;
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    // The first party is the top frame's document, frames' fetches included.
    const QUrl document = DocumentOf(info.firstPartyUrl());
    if (document != document_) {
        document_ = document;
        fetched_.clear();
        seen_.clear();
    }
    const QUrl address = url.adjusted(QUrl::RemoveFragment);
    // Duplicates are skipped through seen_ while fetched_ keeps first-fetch order, so fetches of
    // a, b, a#x record a, b; past MaxNoted entries, nothing more is recorded for this document.
    if (fetched_.size() < MaxNoted && !seen_.contains(address)) {
        seen_.insert(address);
        fetched_.append(address);
    }
}
