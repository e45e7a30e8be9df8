#pragma once
// Adds SWF files the user already has to the local list: each is copied into
// the games folder under the downloaded games' naming rule and listed under
// its file name without extension, made a name as ListName makes it.
#include "GameLimits.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <vector>

// Whether bytes start like a Flash movie: "FWS", "CWS" or "ZWS".
bool HasSwfHeader(const QByteArray& bytes);

// What an import came to: one line for the user for each file, in order,
// and the number of games added.
struct TImportReport {
    QStringList lines;
    int added = 0;
};

// An import of files into gamesFolder and listFile, in three steps: Check
// and Finish on the thread that changes the lists, and Copy, which takes as
// long as the files are large, on any one thread between them. What it
// copied and did not list is removed when it goes.
class TLocalGameImport {
public:
    TLocalGameImport(const QStringList& files, QString listFile, QString gamesFolder, QDateTime now,
                     const TGameLimits& limits);
    ~TLocalGameImport();
    TLocalGameImport(const TLocalGameImport&) = delete;
    TLocalGameImport& operator=(const TLocalGameImport&) = delete;

    // Refuses each file whose name the list holds already, or another file
    // of this import before it. A list that cannot be read refuses all.
    void Check();
    // Hears, as file `file` of the `files` to copy is copied, how many of
    // its `size` bytes are; false stops the import.
    using Progress = std::function<bool(int file, int files, qint64 copied, qint64 size)>;
    // Copies each file not refused yet. A file that is no SWF, that is
    // larger than a game's file may be, or that cannot be copied is refused
    // with its reason. Once stopped, nothing it copied stays.
    void Copy(const Progress& goOn);
    // Lists what was copied, but for a name the list took meanwhile, and
    // saves the list once for all; when that fails, the copies are removed
    // again and nothing is added. A stopped import reports nothing.
    TImportReport Finish();

private:
    struct Game {
        QString source;
        QString name;
        QString line;     // what became of it, once decided
        QString fileName; // of its copy in the games folder, until listed
    };
    void RemoveCopies();

    QString listFile_;
    QString gamesFolder_;
    QDateTime now_;
    TGameLimits limits_;
    std::vector<Game> games_;
    // The one line of an import that failed as a whole.
    QString failed_;
    bool stopped_ = false;
};

// The three steps at once, on this thread.
TImportReport ImportLocalGames(const QStringList& files, const QString& listFile, const QString& gamesFolder,
                               const QDateTime& now, const TGameLimits& limits = {});
