#pragma once
// "键位设置": a game's keys mapped to others, with the two usual presets,
// and its player settings: quality, scale and sound.
#include "GameSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QTableWidget;

class TGameSettingsDialog : public QDialog {
    Q_OBJECT
public:
    TGameSettingsDialog(const QString& gameName, const game_settings::Game& current, QWidget* parent = nullptr);

    // What the dialog shows now.
    game_settings::Game Result() const;

    // Adds a row mapping `from` to `to` ("" switches it off), or changes
    // the row of `from`.
    void Map(const QString& from, const QString& to);
    // The row of `from` goes.
    void Unmap(const QString& from);

private:
    int RowOf(const QString& from) const;
    QTableWidget* keys_;
    QComboBox* quality_;
    QComboBox* scale_;
    QCheckBox* muted_;
};
