/*
 * Fetches a file through a page's own engine session: the page clicks a download link, and the
 * program recognises the resulting redirects and download request by a random fragment mark. Start
 * checks its inputs and installs a navigation guard, Follow, that lets each redirect hop through
 * only when GameFileRedirectAllowed accepts it from the hop before. Requested claims the matching
 * engine request and writes it to a ".part" file. Each progress report restarts a stall timer, and
 * completion renames the part to the target. End is the single exit, and only its first call acts:
 * it undoes the page's busy count, the guard and the connections, removes partial files on
 * failure, and emits Finished.
 */
#include "PageDownload.h"

#include "GameDownloadCheck.h"
#include "PageRequests.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUuid>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>

namespace {

// A link with a download attribute that the page's document clicks, from
// the program's own script world, which the page's scripts cannot see.
const char kClickDownloadLink[] = R"JS(
(function (url) {
  var link = document.createElement("a");
  link.href = url;
  link.download = "";
  link.click();
  return true;
})(%1[0])
)JS";

// For example, "game.swf" becomes "game.swf.part"; the transfer is written under this name until
// the rename in Transferred.
QString PartOf(const QString& target) { return target + QStringLiteral(".part"); }

// Transfers under way, by the page that asked for them.
QHash<const QWebEnginePage*, int>& BusyPages()
{
    // One table shared by every download; End removes a page's entry when its count reaches zero.
    static QHash<const QWebEnginePage*, int> pages;
    return pages;
}

} // namespace

TPageDownload::TPageDownload(QWebEnginePage* page, QObject* parent)
    : QObject(parent), page_(page)
{
    stall_.setSingleShot(true);
    // The timer restarts on start and on each progress report; with StallMs of 30000 the error
    // reads "No data for 30 s".
    connect(&stall_, &QTimer::timeout, this, [this] { End(Failed, QStringLiteral("No data for %1 s").arg(StallMs / 1000)); });
}

TPageDownload::~TPageDownload()
{
    // Cancelling a running download releases its guard, busy count and connections.
    if (result_ == Running)
        Cancel();
}

void TPageDownload::Start(const QUrl& source, const QString& target)
{
    target_ = target;
    if (!page_) {
        End(Failed, QStringLiteral("The page is gone"));
        return;
    }
    if (!source.isValid() || (source.scheme() != QLatin1String("http") && source.scheme() != QLatin1String("https"))) {
        End(Failed, QStringLiteral("Not an http address: %1").arg(source.toString()));
        return;
    }
    // The engine would make the folder; the program never does.
    if (!QFileInfo(target).absoluteDir().exists()) {
        End(Failed, QStringLiteral("No folder for %1").arg(target));
        return;
    }
    // Any existing target, part file, or part file with ".download" fails the start, so no file
    // already there is written over.
    for (const QString& file : {target, PartOf(target), PartOf(target) + QStringLiteral(".download")}) {
        if (QFileInfo::exists(file)) {
            End(Failed, QStringLiteral("%1 exists already").arg(file));
            return;
        }
    }
    // hop_ is the last accepted address without its fragment; hops_ keeps the whole chain, which
    // Requested matches against.
    hop_ = source.adjusted(QUrl::RemoveFragment);
    requesting_ = true;
    stall_.start(StallMs);
    busyPage_ = page_;
    ++BusyPages()[busyPage_];
    hops_ = {hop_};
    // The guard sees every navigation of the page; Follow answers NotMine for those that are not
    // this transfer's.
    TPageRequests::Of(page_)->SetNavigationGuard(this, [this](const QUrl& url) { return Follow(url); });
    // Every download of the whole profile reaches Requested, which filters them.
    connect(page_->profile(), &QWebEngineProfile::downloadRequested, this, &TPageDownload::Requested);
    connect(page_, &QWebEnginePage::renderProcessTerminated, this, [this] {
        if (requesting_)
            End(Failed, QStringLiteral("The page's process ended"));
    });
    connect(page_, &QObject::destroyed, this, [this] {
        if (requesting_)
            End(Failed, QStringLiteral("The page is gone"));
    });
    // The transfer's own addresses carry a mark the page cannot know: the
    // engine keeps a fragment through redirects, and sends it to no server.
    mark_ = QStringLiteral("orvanzev-") + QUuid::createUuid().toString(QUuid::Id128);
    QUrl marked = source;
    marked.setFragment(mark_);
    // A JSON array makes the address a valid script string whatever quotes or backslashes it
    // holds; the script takes element 0.
    const QString address = QString::fromUtf8(QJsonDocument(QJsonArray{marked.toString(QUrl::FullyEncoded)}).toJson(QJsonDocument::Compact));
    page_->runJavaScript(QString::fromLatin1(kClickDownloadLink).arg(address), QWebEngineScript::ApplicationWorld,
                         [self = QPointer<TPageDownload>(this)](const QVariant& clicked) {
                             // The callback may come after this object is gone, hence the
                             // QPointer; a script that throws gives no true answer.
                             if (self && self->requesting_ && !clicked.toBool())
                                 self->End(Failed, QStringLiteral("The page did not ask for the file"));
                         });
}

void TPageDownload::Cancel() { End(Cancelled); }

bool TPageDownload::Busy(const QWebEnginePage* page) { return BusyPages().value(page) > 0; }

TPageRequests::Navigation TPageDownload::Follow(const QUrl& url)
{
    if (!requesting_ || url.fragment() != mark_)
        return TPageRequests::Navigation::NotMine;
    const QUrl address = url.adjusted(QUrl::RemoveFragment);
    // For example, a chain a → b → c that is allowed leaves hop_ at c and hops_ as {a, b, c};
    // repeating the current address is also followed.
    if (address == hop_ || GameFileRedirectAllowed(hop_, address)) {
        hop_ = address;
        hops_.append(address);
        return TPageRequests::Navigation::Follow;
    }
    // Not inside the engine's call.
    QTimer::singleShot(0, this, [this, address] {
        End(Failed, QStringLiteral("A redirect to %1 is not followed").arg(address.toString()));
    });
    // The navigation stops now; the failure follows on the next pass of the event loop.
    return TPageRequests::Navigation::Stop;
}

void TPageDownload::Requested(QWebEngineDownloadRequest* request)
{
    // A download the page started itself meanwhile is not the file asked
    // for.
    if (!requesting_ || request->page() != page_ || request->url().fragment() != mark_
        || !hops_.contains(request->url().adjusted(QUrl::RemoveFragment)))
        return;
    // The request is claimed once: later requests fail the requesting_ test, and the guard goes.
    requesting_ = false;
    if (page_)
        TPageRequests::Of(page_)->RemoveNavigationGuard(this);
    request_ = request;
    const QFileInfo part(PartOf(target_));
    request->setDownloadDirectory(part.absolutePath());
    request->setDownloadFileName(part.fileName());
    auto progress = [this] {
        stall_.start(StallMs);
        // A total of zero or less is unknown and is reported as -1.
        emit Progress(request_->receivedBytes(), request_->totalBytes() > 0 ? request_->totalBytes() : -1);
    };
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, progress);
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, progress);
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, [this](QWebEngineDownloadRequest::DownloadState state) {
        if (state == QWebEngineDownloadRequest::DownloadCompleted)
            Transferred();
        else if (state == QWebEngineDownloadRequest::DownloadInterrupted)
            End(Failed, request_->interruptReasonString());
        else if (state == QWebEngineDownloadRequest::DownloadCancelled)
            End(Failed, QStringLiteral("The engine cancelled the transfer"));
    });
    // Accepted only after the file name is set and the signals are connected, so no report is
    // missed.
    request->accept();
}

void TPageDownload::Transferred()
{
    // A completion that arrives after End has already run is ignored.
    if (result_ != Running)
        return;
    // QFile::rename fails when the target exists, so a file made there meanwhile is not replaced.
    if (!QFile::rename(PartOf(target_), target_)) {
        End(Failed, QStringLiteral("Unable to store %1").arg(target_));
        return;
    }
    End(Succeeded);
}

void TPageDownload::End(Result result, const QString& error)
{
    // Only the first call acts, so every path may call End without checking.
    if (result_ != Running)
        return;
    result_ = result;
    error_ = error;
    stall_.stop();
    if (busyPage_ && --BusyPages()[busyPage_] <= 0)
        BusyPages().remove(busyPage_);
    busyPage_ = nullptr;
    if (requesting_ && page_)
        TPageRequests::Of(page_)->RemoveNavigationGuard(this);
    requesting_ = false;
    // Drops only this object's connections to the profile.
    if (page_)
        disconnect(page_->profile(), nullptr, this, nullptr);
    if (request_) {
        request_->disconnect(this);
        // A successful transfer is not cancelled, only released.
        if (result != Succeeded)
            request_->cancel();
        // The engine keeps a transfer, and all it knows of it, for as long
        // as its request lives.
        request_->deleteLater();
    }
    if (result != Succeeded) {
        // The engine removes its own file too, but only later.
        QFile::remove(PartOf(target_) + QStringLiteral(".download"));
        QFile::remove(PartOf(target_));
    }
    // Emitted last, once the busy count, guard and files are settled.
    emit Finished(result_);
}
