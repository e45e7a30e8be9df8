// The left view's search field, through the real program: what stays shown
// of the two lists as the user types.
#include "RunningMainWindow.h"
#include "library/GameLibrary.h"

#include <QJsonArray>
#include <QJsonDocument>

using testing_support::WaitFor;
using testing_support::Xdotool;

namespace {

QByteArray ListOf(const QStringList& names, bool local)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list>";
    for (const QString& name : names)
        xml += "<item><txt>" + name.toUtf8() + "</txt><url>"
               + (local ? QByteArray("g.swf") : QByteArray("http://127.0.0.1:9/") + QUrl::toPercentEncoding(name)) + "</url></item>";
    return xml + "</list>\n";
}

class LibrarySearch : public testing_support::RunningMainWindow {
protected:
    void SetUp() override
    {
        folder_.Write("Data/gamefavorites.xml", ListOf({"贪吃蛇", "植物大战僵尸", "Super Mario 3"}, false));
        folder_.Write("Data/gamelocal.xml", ListOf({"俄罗斯方块", "打砖块", "合成2048"}, true));
        Start();
        ASSERT_TRUE(WaitFor([&] { return Shown().size() == 6; })) << Shown().join('|').toStdString();
    }

    // The names the two lists show, in the page's order.
    QStringList Shown()
    {
        return RunIn(form_->wb_left, "Array.from(document.querySelectorAll('#gamefavorites > *, #gamelocal > *'))"
                                     ".filter(function (e) { return e.offsetParent !== null; })"
                                     ".map(function (e) { return e.textContent; })")
            .toStringList();
    }
    QStringList NotesShown()
    {
        return RunIn(form_->wb_left, "Array.from(document.querySelectorAll('.nomatch'))"
                                     ".filter(function (e) { return e.offsetParent !== null; })"
                                     ".map(function (e) { return e.dataset.list; })")
            .toStringList();
    }
    void Search(const QString& text)
    {
        const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
        RunIn(form_->wb_left, QStringLiteral("(function (f) { f.value = %1[0]; f.dispatchEvent(new Event('input')); })"
                                             "(document.getElementById('search'))")
                                  .arg(quoted));
    }
    bool WaitForShown(const QStringList& expected, const QString& what)
    {
        QStringList last;
        const bool ok = WaitFor([&] { return (last = Shown()) == expected; }, 5000);
        EXPECT_EQ(last.join('|').toStdString(), expected.join('|').toStdString()) << what.toStdString();
        return ok;
    }
    // A real click on the search field, then real keys.
    void TypeIntoField(const QString& text)
    {
        ClickLeftView(QStringLiteral("#search"));
        ASSERT_TRUE(WaitFor([&] { return RunIn(form_->wb_left, "document.activeElement.id").toString() == "search"; }));
        Xdotool({"type", "--delay", "40", text});
    }
};

// Typed as a player types: the initials leave 贪吃蛇 alone. Then a table:
// characters, full pinyin, Latin letters in any case, digits, full-width
// letters, several words that all have to match, and nothing at all.
TEST_F(LibrarySearch, TypingLeavesTheGamesWhoseNameOrPinyinHasEveryWord)
{
    TypeIntoField(QStringLiteral("tcs"));
    WaitForShown({"贪吃蛇"}, "typed tcs");
    EXPECT_EQ(NotesShown(), QStringList{"gamelocal"}) << "the local list says it found nothing";

    struct Case {
        QString search;
        QStringList shown;
    };
    const QList<Case> cases{
        {"tanchishe", {"贪吃蛇"}},
        {"TanChi", {"贪吃蛇"}},
        {"蛇", {"贪吃蛇"}},
        {"MARIO", {"Super Mario 3"}},
        {"mario 3", {"Super Mario 3"}},
        {"3 super", {"Super Mario 3"}},
        {"mario 4", {}},
        {"zw js", {"植物大战僵尸"}},
        {"dazhan", {"植物大战僵尸"}},
        {"elsfk", {"俄罗斯方块"}},
        {"kuai", {"俄罗斯方块", "打砖块"}},
        {"2048", {"合成2048"}},
        {"hc20", {"合成2048"}},
        {"ｔｃｓ", {"贪吃蛇"}},
        {"  ", {"贪吃蛇", "植物大战僵尸", "Super Mario 3", "俄罗斯方块", "打砖块", "合成2048"}},
        {"xyz", {}},
    };
    for (const Case& c : cases) {
        Search(c.search);
        WaitForShown(c.shown, c.search);
    }
    EXPECT_EQ(NotesShown(), (QStringList{"gamefavorites", "gamelocal"}));

    Search(QString());
    WaitForShown({"贪吃蛇", "植物大战僵尸", "Super Mario 3", "俄罗斯方块", "打砖块", "合成2048"}, "nothing");
    EXPECT_TRUE(NotesShown().isEmpty());
}

// A list drawn again while a search is on (a game added) shows only what
// the search finds; Esc in the field shows everything again.
TEST_F(LibrarySearch, AListDrawnAgainKeepsTheSearchAndEscClearsIt)
{
    TypeIntoField(QStringLiteral("kuai"));
    WaitForShown({"俄罗斯方块", "打砖块"}, "typed kuai");
    folder_.Write("Data/gamelocal.xml", ListOf({"俄罗斯方块", "打砖块", "合成2048", "快艇", "赛车"}, true));
    form_->Library->RefreshLeftView(platform::ListKind::Local);
    WaitForShown({"俄罗斯方块", "打砖块", "快艇"}, "drawn again");

    Xdotool({"key", "Escape"});
    WaitForShown({"贪吃蛇", "植物大战僵尸", "Super Mario 3", "俄罗斯方块", "打砖块", "合成2048", "快艇", "赛车"}, "Esc");
}

} // namespace
