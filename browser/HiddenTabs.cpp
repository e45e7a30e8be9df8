#include "HiddenTabs.h"

#include "O_WebPageControlEx.h"
#include "PageDownload.h"
#include "TEmbeddedWB.h"

#include <QEvent>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace {

// Every player of the page that plays is suspended and marked as the
// program's to resume.
const char* const kSuspendPlayers = R"((function () {
  document.querySelectorAll("ruffle-player, ruffle-embed, ruffle-object").forEach(function (element) {
    try {
      var player = element.ruffle();
      if (player.isPlaying) { player.suspend(); element.__orvanzevSuspended = true; }
    } catch (e) {}
  });
})())";

const char* const kResumePlayers = R"((function () {
  document.querySelectorAll("ruffle-player, ruffle-embed, ruffle-object").forEach(function (element) {
    if (!element.__orvanzevSuspended) return;
    delete element.__orvanzevSuspended;
    try { element.ruffle().resume(); } catch (e) {}
  });
})())";

} // namespace

THiddenTabs::THiddenTabs(TWebPageControlEx* pager, QObject* parent) : QObject(parent), pager_(pager)
{
    freeze_.setSingleShot(true);
    connect(&freeze_, &QTimer::timeout, this, &THiddenTabs::FreezeHidden);
    connect(pager_, &QTabWidget::currentChanged, this, &THiddenTabs::CurrentChanged);
    // Hidden with its window, or shown again with it.
    pager_->installEventFilter(this);
}

bool THiddenTabs::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pager_ && !KeepRunning) {
        if (event->type() == QEvent::Hide && !away_) {
            away_ = true;
            freeze_.stop();
            FreezeHidden();
        } else if (event->type() == QEvent::Show && away_) {
            away_ = false;
            CurrentChanged();
        }
    }
    return false;
}

bool THiddenTabs::Shown(int index) const { return !away_ && index == pager_->ActivePageIndex(); }

void THiddenTabs::CurrentChanged()
{
    TWebPageEx* shown = pager_->ActivePage();
    if (shown && !away_)
        Wake(shown->WebBrowser->page());
    if (!KeepRunning)
        freeze_.start(FreezeAfterMs);
}

void THiddenTabs::FreezeHidden()
{
    // A page still loading, or fetching a file for the program, is left to
    // finish first: only its players are stopped, so that it is silent.
    bool loading = false;
    for (int i = 0; i < pager_->PageCount(); ++i) {
        if (Shown(i))
            continue;
        TEmbeddedWB* browser = pager_->Page(i)->WebBrowser;
        const bool busy = browser->Busy() || TPageDownload::Busy(browser->page());
        loading = loading || busy;
        connect(browser, &TEmbeddedWB::OnBeforeNavigate2, this, &THiddenTabs::NavigationAsked, Qt::UniqueConnection);
        Sleep(browser->page(), !busy);
    }
    if (loading)
        freeze_.start(FreezeAfterMs);
}

void THiddenTabs::Sleep(QWebEnginePage* page, bool freeze)
{
    if (page->lifecycleState() != QWebEnginePage::LifecycleState::Active)
        return;
    if (!asleep_.contains(page))
        asleep_.append(page);
    QPointer<THiddenTabs> self(this);
    QPointer<QWebEnginePage> sleeping(page);
    page->runJavaScript(QString::fromLatin1(kSuspendPlayers), QWebEngineScript::MainWorld, [self, sleeping, freeze](const QVariant&) {
        // Shown again meanwhile: it stays awake.
        if (freeze && self && sleeping && self->asleep_.contains(sleeping)
            && sleeping->lifecycleState() == QWebEnginePage::LifecycleState::Active)
            sleeping->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
    });
}

void THiddenTabs::NavigationAsked(TEmbeddedWB* browser, QObject*, const QUrl&, bool&)
{
    // A frozen page would never take the new page in; it is woken once the
    // engine has its answer.
    QTimer::singleShot(0, this, [this, page = QPointer<QWebEnginePage>(browser->page())] {
        if (!page || page->lifecycleState() != QWebEnginePage::LifecycleState::Frozen)
            return;
        asleep_.removeAll(page);
        page->setLifecycleState(QWebEnginePage::LifecycleState::Active);
        if (!KeepRunning)
            freeze_.start(FreezeAfterMs);
    });
}

// Only a page put to sleep here is touched: asking anything of a new tab's
// page before its first navigation would start a renderer process of its
// own for it, instead of the one its site already has.
void THiddenTabs::Wake(QWebEnginePage* page)
{
    asleep_.removeAll(nullptr);
    if (!asleep_.removeAll(page))
        return;
    if (page->lifecycleState() != QWebEnginePage::LifecycleState::Active)
        page->setLifecycleState(QWebEnginePage::LifecycleState::Active);
    page->runJavaScript(QString::fromLatin1(kResumePlayers), QWebEngineScript::MainWorld);
}
