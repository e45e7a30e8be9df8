#pragma once
// Downloaded games play in their tabs from the program's own scheme, each
// game under an origin of its own. A game reaches its player page, its own
// file and the folder of the same stem beside it; the player comes from
// "orvanzev://ruffle/". Nothing else on disk, and no other game, is
// reachable, and no web page may ask for a game's files.
#include <QString>
#include <QUrl>

class QWebEngineProfile;
class QWebEngineUrlRequestJob;

namespace local_games {

// The player page playing fileName, a game of gamesFolder (Data/Flash):
// orvanzev://game-<id>/swf.htm?<fileName>#<name>. The page takes the file
// name from its query and shows name as its title. From now on the game's
// origin answers.
QUrl PlayerPage(const QString& gamesFolder, const QString& fileName, const QString& name);

// A page of the game's origin that holds nothing, for the program to reach
// what the game stored in its origin's storage:
// orvanzev://game-<id>/saves.htm.
QUrl SavesPage(const QString& gamesFolder, const QString& fileName);

// A script, a function of a Storage, that undoes a replacement of a game's
// saved data that never finished; a page of the game's origin runs it
// before it reads or changes the saved data.
QString SavesRecoveryScript();

// The file that path (percent-encoded, as requested) reads under the origin
// of the game fileName, or an empty string: "/swf.htm" is the player page,
// "/<fileName>" the game's file, any other path a file inside the game's
// own folder, gamesFolder/<fileName without its extension> (none when that
// is empty, "." or ".."). Dot segments,
// backslashes, NULs and links that lead out of that folder are refused.
QString FileFor(const QString& gamesFolder, const QString& fileName, const QString& path);

// The game fileName of gamesFolder was deleted: its origin answers nothing
// until a page of it is asked for again.
void Forget(const QString& gamesFolder, const QString& fileName);

// Answers a request addressed to a game's origin and gives true; any other
// host gives false and leaves the job alone.
bool Serve(QWebEngineUrlRequestJob* job);

// Keeps the games' pages of profile off the network: nothing that a game's
// page, or a window or frame it opened, asks for leaves the program's own
// scheme (no image, beacon, fetch, socket, navigation or form).
void KeepOffline(QWebEngineProfile* profile);

} // namespace local_games
