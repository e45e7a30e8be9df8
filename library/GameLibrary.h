#pragma once
// The game library: collects the active page to the favourites, downloads
// its game to the local list, plays and deletes the left view's entries, and
// clears the games folder of what an interrupted download left. It owns the
// entry the user last picked in the left view.
#include "GameLimits.h"
#include "LeftViewEntry.h"
#include "platform/ProgramFiles.h"
#include "GameDownload.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <optional>

class QEvent;
class QWebEnginePage;
class QWidget;
class TEmbeddedWB;
class TGameList;
class TGameSaves;
class TWebPageControlEx;
class TWebPageEx;

class TGameLibrary : public QObject {
    Q_OBJECT
public:
    // Message boxes and the download's progress show over dialogParent.
    // What a game may take is limits.
    TGameLibrary(TEmbeddedWB* leftView, TWebPageControlEx* pager, QWidget* dialogParent, platform::TProgramFiles files,
                 const TGameLimits& limits, QObject* parent = nullptr);

    void Collect();
    void Download();
    // The picked entry: what the left view last reported, or a local game
    // named here.
    void Pick(platform::ListKind kind, const QString& name, const std::optional<LeftViewEntry>& entry = std::nullopt);
    void PlayPicked();
    void DeletePicked();
    // The picked local game's saved data, to a file and back from one; each
    // asks for the file with a dialog.
    void ExportPickedSaves();
    void ImportPickedSaves();
    // Asks for the picked local game's settings.
    void RequestPickedSettings();
    // The name the local list has for the game of this file; empty when
    // the list has none or cannot be read.
    QString LocalGameName(const QString& fileName) const;
    // Draws a list again in the left view from its file.
    void RefreshLeftView(platform::ListKind kind);
    // Adds SWF files to the local list, copying them while the window
    // answers, and tells the user what became of each; ChooseLocalGames asks
    // for them with a file dialog first.
    void AddLocalGames(const QStringList& files);
    void ChooseLocalGames();
    // Clears the games folder of an interrupted download's files, when no
    // other copy of the program uses the folder.
    void CleanGamesFolder();

    // The left view's right clicks and menu keys, Enter on a local entry,
    // and files dropped on it; true when the event goes no further.
    bool LeftViewInput(QObject* watched, QEvent* event);

signals:
    // What the library does in the background, for the status bar; empty
    // when it has nothing to say.
    void StatusText(const QString& text);
    // The entry menu for the picked entry, an entry of list kind, at this
    // screen point.
    void EntryMenuRequested(QPoint screen, platform::ListKind kind);
    // A local game's file, gone from the list and the games folder.
    void LocalGameDeleted(const QString& fileName);
    // A favourite's address, gone from its list.
    void FavoriteDeleted(const QString& address);
    // The settings of the local game of this file and name are asked for.
    void LocalGameSettingsRequested(const QString& fileName, const QString& name);

private:
    struct LocalGame {
        QString name;
        QString file; // in the games folder
    };
    std::optional<TGameList> OpenPickedList(platform::ListKind kind);
    std::optional<LocalGame> PickedLocalGame();
    // Asks the page what `script` points at and hands a list entry, with
    // the facts the page gave of it, to `then`.
    void AskEntry(const QString& script,
                  std::function<void(platform::ListKind, const LeftViewHit&, const QVariantMap&)> then);
    void PopEntryMenu(const QString& script, std::optional<QPoint> screen);
    bool LeftViewDrop(QEvent* event);
    void LeftViewRequest(const QVariantMap& request, QString& answer);
    // Lists a game whose download ended, tells how it went, and keeps
    // what its tab loads from now on.
    void Downloaded(TGameDownload* download, TGameDownload::Result result, const QString& failure,
                    QWebEnginePage* gamePage, const QString& name, const QString& fileName, const QUrl& source);
    void ShowMessage(const QString& text);
    void ExportSaves(const LocalGame& game, const QVariantMap& saves, const QString& target);
    // Reads saved data from source and, once the user agrees, makes it the
    // game's.
    void ImportSaves(const LocalGame& game, const QString& source);
    // The open tabs of the game of file hold its saved data in memory and
    // write it back as their pages go: they stop writing it before the
    // program changes it (and go on if the change failed).
    void HoldOpenTabsSaves(const QString& file, bool hold);

    TEmbeddedWB* leftView_;
    TWebPageControlEx* pager_;
    QWidget* dialogParent_;
    platform::TProgramFiles files_;
    const TGameLimits limits_;
    TGameSaves* saves_;
    bool downloading_ = false;
    // Tabs whose collect waits for the page's answer.
    QList<QPointer<TWebPageEx>> collecting_;
    std::optional<platform::ListKind> pickedKind_;
    QString pickedName_;
    // The entry as the left page drew it, when it gave its identity.
    std::optional<LeftViewEntry> pickedEntry_;
};
