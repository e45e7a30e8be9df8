/*
 * Downloads a game for offline play in stages tracked by step_: Asking reads the page's saved data
 * through a script, Movie fetches the movie to Target, Files fetches the kept files into the kept
 * folder, and WriteManifest records them there. Each stage starts the next from its completion
 * handler, and every outcome goes through End, which removes what was written unless the result is
 * success and emits Finished once. Progress values are scaled at 1000 per file, the movie being
 * file 1.
 */
#include "GameDownload.h"
#include "KeptFilesFetch.h"
#include "browser/PageDownload.h"
#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <algorithm>

namespace {

// The player keeps a movie's shared objects in the page's local storage,
// under "<host of the movie>/<path>/<name>"; this reads those of the
// movie's host, as much as the storage may hold.
QString SavesScript(const QUrl& movie)
{
    // The host goes into the script as a JSON string inside an array, taken out with [0], so any
    // character in it arrives escaped.
    const QString prefix =
        QString::fromUtf8(QJsonDocument(QJsonArray{movie.host() + QLatin1Char('/')}).toJson(QJsonDocument::Compact));
    // Size counts key plus value characters; the entry that takes the total past the limit is left
    // out and the loop stops there, and a storage error keeps what was gathered.
    return QStringLiteral("(function(prefix){var out={},size=0;try{for(var i=0;i<localStorage.length;i++){"
                          "var k=localStorage.key(i);if(!k||k.indexOf(prefix)!==0)continue;var v=localStorage.getItem(k)||'';"
                          "size+=k.length+v.length;if(size>%1)break;out[k]=v;}}catch(e){}return out;})(%2[0])")
        .arg(kMaxSavedCharacters)
        .arg(prefix);
}

} // namespace

TGameDownload::TGameDownload(QWebEnginePage* page, Game game, const TGameLimits& limits, QObject* parent)
    : QObject(parent), page_(page), game_(std::move(game)), limits_(limits),
      keptFolder_(KeptFolderOf(game_.gamesFolder, game_.fileName))
{
    // Started only while asking for saves; one timeout ends a page that never answers with
    // NoAnswer.
    answerTimer_.setSingleShot(true);
    connect(&answerTimer_, &QTimer::timeout, this, [this] { End(Result::NoAnswer); });
}

TGameDownload::~TGameDownload()
{
    // Before the movie's transfer nothing is written, and after End there is nothing left to
    // remove.
    if (step_ != Step::Movie && step_ != Step::Files)
        return;
    // The transfers go with this object; their files are removed here.
    step_ = Step::Ended;
    // step_ is already Ended, so any End reached while the transfers are deleted returns at once.
    delete movie_;
    delete keeping_;
    Discard();
}

QString TGameDownload::Target() const { return QDir(game_.gamesFolder).filePath(game_.fileName); }

QString TGameDownload::FilesText(int file, qint64 bytes) const
{
    // The 1 is the movie itself: two kept files give "of 3".
    return QStringLiteral("正在下载游戏：第 %1 / %2 个文件，共 %3 KB").arg(file).arg(1 + game_.files.size()).arg(bytes / 1024);
}

void TGameDownload::Start()
{
    // A download starts only once.
    if (step_ != Step::Idle)
        return;
    // step_ is still Idle, so End removes nothing.
    if (!page_) {
        End(Result::Cancelled);
        return;
    }
    // A tab closed while it is asked ends the download without a word.
    connect(page_, &QObject::destroyed, this, [this] {
        if (step_ == Step::Asking)
            End(Result::Cancelled);
    });
    AskSaves();
}

void TGameDownload::AskSaves()
{
    step_ = Step::Asking;
    // Saves sit under the movie's host, so a movie without one skips the script.
    if (game_.movie.host().isEmpty()) {
        FetchMovie();
        return;
    }
    // The answer handler checks step_, so an answer after a timeout or cancel is ignored, and the
    // QPointer drops it if this object is gone.
    answerTimer_.start(limits_.pageAnswerMs);
    page_->runJavaScript(SavesScript(game_.movie), QWebEngineScript::MainWorld,
                         [self = QPointer<TGameDownload>(this)](const QVariant& saves) {
                             if (!self || self->step_ != Step::Asking)
                                 return;
                             self->answerTimer_.stop();
                             self->saves_ = saves.toMap();
                             self->FetchMovie();
                         });
}

void TGameDownload::FetchMovie()
{
    step_ = Step::Movie;
    // Kept for the manifest, which records the page address.
    pageAddress_ = page_ ? page_->url() : QUrl();
    movie_ = new TPageDownload(page_, this);
    const int files = 1 + int(game_.files.size());
    // A file is named from its start, before the engine's first report of it.
    if (files > 1)
        emit Progress(FilesText(1, 0), 0, 1000 * files);
    connect(movie_, &TPageDownload::Progress, this, [this, files](qint64 now, qint64 total) {
        movieBytes_ = now;
        // The bar runs over the files, each file's share by its bytes.
        const int share = total > 0 ? int(1000 * std::min(now, total) / total) : 0;
        if (files > 1)
            emit Progress(FilesText(1, now), share, 1000 * files);
        else if (total > 0)
            emit Progress(QStringLiteral("正在下载游戏… %1 / %2 KB").arg(now / 1024).arg(total / 1024), share, 1000);
        else
            emit Progress(QStringLiteral("正在下载游戏… %1 KB").arg(now / 1024), share, 1000);
    });
    // Kept files are fetched only with a kept folder and a non-empty list; otherwise the manifest
    // step comes next.
    connect(movie_, &TPageDownload::Finished, this, [this](TPageDownload::Result result) {
        if (result == TPageDownload::Cancelled)
            End(Result::Cancelled);
        else if (result != TPageDownload::Succeeded)
            End(Result::Failed);
        else if (keptFolder_ && !game_.files.isEmpty())
            FetchFiles();
        else
            WriteManifest();
    });
    movie_->Start(game_.movie, Target());
}

void TGameDownload::FetchFiles()
{
    step_ = Step::Files;
    // Kept files get what the game limit leaves after the movie on disk: a 100 MB limit and a 30
    // MB movie leave 70 MB.
    keeping_ = new TKeptFilesFetch(page_, *keptFolder_, limits_.fileBytes, limits_.gameBytes - QFileInfo(Target()).size(),
                                   this);
    const int files = 1 + int(game_.files.size());
    connect(keeping_, &TKeptFilesFetch::Progress, this, [this, files](int done, int all, qint64 bytes) {
        // The bar moves by whole files: with done 0 of 2 the label names file 2 of 3 and the value
        // is 1000.
        emit Progress(FilesText(std::min(all, done + 1) + 1, movieBytes_ + bytes), 1000 * (1 + done), 1000 * files);
    });
    connect(keeping_, &TKeptFilesFetch::Finished, this, [this](TKeptFilesFetch::Result result) {
        // Read before branching so that a success writes the manifest with them.
        kept_ = keeping_->Kept();
        if (result == TKeptFilesFetch::Cancelled)
            End(Result::Cancelled);
        else if (result != TKeptFilesFetch::Succeeded)
            End(Result::Failed, keeping_->Failure());
        else
            WriteManifest();
    });
    keeping_->Start(game_.files);
}

// The offline copy plays under its web address when it has a manifest: so
// it finds its files, and its saves carry over.
void TGameDownload::WriteManifest()
{
    // Without a kept folder, or with nothing to record, no manifest is written and the download
    // still succeeds.
    if (!keptFolder_ || (kept_.isEmpty() && saves_.isEmpty())) {
        End(Result::Succeeded);
        return;
    }
    const QDir folder(*keptFolder_);
    // Each step runs only if the one before it worked; a failure ends as Failed, and End then
    // removes the movie and the kept folder.
    const bool written =
        folder.mkpath(QStringLiteral("."))
        && platform::ReplaceFileContent(folder.filePath(QStringLiteral("manifest.json")),
                                        KeptManifest(pageAddress_, game_.movie, kept_, QDateTime::currentDateTime()))
        && (saves_.isEmpty()
            || platform::ReplaceFileContent(folder.filePath(QStringLiteral("saves.json")),
                                            QJsonDocument(QJsonObject::fromVariantMap(saves_)).toJson()));
    End(written ? Result::Succeeded : Result::Failed);
}

void TGameDownload::Cancel()
{
    // A running transfer is cancelled through itself, so its Cancelled result reaches End; in Idle
    // or Asking End is called directly.
    if (step_ == Step::Movie && movie_)
        movie_->Cancel();
    else if (step_ == Step::Files && keeping_)
        keeping_->Cancel();
    else if (step_ != Step::Ended)
        End(Result::Cancelled);
}

void TGameDownload::Discard()
{
    QFile::remove(Target());
    // A link in place of the folder is left alone, so nothing it points to is emptied.
    if (keptFolder_ && QFileInfo(*keptFolder_).isDir() && !QFileInfo(*keptFolder_).isSymLink())
        QDir(*keptFolder_).removeRecursively();
}

void TGameDownload::End(Result result, const QString& failure)
{
    // Finished is emitted at most once.
    if (step_ == Step::Ended)
        return;
    // Nothing is written before the movie's transfer starts.
    const bool wrote = step_ == Step::Movie || step_ == Step::Files;
    step_ = Step::Ended;
    answerTimer_.stop();
    // Only a transfer that had started can have left files behind.
    if (result != Result::Succeeded && wrote)
        Discard();
    emit Finished(result, failure);
}
