/*
 * Drives the toolbar page shown in the top control. The controller hooks the page's click event
 * once the document has downloaded, unhooking it before each navigation, and maps the clicked
 * element's id to a command that acts on the tab pager. It writes back into the page the element
 * displays that mirror the active tab and the left panel. A write is owed (refreshOwed_) while
 * either own control is busy or after one's page process died, and it is made once a document
 * completes with both idle and the top one at ready state 4. Commands that may show dialogs or
 * change the layout are posted to the event loop, so the page's click gets its answer first.
 */
#include "ToolbarController.h"

#include "MSHTMLEvents.h"
#include "O_WebPageControlEx.h"
#include "TEmbeddedWB.h"
#include "THTMLDocument.h"
#include "ToolbarDecisions.h"
#include "platform/ErrorReport.h"

#include <QTimer>
#include <QWidget>
#include <stdexcept>

TToolbarController::TToolbarController(TEmbeddedWB* top, TEmbeddedWB* leftView, QWidget* leftPanel,
                                       TWebPageControlEx* pager, const QString& homePage, QObject* parent)
    : QObject(parent), top_(top), leftView_(leftView), leftPanel_(leftPanel), pager_(pager), homePage_(homePage)
{
    // Only the top control's downloads hook clicks, so only the toolbar page sends Click.
    connect(top, &TEmbeddedWB::OnDownloadComplete, this, &TToolbarController::DocumentComplete);
    connect(top, &TEmbeddedWB::OnBeforeNavigate2, this,
            [this](TEmbeddedWB* sender, QObject*, const QUrl&, bool&) { BeforeNavigate(sender); });
    connect(pager, &TWebPageControlEx::OnChange, this, &TToolbarController::PagerChange);
    // A change that came while the own pages loaded, or a toolbar page that
    // crashed and lost its looks, is shown once both pages are loaded.
    for (TEmbeddedWB* own : {top, leftView}) {
        connect(own, &TEmbeddedWB::OnRenderProcessGone, this, [this] { refreshOwed_ = true; });
        connect(own, &TEmbeddedWB::OnDocumentComplete, this, [this] {
            // The left control is checked for busy only, while the top one must also have reached
            // ready state 4.
            if (refreshOwed_ && !leftView_->Busy() && !top_->Busy() && top_->ReadyState() == 4) {
                refreshOwed_ = false;
                UpdateState();
            }
        });
    }
}

void TToolbarController::DocumentComplete(TEmbeddedWB* sender)
{
    THTMLDocument* document = sender->Document();
    if (!document)
        return;
    void* html = nullptr;
    // This query succeeds only once the document is marked loaded, so a document that has not
    // loaded gets no sink.
    if (FAILED(document->QueryInterface(IID_IHTMLDocument2, &html)) || !html)
        return;
    // The handler is set before Connect so that no click arrives without it.
    sender->DocumentEvents->onclick = [this](TMSHTMLHTMLDocumentEvents* sink) { return Click(sink); };
    sender->DocumentEvents->Connect(static_cast<IConnectionPointContainer*>(document));
}

void TToolbarController::BeforeNavigate(TEmbeddedWB* sender)
{
    // Unhooking before a navigation keeps the sink off the old document; DocumentComplete hooks it
    // again.
    if (sender->DocumentEvents)
        sender->DocumentEvents->Disconnect();
}

namespace {

// Back, Forward or Stop on the active tab's view.
void StepTab(TEmbeddedWB* view, TToolbarCommand command)
{
    // Any command other than Back or Forward stops the view.
    if (command == TToolbarCommand::Back)
        view->GoBack();
    else if (command == TToolbarCommand::Forward)
        view->GoForward();
    else
        view->Stop();
}

} // namespace

bool TToolbarController::Click(TMSHTMLHTMLDocumentEvents* sender)
{
    // Always returns false, which FireEvent passes on as a cancel of the click's default action.
    // UpdateState runs after every command unless one of them throws.
    emit ClickReceived();
    if (IUnknown* source = sender->Source()) {
        void* html = nullptr;
        if (FAILED(source->QueryInterface(IID_IHTMLDocument2, &html)) || !html)
            throw std::runtime_error("The toolbar page is no HTML document");
        // Reads the event being dispatched on the top control's document, the one whose click this
        // is.
        const THTMLDocument::Event* event = top_->Document()->CurrentEvent();
        if (!event)
            throw std::runtime_error("The toolbar page has no current event");
        TWebPageEx* active = pager_->ActivePage();
        const TToolbarCommand command = ToolbarCommandFor(event->srcElementId);
        switch (command) {
        case TToolbarCommand::None:
            break;
        case TToolbarCommand::ToggleLeftView:
            // The page waits for the answer to its click: the window lays
            // itself out again after answering, and the states written
            // below already show the bar as it is going to be.
            ++togglesAsked_;
            QTimer::singleShot(0, this, [this] {
                --togglesAsked_;
                emit ToggleLeftViewRequested();
            });
            break;
        case TToolbarCommand::Back:
        case TToolbarCommand::Forward:
        case TToolbarCommand::Stop:
            // Without an active tab, Back, Forward and Stop do nothing, while Refresh below
            // throws.
            if (active)
                StepTab(active->WebBrowser, command);
            break;
        case TToolbarCommand::Refresh:
            if (!active)
                throw std::runtime_error("There is no tab to refresh");
            active->WebBrowser->Refresh();
            break;
        case TToolbarCommand::HomePage: {
            TWebPageEx* home = pager_->Page(0);
            if (!home)
                throw std::runtime_error("The home page tab is missing");
            // The home tab is always tab 0; it navigates to homePage_ and is made current.
            home->WebBrowser->Navigate(homePage_);
            pager_->setCurrentIndex(0);
            break;
        }
        case TToolbarCommand::Collect:
            // The library commands may show dialogs: run them once the click
            // has been answered, not inside the page's event.
            QTimer::singleShot(0, this, &TToolbarController::CollectRequested);
            break;
        case TToolbarCommand::Download:
            QTimer::singleShot(0, this, &TToolbarController::DownloadRequested);
            break;
        case TToolbarCommand::BossKey:
            // BossKey and Screenshot are emitted at once, inside the page's event.
            emit BossKeyRequested();
            break;
        case TToolbarCommand::GameView:
            QTimer::singleShot(0, this, &TToolbarController::GameViewRequested);
            break;
        case TToolbarCommand::GameSettings:
            QTimer::singleShot(0, this, &TToolbarController::GameSettingsRequested);
            break;
        case TToolbarCommand::Screenshot:
            emit ScreenshotRequested();
            break;
        }
    }
    UpdateState();
    return false;
}

void TToolbarController::UpdateState()
{
    THTMLDocument* document = top_->Document();
    // Throws when the top control's document has not loaded.
    if (!document->Loaded())
        throw std::runtime_error("The toolbar page has no document");
    std::optional<TToolbarTabState> tab;
    // With no active page, tab stays empty and ToolbarDisplays gets nullopt.
    if (TWebPageEx* page = pager_->ActivePage())
        tab = TToolbarTabState{page->CanGoBack, page->CanGoForward, page->Busy, page->DownloadReady, page->PlaysMovie};
    bool leftShown = !leftPanel_->isHidden();
    if (togglesAsked_ % 2 == 1)
        leftShown = !leftShown;
    // StatesWriteSent and StatesWritten carry the same serial, so a listener can match each answer
    // to its write. The guard drops the signal when the controller is gone before the answer
    // arrives, but a missing element is reported either way.
    const int serial = ++writes_;
    emit StatesWriteSent(serial);
    document->SetElementDisplays(ToolbarDisplays(tab, leftShown),
                                 [this, guard = QPointer<TToolbarController>(this), serial](const QString& missing) {
                                     if (guard)
                                         emit StatesWritten(serial, missing);
                                     if (!missing.isEmpty())
                                         platform::ReportException(
                                             QStringLiteral("The toolbar page has no element \"%1\"").arg(missing));
                                 });
}

void TToolbarController::PagerChange()
{
    // While either control is busy the write is owed and is made on a later document completion.
    if (leftView_->Busy() || top_->Busy()) {
        refreshOwed_ = true;
        return;
    }
    // When neither control is busy, the write is made if either one is at ready state 4; otherwise
    // the change is neither written nor owed.
    if (leftView_->ReadyState() == 4 || top_->ReadyState() == 4)
        UpdateState();
}
