/*
 * Maps a clicked toolbar element's id to its command, and turns the active tab's state and the
 * left bar's visibility into the display values the toolbar page's state elements receive, in a
 * fixed order.
 */
#include "ToolbarDecisions.h"

#include <QHash>

TToolbarCommand ToolbarCommandFor(const QString& elementId)
{
    // Built once, on the first call; ids match exactly and case-sensitively, so "back" yields
    // None.
    static const QHash<QString, TToolbarCommand> kCommands = {
        {QStringLiteral("ShowLeftView"), TToolbarCommand::ToggleLeftView},
        {QStringLiteral("Back"), TToolbarCommand::Back},
        {QStringLiteral("Forward"), TToolbarCommand::Forward},
        {QStringLiteral("Stop"), TToolbarCommand::Stop},
        {QStringLiteral("Refresh"), TToolbarCommand::Refresh},
        {QStringLiteral("HomePage"), TToolbarCommand::HomePage},
        {QStringLiteral("Collect"), TToolbarCommand::Collect},
        {QStringLiteral("Down_active_click"), TToolbarCommand::Download},
        {QStringLiteral("BossKey"), TToolbarCommand::BossKey},
        {QStringLiteral("Game_active_click"), TToolbarCommand::GameView},
        {QStringLiteral("Keys_active_click"), TToolbarCommand::GameSettings},
        {QStringLiteral("Shot_active_click"), TToolbarCommand::Screenshot},
    };
    return kCommands.value(elementId, TToolbarCommand::None);
}

namespace {

// Writes the two elements as opposites: a true condition shows active ("") and hides inactive
// ("none"), and false does the reverse.
void AddPair(QList<QPair<QString, QString>>& displays, const char* active, const char* inactive, bool condition)
{
    displays.append({QLatin1String(active), condition ? QString() : QStringLiteral("none")});
    displays.append({QLatin1String(inactive), condition ? QStringLiteral("none") : QString()});
}

} // namespace

QList<QPair<QString, QString>> ToolbarDisplays(const std::optional<TToolbarTabState>& tab, bool leftViewShown)
{
    QList<QPair<QString, QString>> displays;
    // With no tab these four pairs are left out, so the page keeps their earlier displays: the
    // list then holds 5 entries instead of 13.
    if (tab) {
        AddPair(displays, "Back_active", "Back_inactive", tab->CanGoBack);
        AddPair(displays, "Forward_active", "Forward_inactive", tab->CanGoForward);
        AddPair(displays, "Stop_active", "Stop_inactive", tab->Busy);
        AddPair(displays, "Down_active", "Down_inactive", tab->DownloadReady);
    }
    AddPair(displays, "Retract_leftBar", "Open_leftBar", leftViewShown);
    // These three buttons have no inactive partner and are hidden whenever there is no tab.
    for (const char* game : {"Game_active", "Keys_active", "Shot_active"})
        displays.append({QLatin1String(game), tab && tab->PlaysMovie ? QString() : QStringLiteral("none")});
    return displays;
}
