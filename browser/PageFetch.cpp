/*
 * Streams one address into a file through a fetch that the page's own document runs in the
 * program's script world, then polls that script for whatever has arrived. Start checks the
 * address and target, opens "<target>.part" and launches the script's job under a random id. Take
 * asks the script for the queued bytes, and Taken writes and hashes them, then polls again,
 * succeeds or ends. End is the only way out: it stops both timers, cancels the script's job and
 * removes the part file unless the fetch succeeded, then emits Finished once. The script stops
 * reading while 4194304 or more bytes wait untaken, so a slow take pauses the download rather than
 * filling memory.
 */
#include "PageFetch.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace {

// Starts fetch number id of url, keeping at most limit bytes; what has come
// waits in the program's script world until it is taken.
const char kStart[] = R"JS(
(function (id, url, limit) {
  var jobs = window.__orvanzevFetches || (window.__orvanzevFetches = Object.create(null));
  var job = jobs[id] = { state: "asking", parts: [], queued: 0, received: 0, error: "", url: "", type: "" };
  var stop = new AbortController();
  job.stop = function () { stop.abort(); };
  function fail(state, error) {
    job.state = state;
    job.error = error;
    job.parts = [];
    job.queued = 0;
    stop.abort();
  }
  fetch(url, { credentials: "same-origin", mode: "cors", redirect: "follow", signal: stop.signal }).then(function (response) {
    job.url = response.url;
    job.type = response.headers.get("Content-Type") || "";
    if (!response.ok) { fail("refused", "HTTP " + response.status); return; }
    if (Number(response.headers.get("Content-Length")) > limit) { fail("failed", "too-big"); return; }
    var reader = response.body.getReader();
    job.state = "reading";
    job.pump = function () {
      if (job.reading || job.state !== "reading" || job.queued >= 4194304) return;
      job.reading = true;
      reader.read().then(function (part) {
        job.reading = false;
        if (job.state !== "reading") return;
        if (part.done) { job.state = "done"; return; }
        job.received += part.value.byteLength;
        if (job.received > limit) { fail("failed", "too-big"); return; }
        job.parts.push(part.value);
        job.queued += part.value.byteLength;
        job.pump();
      }, function (e) { job.reading = false; if (job.state === "reading") fail("failed", String(e && e.message || e)); });
    };
    job.pump();
  }, function (e) { if (job.state === "asking") fail("refused", String(e && e.message || e)); });
  return true;
})(%1[0], %1[1], %1[2])
)JS";

// Takes what has come of fetch id, and its state.
const char kTake[] = R"JS(
(function (id) {
  var job = (window.__orvanzevFetches || {})[id];
  if (!job) return { state: "gone" };
  var data = new Uint8Array(job.queued), at = 0;
  job.parts.forEach(function (part) { data.set(part, at); at += part.byteLength; });
  job.parts = [];
  job.queued = 0;
  var answer = { state: job.state, error: job.error, url: job.url, type: job.type, data: data.buffer };
  if (job.state === "reading") job.pump();
  else if (job.state !== "asking") delete window.__orvanzevFetches[id];
  return answer;
})(%1[0])
)JS";

// Stops the job's transfer and forgets it; an id with no job is ignored, so cancelling after the
// script has already dropped the job does nothing.
const char kCancel[] = R"JS(
(function (id) {
  var jobs = window.__orvanzevFetches || {};
  if (jobs[id]) { jobs[id].stop(); delete jobs[id]; }
  return true;
})(%1[0])
)JS";

// The arguments go in as one compact JSON array that the script reads as %1[0], %1[1] and so on,
// so the address and id arrive quoted and escaped by the JSON writer.
QString Script(const char* source, const QJsonArray& arguments)
{
    return QString::fromLatin1(source).arg(QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact)));
}

} // namespace

// A random id per fetch keeps several fetches on one page in separate entries of the script's job
// table.
TPageFetch::TPageFetch(QWebEnginePage* page, qint64 maxBytes, QObject* parent)
    : QObject(parent), page_(page), maxBytes_(maxBytes), id_(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    poll_.setSingleShot(true);
    // Polling is single-shot and restarted only from Taken, so the next take is scheduled only
    // after the previous answer is handled.
    connect(&poll_, &QTimer::timeout, this, &TPageFetch::Take);
    stall_.setSingleShot(true);
    // Restarted whenever a chunk is written; with the default 30000 ms the text reads "no data for
    // 30 s".
    connect(&stall_, &QTimer::timeout, this, [this] { End(Failed, QStringLiteral("no data for %1 s").arg(StallMs / 1000)); });
}

TPageFetch::~TPageFetch()
{
    // Ending here also cancels the page's job and deletes the part file, so a fetch destroyed
    // mid-way leaves nothing behind.
    if (result_ == Running)
        End(Cancelled);
}

void TPageFetch::Start(const QUrl& source, const QString& target)
{
    target_ = target;
    if (!page_) {
        End(Failed, QStringLiteral("the page is gone"));
        return;
    }
    if (!source.isValid() || (source.scheme() != QLatin1String("http") && source.scheme() != QLatin1String("https"))) {
        End(Refused, QStringLiteral("not an http address"));
        return;
    }
    // The target must not exist, so an existing file is never overwritten.
    if (!QFileInfo(target).absoluteDir().exists() || QFileInfo::exists(target)) {
        End(Failed, QStringLiteral("cannot write %1").arg(target));
        return;
    }
    part_.setFileName(target + QStringLiteral(".part"));
    // NewOnly makes the open fail if a part file is already there; ownsPart_ is set only after it
    // succeeds, so End never deletes a file this fetch did not create.
    if (!part_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        End(Failed, QStringLiteral("cannot write %1").arg(part_.fileName()));
        return;
    }
    ownsPart_ = true;
    // Both connections go through End, which ignores every call after the first result.
    connect(page_, &QWebEnginePage::renderProcessTerminated, this, [this] { End(Failed, QStringLiteral("the page's process ended")); });
    connect(page_, &QObject::destroyed, this, [this] { End(Failed, QStringLiteral("the page is gone")); });
    // The limit is passed as a double because it becomes a JSON number; the script checks it
    // against Content-Length and again against its running total.
    page_->runJavaScript(Script(kStart, {id_, source.toString(QUrl::FullyEncoded), double(maxBytes_)}),
                         QWebEngineScript::ApplicationWorld);
    stall_.start(StallMs);
    // The first answer usually still says "asking", which makes Taken poll again after 15 ms.
    Take();
}

void TPageFetch::Cancel() { End(Cancelled); }

void TPageFetch::Take()
{
    // asking_ keeps at most one take in flight on the page.
    if (result_ != Running || asking_ || !page_)
        return;
    asking_ = true;
    page_->runJavaScript(Script(kTake, {id_}), QWebEngineScript::ApplicationWorld,
                         [self = QPointer<TPageFetch>(this)](const QVariant& answer) {
                             if (self) {
                                 self->asking_ = false;
                                 self->Taken(answer);
                             }
                         });
}

void TPageFetch::Taken(const QVariant& value)
{
    // Answers that arrive after End are ignored.
    if (result_ != Running)
        return;
    const QVariantMap answer = value.toMap();
    const QString state = answer.value(QStringLiteral("state")).toString();
    const QByteArray data = answer.value(QStringLiteral("data")).toByteArray();
    finalUrl_ = QUrl(answer.value(QStringLiteral("url")).toString());
    type_ = answer.value(QStringLiteral("type")).toString().left(200);
    if (!data.isEmpty()) {
        // The limit is also checked here, on what was actually received: with maxBytes 1000 and
        // 900 bytes written, a 200-byte chunk fails the fetch.
        if (received_ + data.size() > maxBytes_) {
            End(Failed, QStringLiteral("too-big"));
            return;
        }
        if (part_.write(data) != data.size()) {
            End(Failed, QStringLiteral("cannot write %1").arg(part_.fileName()));
            return;
        }
        hash_.addData(data);
        received_ += data.size();
        stall_.start(StallMs);
        emit Progress(received_);
    }
    if (state == QLatin1String("done")) {
        // Flush, close and check before renaming, so the target appears only as a complete file;
        // if any step fails, End deletes the part file.
        if (!part_.flush() || (part_.close(), part_.error() != QFileDevice::NoError) || !QFile::rename(part_.fileName(), target_)) {
            End(Failed, QStringLiteral("cannot write %1").arg(target_));
            return;
        }
        // The hash covers every chunk in the order it was written, which is the file's content.
        sha256_ = QString::fromLatin1(hash_.result().toHex());
        End(Succeeded);
    } else if (state == QLatin1String("refused")) {
        End(Refused, answer.value(QStringLiteral("error")).toString());
    } else if (state == QLatin1String("failed")) {
        End(Failed, answer.value(QStringLiteral("error")).toString());
    } else if (state == QLatin1String("gone") || state.isEmpty()) {
        End(Failed, QStringLiteral("the page went on"));
    } else {
        // Straight on while data flows; a moment's pause while it is awaited.
        poll_.start(data.isEmpty() ? 15 : 0);
    }
}

void TPageFetch::End(Result result, const QString& error)
{
    if (result_ != Running)
        return;
    result_ = result;
    error_ = error;
    poll_.stop();
    stall_.stop();
    if (page_) {
        // Drops the crash and destroy connections so they cannot reach this fetch once it has
        // finished.
        page_->disconnect(this);
        // On success the script already deleted its job when it reported "done".
        if (result != Succeeded)
            page_->runJavaScript(Script(kCancel, {id_}), QWebEngineScript::ApplicationWorld);
    }
    // After a success the part file has been renamed, so only failures and cancels remove it.
    if (result != Succeeded && ownsPart_) {
        part_.close();
        part_.remove();
    }
    emit Finished(result_);
}
