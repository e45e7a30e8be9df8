// The toolbar's decisions: the command of a clicked element and the
// displays of the state elements.
#include "browser/ToolbarDecisions.h"

#include <gtest/gtest.h>

namespace {

// Ids must match exactly: a change of case, a trailing space or an added suffix all give None. The
// download, game, keys and shot buttons answer only to their _active_click ids, never to their
// bare _active ids.
TEST(ToolbarCommandFor, ExactIdsOnly)
{
    const struct {
        const char* id;
        TToolbarCommand command;
    } cases[] = {
        {"ShowLeftView", TToolbarCommand::ToggleLeftView},
        {"Back", TToolbarCommand::Back},
        {"Forward", TToolbarCommand::Forward},
        {"Stop", TToolbarCommand::Stop},
        {"Refresh", TToolbarCommand::Refresh},
        {"HomePage", TToolbarCommand::HomePage},
        {"Collect", TToolbarCommand::Collect},
        {"Down_active_click", TToolbarCommand::Download},
        {"BossKey", TToolbarCommand::BossKey},
        {"Game_active_click", TToolbarCommand::GameView},
        {"Game_active", TToolbarCommand::None},
        {"Keys_active_click", TToolbarCommand::GameSettings},
        {"Keys_active", TToolbarCommand::None},
        {"Shot_active_click", TToolbarCommand::Screenshot},
        // The look around the download button, not the button.
        {"Down_active", TToolbarCommand::None},
        {"back", TToolbarCommand::None},
        {"Back ", TToolbarCommand::None},
        {"Back_active", TToolbarCommand::None},
        {"", TToolbarCommand::None},
    };
    // The id is printed in quotes so that the trailing space of "Back " is visible in a failure.
    for (const auto& c : cases)
        EXPECT_EQ(ToolbarCommandFor(QString::fromLatin1(c.id)), c.command) << '"' << c.id << '"';
}

// Writes the displays as id=display joined by spaces, with an empty display written as shown. The
// expected strings below therefore check both which ids appear and their order.
QString Written(const QList<QPair<QString, QString>>& displays)
{
    QStringList text;
    for (const auto& [id, display] : displays)
        text << id + '=' + (display.isEmpty() ? QStringLiteral("shown") : display);
    return text.join(' ');
}

// By these cases, the first four tab fields drive the Back, Forward, Stop and Down pairs in that
// order, and the fifth shows the Game, Keys and Shot elements. leftShown picks between
// Retract_leftBar and Open_leftBar. With no tab, only the left-bar pair and the hidden game
// elements are written.
TEST(ToolbarDisplays, EachPairFollowsItsState)
{
    const struct {
        const char* what;
        std::optional<TToolbarTabState> tab;
        bool leftShown;
        const char* written;
    } cases[] = {
        {"a new tab", TToolbarTabState{}, true,
         "Back_active=none Back_inactive=shown Forward_active=none Forward_inactive=shown Stop_active=none "
         "Stop_inactive=shown Down_active=none Down_inactive=shown Retract_leftBar=shown Open_leftBar=none "
         "Game_active=none Keys_active=none Shot_active=none"},
        {"back, loading a game, left bar hidden", TToolbarTabState{true, false, true, true}, false,
         "Back_active=shown Back_inactive=none Forward_active=none Forward_inactive=shown Stop_active=shown "
         "Stop_inactive=none Down_active=shown Down_inactive=none Retract_leftBar=none Open_leftBar=shown "
         "Game_active=none Keys_active=none Shot_active=none"},
        {"a movie playing, nothing to download", TToolbarTabState{false, false, false, false, true}, true,
         "Back_active=none Back_inactive=shown Forward_active=none Forward_inactive=shown Stop_active=none "
         "Stop_inactive=shown Down_active=none Down_inactive=shown Retract_leftBar=shown Open_leftBar=none "
         "Game_active=shown Keys_active=shown Shot_active=shown"},
        {"forward only", TToolbarTabState{false, true, false, false}, true,
         "Back_active=none Back_inactive=shown Forward_active=shown Forward_inactive=none Stop_active=none "
         "Stop_inactive=shown Down_active=none Down_inactive=shown Retract_leftBar=shown Open_leftBar=none "
         "Game_active=none Keys_active=none Shot_active=none"},
        {"no tab: the left bar only, no game", std::nullopt, false, "Retract_leftBar=none Open_leftBar=shown Game_active=none Keys_active=none Shot_active=none"},
    };
    // Each case's what is streamed into its failure, which names the state that went wrong.
    for (const auto& c : cases)
        EXPECT_EQ(Written(ToolbarDisplays(c.tab, c.leftShown)).toStdString(), c.written) << c.what;
}

} // namespace
