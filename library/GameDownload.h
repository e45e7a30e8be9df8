#pragma once
// One game's download through the game's own page: it asks the page for
// what the movie saved, fetches the movie, then the files the movie loaded
// beside it, and writes the manifest that lets the copy play offline. Each
// step starts when the one before has answered, with the event loop free
// meanwhile; it ends once, with Finished. What a download that did not
// succeed wrote is gone by then.
#include "GameLimits.h"
#include "KeptFiles.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <optional>

class QWebEnginePage;
class TKeptFilesFetch;
class TPageDownload;

class TGameDownload : public QObject {
    Q_OBJECT
public:
    struct Game {
        QUrl movie;
        QList<TKeptFile> files; // besides the movie
        QString gamesFolder;
        QString fileName; // of the movie in the games folder
    };
    enum class Result {
        Succeeded,
        Failed,
        // The user gave up, or the game's tab was closed while it was asked.
        Cancelled,
        // The page did not say what the movie saved in time.
        NoAnswer,
    };

    TGameDownload(QWebEnginePage* page, Game game, const TGameLimits& limits, QObject* parent = nullptr);
    // Ends a running download as cancelled, without a signal.
    ~TGameDownload() override;

    void Start();
    void Cancel();

    // After a success: the files kept beside the movie, and what the movie
    // had saved on the page.
    const QList<TKeptFile>& Kept() const { return kept_; }
    // Removes all the download wrote, for a game that is not to be listed
    // after all.
    void Discard();

signals:
    // What to show: a line of text and a bar of value out of maximum (0 of
    // 0 while the size of the work is not known).
    void Progress(const QString& text, int value, int maximum);
    // failure names the file that failed and why, when it is known.
    void Finished(TGameDownload::Result result, const QString& failure);

private:
    enum class Step { Idle, Asking, Movie, Files, Ended };
    void AskSaves();
    void FetchMovie();
    void FetchFiles();
    void WriteManifest();
    void End(Result result, const QString& failure = {});
    QString Target() const;
    QString FilesText(int file, qint64 bytes) const;

    QPointer<QWebEnginePage> page_;
    const Game game_;
    const TGameLimits limits_;
    const std::optional<QString> keptFolder_;
    QUrl pageAddress_;
    Step step_ = Step::Idle;
    QTimer answerTimer_;
    QVariantMap saves_;
    TPageDownload* movie_ = nullptr;
    TKeptFilesFetch* keeping_ = nullptr;
    qint64 movieBytes_ = 0;
    QList<TKeptFile> kept_;
};
