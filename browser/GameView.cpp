/*
 * Switches the active tab's game between three modes by calling functions of
 * window.__orvanzevGameView, which the resource script that OfferTo injects is expected to define.
 * Step moves Page to Tab by asking the page to show() its movie, Tab to Screen, and Screen back
 * through Leave. Once shown, Follow watches the page: its load start, a render process that ends
 * and its destruction each call Leave, and a timer polls showing(). Leave asks the page to hide(),
 * stops following and sets the mode back to Page. ModeChanged is emitted only when the mode really
 * changes.
 */
#include "GameView.h"

#include "O_WebPageControlEx.h"
#include "TEmbeddedWB.h"

#include <QFile>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {

// How often the followed page is asked whether it still shows its movie alone.
constexpr int kWatchIntervalMs = 500;

// The call is wrapped so that a page without the object answers false rather than raising a script
// error. call is pasted into the script as it stands, so it must be a fixed expression such as
// "show()". Without answer, the script runs and nothing waits for it.
void RunInPage(TWebPageEx* page, const char* call, const std::function<void(const QVariant&)>& answer = {})
{
    const QString script = QStringLiteral("(function () { var v = window.__orvanzevGameView; return v ? v.%1 : false; })()")
                               .arg(QLatin1String(call));
    if (answer)
        page->WebBrowser->page()->runJavaScript(script, QWebEngineScript::MainWorld, answer);
    else
        page->WebBrowser->page()->runJavaScript(script, QWebEngineScript::MainWorld);
}

} // namespace

TGameView::TGameView(TWebPageControlEx* pager, QObject* parent) : QObject(parent), pager_(pager)
{
    watch_.setInterval(kWatchIntervalMs);
    connect(&watch_, &QTimer::timeout, this, [this] {
        // page_ is a QPointer, so a page that was destroyed reads as null here.
        if (!page_) {
            Leave();
            return;
        }
        RunInPage(page_, "showing()", [this, guard = QPointer<TGameView>(this)](const QVariant& shown) {
            // guard checks that this still exists; the mode check skips answers that arrive after
            // Leave has already run.
            if (guard && mode_ != Mode::Page && !shown.toBool())
                Leave();
        });
    });
    connect(pager, &QTabWidget::currentChanged, this, [this] {
        if (mode_ != Mode::Page && pager_->ActivePage() != page_)
            Leave();
    });
}

void TGameView::OfferTo(QWebEnginePage* page)
{
    QFile file(QStringLiteral(":/scripts/game_view.js"));
    file.open(QIODevice::ReadOnly);
    QWebEngineScript script;
    script.setName(QStringLiteral("orvanzev-game-view"));
    script.setSourceCode(QString::fromUtf8(file.readAll()));
    // Running at document creation, and in subframes too, lets the object be there before the
    // page's own scripts run, including for a movie inside a frame.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    page->scripts().insert(script);
}

void TGameView::Step()
{
    if (mode_ == Mode::Tab) {
        SetMode(Mode::Screen);
        return;
    }
    if (mode_ == Mode::Screen) {
        Leave();
        return;
    }
    TWebPageEx* page = pager_->ActivePage();
    // asking_ keeps a second show() from going out while the first has not been answered.
    if (!page || asking_ > 0)
        return;
    ++asking_;
    RunInPage(page, "show()", [this, guard = QPointer<TGameView>(this), asked = QPointer<TWebPageEx>(page)](const QVariant& shown) {
        if (!guard)
            return;
        --asking_;
        if (!asked || !shown.toBool())
            return;
        // The tab was switched while the answer was on its way: the page is put back instead of
        // staying in game view behind another tab.
        if (asked != pager_->ActivePage()) {
            RunInPage(asked, "hide()");
            return;
        }
        Follow(asked);
        // The game takes the keyboard, also from the toolbar clicked.
        asked->WebBrowser->setFocus();
        SetMode(Mode::Tab);
    });
}

void TGameView::Leave()
{
    // In Page mode there is nothing to undo, so no hide() is sent to a plain page.
    if (mode_ == Mode::Page)
        return;
    if (page_) {
        RunInPage(page_, "hide()");
        // Focus goes back to the page only if it is still the tab being shown.
        if (page_ == pager_->ActivePage())
            page_->WebBrowser->setFocus();
    }
    Follow(nullptr);
    SetMode(Mode::Page);
}

void TGameView::Follow(TWebPageEx* page)
{
    // The old page's signals are cut off so that they can no longer make this object leave.
    for (const QMetaObject::Connection& c : followed_)
        disconnect(c);
    followed_.clear();
    page_ = page;
    if (!page) {
        watch_.stop();
        return;
    }
    TEmbeddedWB* browser = page->WebBrowser;
    // The page's own document goes: nothing to give back.
    const auto gone = [this] {
        // Cleared before Leave so that no hide() goes to a document that is already gone.
        page_ = nullptr;
        Leave();
    };
    followed_ << connect(browser->page(), &QWebEnginePage::loadStarted, this, gone)
              << connect(browser, &TEmbeddedWB::OnRenderProcessGone, this, gone)
              << connect(page, &QObject::destroyed, this, gone);
    // The timer runs only while a page is followed.
    watch_.start();
}

void TGameView::SetMode(Mode mode)
{
    if (mode_ == mode)
        return;
    mode_ = mode;
    emit ModeChanged(mode);
}
