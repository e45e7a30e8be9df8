#pragma once
// Fetches a game's kept files into its folder through the game's own page,
// a few at a time, each no bigger than the limits allow. A file the page
// may not read, or that its server refuses, is left out; any other failure
// ends the whole fetch and says which file it was.
#include "KeptFiles.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWebEnginePage;
class TPageFetch;

class TKeptFilesFetch : public QObject {
    Q_OBJECT
public:
    enum Result { Running, Succeeded, Failed, Cancelled };
    static constexpr int AtOnce = 4;

    // maxFileBytes for each file, maxBytes for all of them together.
    TKeptFilesFetch(QWebEnginePage* page, QString folder, qint64 maxFileBytes, qint64 maxBytes,
                    QObject* parent = nullptr);

    void Start(const QList<TKeptFile>& files);
    void Cancel();

    Result result() const { return result_; }
    // The files kept, with what their fetch told of them.
    const QList<TKeptFile>& Kept() const { return kept_; }
    qint64 Bytes() const { return bytes_; }
    // The file that failed and why, for the user.
    QString Failure() const { return failure_; }
    // Whether the failure was a limit.
    bool OverLimit() const { return overLimit_; }

signals:
    // done of files ended so far, bytes received in all.
    void Progress(int done, int files, qint64 bytes);
    void Finished(TKeptFilesFetch::Result result);

private:
    void Next();
    void Ended(TPageFetch* fetch, const TKeptFile& file);
    void End(Result result);

    QPointer<QWebEnginePage> page_;
    QString folder_;
    qint64 maxFileBytes_;
    qint64 maxBytes_;
    QList<TKeptFile> waiting_;
    QList<TKeptFile> kept_;
    QList<TPageFetch*> running_;
    int files_ = 0;
    int done_ = 0;
    qint64 bytes_ = 0;       // of the files kept
    qint64 inFlight_ = 0;    // of the files still coming, as reported
    QString failure_;
    bool overLimit_ = false;
    Result result_ = Running;
};
