#pragma once
// Fetches one address into a file as the page's own scripts could read it:
// from the page's document, in the program's own script world (which the
// page's scripts cannot reach), with the page's cookies for its own origin
// only, and from another origin only what that origin lets the page read.
// Nothing the page could not read itself is ever written. The data is
// written to "<target>.part", renamed to the target once complete; a failed
// or cancelled fetch leaves nothing behind.
#include <QCryptographicHash>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QWebEnginePage;

class TPageFetch : public QObject {
    Q_OBJECT
public:
    enum Result { Running, Succeeded, Refused, Failed, Cancelled };

    TPageFetch(QWebEnginePage* page, qint64 maxBytes, QObject* parent = nullptr);
    ~TPageFetch() override;

    // Starts the fetch; the target's folder must exist, the target not.
    void Start(const QUrl& source, const QString& target);
    void Cancel();

    Result result() const { return result_; }
    // Why it failed, for people to read.
    QString ErrorText() const { return error_; }
    // The address the data came from, after redirects, and its type.
    QUrl FinalUrl() const { return finalUrl_; }
    QString ContentType() const { return type_; }
    qint64 Size() const { return received_; }
    // The SHA-256 of the data, in hexadecimal.
    QString Sha256() const { return sha256_; }

    // A fetch that gets no data for this long fails.
    int StallMs = 30000;

signals:
    void Progress(qint64 received);
    // Refused: the page may not read the address (another origin that does
    // not allow it, or no answer at all), or the server said no (not 2xx).
    void Finished(TPageFetch::Result result);

private:
    void Take();
    void Taken(const QVariant& answer);
    void End(Result result, const QString& error = {});

    QPointer<QWebEnginePage> page_;
    qint64 maxBytes_;
    QString id_;
    QString target_;
    QFile part_;
    bool ownsPart_ = false;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    QTimer poll_;
    QTimer stall_;
    bool asking_ = false;
    qint64 received_ = 0;
    QUrl finalUrl_;
    QString type_;
    QString sha256_;
    Result result_ = Running;
    QString error_;
};
