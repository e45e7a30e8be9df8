#pragma once
// Gives each tab's page the settings of the game it plays, before its
// document starts and again whenever they change; and lets the player
// change a game's settings in a dialog.
#include "GameSettings.h"

#include <QObject>

class QWidget;
class TWebPageControlEx;
class TWebPageEx;

class TPlayerSettings : public QObject {
    Q_OBJECT
public:
    // Keeps the settings in `file`; dialogs show over dialogParent.
    TPlayerSettings(TWebPageControlEx* pager, const QString& file, QWidget* dialogParent, QObject* parent = nullptr);

    // The settings dialog for the active tab's game, or for a local game.
    void EditActive();
    void EditLocal(const QString& fileName, const QString& name);
    // Keeps a game's settings and hands them to its open tabs; false, with
    // nothing changed, when they cannot be written.
    bool Change(const QString& game, const game_settings::Game& settings);
    // A local game is gone: so are its settings.
    void ForgetLocal(const QString& fileName);

    const TGameSettings& Stored() const { return settings_; }

private:
    void Edit(const QString& game, const QString& name);
    // The page's script for its next documents.
    void Install(TWebPageEx* page, const QUrl& address);
    // The page's present document and its frames.
    void Hand(TWebPageEx* page, const game_settings::Game& settings);

    TWebPageControlEx* pager_;
    QWidget* dialogParent_;
    TGameSettings settings_;
};
