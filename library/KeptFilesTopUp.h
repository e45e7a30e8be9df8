#pragma once
// Keeps adding to a downloaded game's kept files while the game still plays
// online in the tab it was downloaded from: each file its movie loads after
// the download is fetched into the game's folder and the manifest written
// again. It ends when the tab goes, leaves that page, the game is deleted,
// or the game reaches its limits of files or bytes.
#include "GameLimits.h"
#include "KeptFiles.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

class QWebEnginePage;
class TKeptFilesFetch;

class TKeptFilesTopUp : public QObject {
    Q_OBJECT
public:
    TKeptFilesTopUp(QWebEnginePage* page, QString gamesFolder, QString gameFile, QUrl movie, QList<TKeptFile> kept,
                    const TGameLimits& limits, QObject* parent = nullptr);

signals:
    // What the top-up is doing, for the status bar; empty once it rests.
    void Status(const QString& text);

private:
    void Look();
    void Fetched();
    bool GameStillThere() const;
    void Stop(const QString& why);

    QPointer<QWebEnginePage> page_;
    QUrl pageAddress_;
    QString gamesFolder_;
    QString gameFile_;
    QString folder_;
    QUrl movie_;
    QList<TKeptFile> kept_;
    TGameLimits limits_;
    QSet<QString> tried_; // paths kept or tried
    qint64 bytes_ = 0;
    TKeptFilesFetch* fetch_ = nullptr;
    QTimer look_;
};
