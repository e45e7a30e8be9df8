/*
 * Start queues the files and launches up to AtOnce fetches. Each finished TPageFetch comes back
 * through Ended, which records it and calls Next to fill its slot. End is the single way out: it
 * fixes result_ once, drops the queue, cancels the running fetches and emits Finished. While files
 * arrive, the Progress handler adds the running sizes to those already kept, so the total limit
 * holds mid-download.
 */
#include "KeptFilesFetch.h"

#include "browser/PageFetch.h"

#include <QDir>
#include <QFileInfo>
#include <QWebEnginePage>

TKeptFilesFetch::TKeptFilesFetch(QWebEnginePage* page, QString folder, qint64 maxFileBytes, qint64 maxBytes,
                                 QObject* parent)
    : QObject(parent), page_(page), folder_(std::move(folder)), maxFileBytes_(maxFileBytes), maxBytes_(maxBytes)
{
}

void TKeptFilesFetch::Start(const QList<TKeptFile>& files)
{
    waiting_ = files;
    files_ = int(files.size());
    if (files.isEmpty()) {
        // Finished is emitted inside Start here, so listeners must be connected before Start is
        // called.
        End(Succeeded);
        return;
    }
    // The loop stops early if a Next call has already ended the fetch, for example when a folder
    // could not be made.
    for (int i = 0; i < AtOnce && result_ == Running; ++i)
        Next();
}

void TKeptFilesFetch::Cancel() { End(Cancelled); }

void TKeptFilesFetch::Next()
{
    if (result_ != Running)
        return;
    if (waiting_.isEmpty()) {
        if (running_.isEmpty())
            End(Succeeded);
        return;
    }
    const TKeptFile file = waiting_.takeFirst();
    const QString target = QDir(folder_).filePath(file.path);
    // An existing file counts as done, but it adds nothing to kept_ or bytes_.
    if (QFileInfo::exists(target)) { // kept already
        ++done_;
        Next();
        return;
    }
    if (!QDir().mkpath(QFileInfo(target).path())) {
        failure_ = QStringLiteral("%1（无法写入文件）").arg(file.address.toString());
        End(Failed);
        return;
    }
    // No file may take more than the game has left.
    const qint64 left = maxBytes_ - bytes_;
    // The per-file cap shrinks with the remaining total. For example, a 10 MB file limit with 50
    // MB in all and 45 MB kept gives 5 MB.
    auto* fetch = new TPageFetch(page_, std::min(maxFileBytes_, left), this);
    running_.append(fetch);
    connect(fetch, &TPageFetch::Progress, this, [this] {
        // Summed over every running fetch each time, so inFlight_ is the current total of the
        // partial downloads.
        qint64 coming = 0;
        for (const TPageFetch* running : running_)
            coming += running->Size();
        inFlight_ = coming;
        if (bytes_ + inFlight_ > maxBytes_) {
            // Shifting by 20 gives whole megabytes, rounded down.
            failure_ = QStringLiteral("游戏的文件超过了 %1 MB 的上限").arg(maxBytes_ >> 20);
            overLimit_ = true;
            End(Failed);
            return;
        }
        emit Progress(done_, files_, bytes_ + inFlight_);
    });
    connect(fetch, &TPageFetch::Finished, this, [this, fetch, file] { Ended(fetch, file); });
    fetch->Start(file.address, target);
}

void TKeptFilesFetch::Ended(TPageFetch* fetch, const TKeptFile& file)
{
    // The fetch is removed from running_ before anything else. deleteLater is used because this
    // runs from the fetch's own signal.
    running_.removeAll(fetch);
    fetch->deleteLater();
    // Fetches that end after End has been called are ignored.
    if (result_ != Running)
        return;
    ++done_;
    switch (fetch->result()) {
    case TPageFetch::Succeeded: {
        TKeptFile kept = file;
        // Only the address is replaced by the final one; requested keeps what was asked for.
        if (fetch->FinalUrl().isValid() && !fetch->FinalUrl().isEmpty())
            kept.address = fetch->FinalUrl();
        kept.type = fetch->ContentType();
        kept.size = fetch->Size();
        kept.sha256 = fetch->Sha256();
        kept_.append(kept);
        bytes_ += kept.size;
        break;
    }
    case TPageFetch::Refused:
        // The page could not read it either; no folder made for it stays.
        QDir(folder_).rmpath(QFileInfo(file.path).path());
        break;
    default:
        if (fetch->ErrorText() == QLatin1String("too-big")) {
            overLimit_ = true;
            failure_ = QStringLiteral("%1（文件超过了大小上限）").arg(file.address.toString());
        } else {
            failure_ = QStringLiteral("%1（%2）").arg(file.address.toString(), fetch->ErrorText());
        }
        End(Failed);
        return;
    }
    // Reports progress, then Next takes the freed slot.
    emit Progress(done_, files_, bytes_);
    Next();
}

void TKeptFilesFetch::End(Result result)
{
    // The first result wins; later calls do nothing.
    if (result_ != Running)
        return;
    result_ = result;
    waiting_.clear();
    // What is still coming is not kept.
    for (TPageFetch* fetch : std::exchange(running_, {})) {
        fetch->disconnect(this);
        fetch->Cancel();
        fetch->deleteLater();
    }
    emit Finished(result_);
}
