/*
 * Serves downloaded Flash games from the program's own scheme (flash::kScheme). Each game gets the
 * host "game-" plus 32 hex digits of a SHA-256 of its folder's absolute path and file name.
 * GamePage records that host in a process-wide table. Serve looks the host up, accepts only GET
 * requests from the program or from that same origin, and answers with a blank saves page or with
 * the file that FileFor resolves. OfflineGuard, installed on a profile by KeepOffline, blocks
 * every request outside the scheme that a game origin starts or frames.
 */
#include "LocalGamePages.h"

#include "FlashPlayer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>

namespace local_games {
namespace {

// Served from the root of the games folder. kSavesPage keeps its leading slash because Serve
// compares it with the whole request path.
const QString kPlayerPage = QStringLiteral("swf.htm");
const QString kSavesPage = QStringLiteral("/saves.htm");

struct Game {
    // The games folder as an absolute path.
    QString folder;
    QString file;
};

// The games played so far, by the host of their origin.
QHash<QString, Game>& Games()
{
    // Filled by GamePage and emptied one entry at a time by Forget; it lasts for the whole
    // process.
    static QHash<QString, Game> games;
    return games;
}

// A file name that stays inside its folder.
bool IsPlainName(const QString& name)
{
    // An empty name, ".", "..", a separator or a NUL is refused: "a.swf" passes, "../a.swf" does
    // not.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// The same game of the same program folder keeps its origin, and with it
// what it stored in the page's storage, from one run to the next.
QString HostOf(const QString& gamesFolder, const QString& fileName)
{
    // The absolute path makes "Data/Flash" and its absolute spelling give the same host. The 64
    // hex digits of the hash are cut to 32.
    const QByteArray key = (QDir(gamesFolder).absolutePath() + QLatin1Char('/') + fileName).toUtf8();
    return QStringLiteral("game-")
           + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
}

bool IsGameOrigin(const QUrl& url, const QString& host)
{
    // An exact host match, so one game's page is never taken for another game's origin.
    return url.scheme() == QLatin1String(flash::kScheme) && url.host() == host;
}

// A page of the game's origin; from now on the origin answers.
QUrl GamePage(const QString& gamesFolder, const QString& fileName, const QString& path)
{
    const QString host = HostOf(gamesFolder, fileName);
    // insert replaces any earlier entry, so opening the same game again only refreshes it.
    Games().insert(host, Game{QDir(gamesFolder).absolutePath(), fileName});
    QUrl page;
    page.setScheme(QString::fromLatin1(flash::kScheme));
    page.setHost(host);
    page.setPath(path);
    return page;
}

bool IsAnyGameOrigin(const QUrl& url)
{
    // A prefix test: any game host matches, whether or not it is in the table.
    return url.scheme() == QLatin1String(flash::kScheme) && url.host().startsWith(QLatin1String("game-"));
}

class OfflineGuard : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        // Requests on the program's own scheme always pass. Any other request is blocked when a
        // game page started it or when it belongs to a game page's frame or window, through
        // firstPartyUrl.
        if (info.requestUrl().scheme() != QLatin1String(flash::kScheme)
            && (IsAnyGameOrigin(info.initiator()) || IsAnyGameOrigin(info.firstPartyUrl())))
            info.block(true);
    }
};

} // namespace

void KeepOffline(QWebEngineProfile* profile)
{
    // Only a direct child OfflineGuard counts, so calling this again does not install a second
    // interceptor. The guard is parented to the profile.
    if (!profile->findChild<OfflineGuard*>(QString(), Qt::FindDirectChildrenOnly))
        profile->setUrlRequestInterceptor(new OfflineGuard(profile));
}

QUrl SavesPage(const QString& gamesFolder, const QString& fileName)
{
    return GamePage(gamesFolder, fileName, kSavesPage);
}

QString SavesRecoveryScript()
{
    QFile file(QStringLiteral(":/scripts/saves_recovery.js"));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

QUrl PlayerPage(const QString& gamesFolder, const QString& fileName, const QString& name)
{
    QUrl page = GamePage(gamesFolder, fileName, QLatin1Char('/') + kPlayerPage);
    // The file name goes into the query and the title into the fragment, both percent-encoded and
    // set in StrictMode so they are taken as they are: "my game.swf" becomes "my%20game.swf".
    page.setQuery(QString::fromLatin1(QUrl::toPercentEncoding(fileName)), QUrl::StrictMode);
    page.setFragment(QString::fromLatin1(QUrl::toPercentEncoding(name)), QUrl::StrictMode);
    return page;
}

QString FileFor(const QString& gamesFolder, const QString& fileName, const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return {};
    // Decoding comes before splitting and checking, so "/a%2Fb" gives the segments "a" and "b",
    // and "%2E%2E" is refused as "..".
    const QStringList segments = QUrl::fromPercentEncoding(path.mid(1).toUtf8()).split(QLatin1Char('/'));
    for (const QString& segment : segments)
        if (!IsPlainName(segment))
            return {};
    const QDir games(gamesFolder);
    // Only exactly "/swf.htm" reaches the player page, and fileName is not needed for it.
    if (segments == QStringList{kPlayerPage})
        return games.filePath(kPlayerPage);
    if (!IsPlainName(fileName))
        return {};
    if (segments == QStringList{fileName})
        return games.filePath(fileName);
    // ".swf" or "...swf" would make the games folder, or the one above it,
    // the game's own.
    const QString stem = QFileInfo(fileName).completeBaseName();
    if (!IsPlainName(stem))
        return {};
    const QFileInfo own(games.filePath(stem));
    const QFileInfo file(own.filePath() + QLatin1Char('/') + segments.join(QLatin1Char('/')));
    // canonicalFilePath resolves links and is empty for a missing path. The trailing "/" makes a
    // file under "/g/x2" fail the test for the folder "/g/x".
    const QString ownFolder = own.canonicalFilePath();
    if (ownFolder.isEmpty() || !file.isFile() || !file.canonicalFilePath().startsWith(ownFolder + QLatin1Char('/')))
        return {};
    // The path is returned as it was built, not in its resolved form.
    return file.filePath();
}

void Forget(const QString& gamesFolder, const QString& fileName) { Games().remove(HostOf(gamesFolder, fileName)); }

bool Serve(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    const auto game = Games().constFind(url.host());
    // Hosts outside the table, such as the player's own, are left to the caller.
    if (game == Games().constEnd())
        return false;
    // The program opens the player page; after that only the game's own
    // page asks for anything.
    const QUrl initiator = job->initiator();
    // An empty initiator means the program itself opened the page. Any other initiator must be
    // this same game's origin.
    if (job->requestMethod() != "GET" || (!initiator.isEmpty() && !IsGameOrigin(initiator, url.host()))) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return true;
    }
    // The saves page never touches the disk: an empty HTML document with an empty title.
    if (url.path(QUrl::FullyEncoded) == kSavesPage) {
        // Parented to the job so that it is freed with the job; the same holds for the file below.
        auto* blank = new QBuffer(job);
        blank->setData("<!DOCTYPE html><title></title>");
        job->reply("text/html", blank);
        return true;
    }
    const QString path = FileFor(game->folder, game->file, url.path(QUrl::FullyEncoded));
    auto* file = new QFile(path, job);
    if (path.isEmpty() || !file->open(QIODevice::ReadOnly)) {
        delete file;
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return true;
    }
    // The type is judged from the extension alone, never from the file's content.
    job->reply(QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toUtf8(), file);
    return true;
}

} // namespace local_games
