/*
 * A one-second timer calls Look, which reads the addresses the page has fetched through
 * TPageRequests and starts one TKeptFilesFetch for paths not yet tried. Fetched merges what came
 * into kept_ and rewrites manifest.json. bytes_ starts with the game file plus the kept sizes, so
 * the remaining byte budget only shrinks. Stop emits a final status and deletes the object.
 */
#include "KeptFilesTopUp.h"

#include "KeptFilesFetch.h"
#include "browser/PageRequests.h"
#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QWebEnginePage>

TKeptFilesTopUp::TKeptFilesTopUp(QWebEnginePage* page, QString gamesFolder, QString gameFile, QUrl movie,
                                 QList<TKeptFile> kept, const TGameLimits& limits, QObject* parent)
    : QObject(parent), page_(page), pageAddress_(page->url()), gamesFolder_(std::move(gamesFolder)),
      gameFile_(std::move(gameFile)), folder_(KeptFolderOf(gamesFolder_, gameFile_).value_or(QString())),
      movie_(std::move(movie)), kept_(std::move(kept)), limits_(limits)
{
    // The movie file itself counts toward the game's byte budget.
    bytes_ = QFileInfo(QDir(gamesFolder_).filePath(gameFile_)).size();
    for (const TKeptFile& file : kept_) {
        bytes_ += file.size;
        tried_.insert(file.path);
    }
    connect(&look_, &QTimer::timeout, this, &TKeptFilesTopUp::Look);
    look_.start(1000);
}

bool TKeptFilesTopUp::GameStillThere() const
{
    return QFileInfo::exists(QDir(gamesFolder_).filePath(gameFile_));
}

void TKeptFilesTopUp::Stop(const QString& why)
{
    look_.stop();
    emit Status(why);
    deleteLater();
}

void TKeptFilesTopUp::Look()
{
    // Ends silently when the page is gone or has navigated away, the name gives no folder, or the
    // game file is gone.
    if (!page_ || page_->url() != pageAddress_ || folder_.isEmpty() || !GameStillThere()) {
        Stop(QString());
        return;
    }
    // Only one fetch runs at a time; Look waits until Fetched clears fetch_.
    if (fetch_)
        return;
    // What the page fetched is noted by the program, never asked of the page.
    QList<TKeptFile> added;
    for (const TKeptFile& file : FilesToKeep(TPageRequests::Of(page_)->Fetched(), movie_))
        if (!tried_.contains(file.path))
            added.append(file);
    if (added.isEmpty())
        return;
    // The movie is one of the game's files.
    if (1 + kept_.size() + added.size() > limits_.files) {
        Stop(QStringLiteral("游戏的文件超过了 %1 个的上限，之后载入的文件不再保存。").arg(limits_.files));
        return;
    }
    // Each file is tried once: one the page may not read stays so.
    for (const TKeptFile& file : added)
        tried_.insert(file.path);
    emit Status(QStringLiteral("正在保存游戏新载入的 %1 个文件…").arg(added.size()));
    // Gets only what is left of the game's byte budget.
    fetch_ = new TKeptFilesFetch(page_, folder_, limits_.fileBytes, limits_.gameBytes - bytes_, this);
    connect(fetch_, &TKeptFilesFetch::Finished, this, &TKeptFilesTopUp::Fetched);
    fetch_->Start(added);
}

void TKeptFilesTopUp::Fetched()
{
    // Clearing fetch_ lets the next Look start another fetch.
    TKeptFilesFetch* fetch = std::exchange(fetch_, nullptr);
    fetch->deleteLater();
    if (!GameStillThere()) {
        // Deleted while the files came: nothing of them stays.
        if (!QFileInfo(folder_).isSymLink())
            QDir(folder_).removeRecursively();
        Stop(QString());
        return;
    }
    if (!fetch->Kept().isEmpty()) {
        const QList<TKeptFile> before = kept_;
        kept_ += fetch->Kept();
        // bytes_ grows only when the manifest was written.
        if (platform::ReplaceFileContent(QDir(folder_).filePath(QStringLiteral("manifest.json")),
                                         KeptManifest(pageAddress_, movie_, kept_, QDateTime::currentDateTime()))) {
            bytes_ += fetch->Bytes();
        } else {
            // On a failed write, the new files are deleted and kept_ restored, so the folder
            // matches the manifest. Their paths stay in tried_.
            for (const TKeptFile& file : fetch->Kept())
                QFile::remove(QDir(folder_).filePath(file.path));
            kept_ = before;
        }
    }
    // Other failures just return to rest, and the next Look goes on.
    if (fetch->OverLimit()) {
        Stop(QStringLiteral("游戏的文件超过了大小上限，之后载入的文件不再保存。"));
        return;
    }
    emit Status(QString());
}
