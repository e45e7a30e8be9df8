// The real program with a user who, without end, collects pages, downloads
// games, deletes entries, adds local games, exports and imports saved data
// and opens and closes game tabs, in an order drawn from ORVANZEV_USER_SEED;
// the kill and the long-run tests drive it. Game pages come from the
// site at ORVANZEV_USER_SITE; files to add and saves go to and come from
// ORVANZEV_USER_FILES. Before and after each step it writes a line on
// standard output with both lists as read from their files, so that the
// test that kills it can tell what an interrupted step may have changed:
//   ready <lists>        the window is up and its games folder cleaned; it
//                        waits for a line on standard input before going on
//   begin <step> <lists> a step starts
//   end <step> <lists>   it ended
// <lists> is one line of JSON: {"favorites":[[name,address],...],"local":[...]},
// or the word "unreadable" when a list cannot be read.
// With ORVANZEV_USER_TASK set it does one thing only, on the first local
// game, and then waits:
//   import:<file>        imports the saves file, as the step "import", then
//                        tells what the program said:
//                          said <JSON list of messages, percent-encoded> <lists>
//   saves                reads the game's saves and tells what it found:
//                          saves {"read":<bool>,"keys":<n>,"old":<bool>} <lists>
//                        ("old": whether the key "old" is among them)
// With ORVANZEV_USER_HEAP set it also writes, after each step, the bytes its
// heap holds in use:
//   heap <bytes>
#include "DialogAnswerer.h"
#include "FileDialogAnswerer.h"
#include "TestSupport.h"
#include "app/F_MainForm.h"
#include "app/Program.h"
#include "browser/O_WebPageControlEx.h"
#include "browser/TEmbeddedWB.h"
#include "library/GameLibrary.h"
#include "library/GameSaves.h"
#include "library/TGameList.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>
#include <malloc.h>

using testing_support::DialogAnswerer;
using testing_support::FileDialogAnswerer;
using testing_support::WaitFor;

namespace {

QJsonArray ListEntries(const QString& file)
{
    QJsonArray entries;
    const TGameList list(file);
    for (int i = 0; i < list.Count(); ++i)
        entries.append(QJsonArray{list.Text(i, TGameList::Name), list.Text(i, TGameList::Address)});
    return entries;
}

// Steps one at a time, each from the window's own event loop as a user's
// clicks are: what a step lets go of (a closed tab) is deleted between
// steps, as it is after a click, and not only once the user stops.
class ScriptedUser : public QObject {
public:
    explicit ScriptedUser(TMainForm& form)
        : QObject(&form), form_(form), site_(qEnvironmentVariable("ORVANZEV_USER_SITE")),
          files_(qEnvironmentVariable("ORVANZEV_USER_FILES")), random_(qEnvironmentVariableIntValue("ORVANZEV_USER_SEED"))
    {
    }

    void Start()
    {
        TWebPageEx* home = form_.pager_web->Page(0);
        WaitFor([&] { return home && home->WebBrowser->ReadyState() == 4 && !home->Busy; });
        Say("ready");
        // The test looks at the folder before the first step.
        char go[8];
        if (!std::fgets(go, sizeof go, stdin))
            return;
        if (const QString task = qEnvironmentVariable("ORVANZEV_USER_TASK"); !task.isEmpty())
            QTimer::singleShot(0, this, [this, task] { Task(task); });
        else
            QTimer::singleShot(0, this, &ScriptedUser::NextStep);
    }

private:
    void NextStep()
    {
        // Asked to end, the program closes its window.
        if (!form_.isVisible())
            return;
        const int pick = random_.bounded(100);
        if (pick < 20)
            Step("collect", [&] { Collect(); });
        else if (pick < 40)
            Step("download", [&] { Download(); });
        else if (pick < 60)
            Step("delete", [&] { Delete(); });
        else if (pick < 72)
            Step("add", [&] { Add(step_); });
        else if (pick < 85)
            Step("saves", [&] { Saves(step_); });
        else
            Step("tab", [&] { PlayInATab(); });
        ++step_;
        QTimer::singleShot(0, this, &ScriptedUser::NextStep);
    }

    void Say(const QByteArray& what)
    {
        std::fputs((what + ' ' + Lists() + '\n').constData(), stdout);
        std::fflush(stdout);
    }
    QByteArray Lists() const
    {
        try {
            const QJsonObject lists{{"favorites", ListEntries(form_.Files.ListFile(platform::ListKind::Favorites))},
                                    {"local", ListEntries(form_.Files.ListFile(platform::ListKind::Local))}};
            return QJsonDocument(lists).toJson(QJsonDocument::Compact);
        } catch (const std::exception&) {
            return "unreadable";
        }
    }
    template <typename F> void Step(const char* name, F&& act)
    {
        Say(QByteArray("begin ") + name);
        act();
        Say(QByteArray("end ") + name);
        if (reportHeap_) {
            const struct mallinfo2 heap = mallinfo2();
            std::printf("heap %zu\n", heap.uordblks + heap.hblkhd);
            std::fflush(stdout);
        }
    }

    bool Show(const QString& path)
    {
        TWebPageEx* tab = form_.pager_web->Page(0);
        bool completed = false;
        auto connection = QObject::connect(tab->WebBrowser, &TEmbeddedWB::OnDocumentComplete, [&] { completed = true; });
        tab->WebBrowser->Navigate(site_ + path);
        const bool done = WaitFor([&] { return completed && !tab->Busy; }, 10000);
        QObject::disconnect(connection);
        return done;
    }
    // Runs a library command with its messages answered as a user would,
    // until it has told its outcome: some commands end after they return.
    template <typename F> QStringList Answered(F&& act)
    {
        DialogAnswerer answerer;
        act();
        WaitFor([&] { return !answerer.messages.isEmpty() && !answerer.messages.last().endsWith(QStringLiteral("是否继续？")); },
                15000);
        return answerer.messages;
    }

    void Collect()
    {
        if (Show(QStringLiteral("/title30.html?page=%1").arg(random_.bounded(12))))
            Answered([&] { form_.Library->Collect(); });
    }
    // A game tab opened, played for a moment and closed again.
    void PlayInATab()
    {
        const QString page = random_.bounded(3) == 0 ? QStringLiteral("/swf/loader_page.html")
                                                     : QStringLiteral("/kill_game.html?%1").arg(random_.bounded(12));
        TWebPageEx* tab = form_.pager_web->OpenPage(site_ + page, true);
        WaitFor([&] { return tab->WebBrowser->ReadyState() == 4 && !tab->Busy; }, 10000);
        WaitFor([] { return false; }, 300);
        form_.pager_web->ClosePage(tab);
    }
    void Download()
    {
        const QString page = random_.bounded(4) == 0 ? QStringLiteral("/swf/loader_page.html")
                                                      : QStringLiteral("/kill_game.html?%1").arg(random_.bounded(12));
        TWebPageEx* tab = form_.pager_web->Page(0);
        if (Show(page) && WaitFor([&] { return tab->DownloadReady; }, 10000))
            Answered([&] { form_.Library->Download(); });
    }
    // Picks an entry of either list, or nothing when both are empty.
    std::optional<std::pair<platform::ListKind, QString>> PickEntry(bool localOnly)
    {
        QList<std::pair<platform::ListKind, QString>> entries;
        for (platform::ListKind kind : {platform::ListKind::Local, platform::ListKind::Favorites}) {
            if (localOnly && kind != platform::ListKind::Local)
                continue;
            try {
                for (const QString& name : TGameList(form_.Files.ListFile(kind)).Values(TGameList::Name))
                    entries.append({kind, name});
            } catch (const std::exception&) {
            }
        }
        if (entries.isEmpty())
            return std::nullopt;
        return entries[random_.bounded(int(entries.size()))];
    }
    void Delete()
    {
        if (const auto entry = PickEntry(false)) {
            form_.Library->Pick(entry->first, entry->second);
            form_.Library->DeletePicked();
        }
    }
    void Add(int step)
    {
        const QString file = QDir(files_).filePath(QStringLiteral("本地游戏%1.swf").arg(step));
        QFile::copy(QStringLiteral(DEMO_SITE_DIR "/swf/tiny.swf"), file);
        Answered([&] { form_.Library->AddLocalGames({file}); });
    }
    void Saves(int step)
    {
        const auto entry = PickEntry(true);
        if (!entry)
            return;
        form_.Library->Pick(entry->first, entry->second);
        const QStringList earlier = QDir(files_).entryList({QStringLiteral("*.json")}, QDir::Files);
        const bool import = !earlier.isEmpty() && random_.bounded(2) == 0;
        const QString file = import ? QDir(files_).filePath(earlier[random_.bounded(int(earlier.size()))])
                                    : QDir(files_).filePath(QStringLiteral("saves%1.json").arg(step));
        FileDialogAnswerer dialog;
        dialog.When([file](QFileDialog* shown) { FileDialogAnswerer::Type(shown, file); });
        Answered([&] {
            if (import)
                form_.Library->ImportPickedSaves();
            else
                form_.Library->ExportPickedSaves();
        });
    }

    void Task(const QString& task)
    {
        if (task.startsWith(QLatin1String("saves-pages:"))) {
            ClearSavesOfNewGames(task.mid(12).toInt());
            return;
        }
        const QString name = TGameList(form_.Files.ListFile(platform::ListKind::Local)).Text(0, TGameList::Name);
        const QString file = TGameList(form_.Files.ListFile(platform::ListKind::Local)).Text(0, TGameList::Address);
        if (task.startsWith(QLatin1String("import:"))) {
            form_.Library->Pick(platform::ListKind::Local, name);
            FileDialogAnswerer dialog;
            dialog.When([file = task.mid(7)](QFileDialog* shown) { FileDialogAnswerer::Type(shown, file); });
            QStringList said;
            Step("import", [&] { said = Answered([&] { form_.Library->ImportPickedSaves(); }); });
            Say("said " + QJsonDocument(QJsonArray::fromStringList(said)).toJson(QJsonDocument::Compact).toPercentEncoding());
        } else if (task == QLatin1String("saves")) {
            TGameSaves saves(form_.Files.FlashFolder());
            const std::optional<QVariantMap> read = saves.Read(file);
            const QJsonObject found{{"read", read.has_value()},
                                    {"keys", read ? int(read->size()) : -1},
                                    {"old", read && read->contains(QStringLiteral("old"))}};
            Say("saves " + QJsonDocument(found).toJson(QJsonDocument::Compact));
        }
    }

    // The saved data of a game of a new name cleared, count times, a step
    // each: each loads a page of a new origin, which starts a page process.
    void ClearSavesOfNewGames(int count)
    {
        if (count == 0)
            return;
        Step("clear", [&] { saves_.Clear(QStringLiteral("新游戏%1.swf").arg(count)); });
        QTimer::singleShot(0, this, [this, count] { ClearSavesOfNewGames(count - 1); });
    }

    TMainForm& form_;
    TGameSaves saves_{form_.Files.FlashFolder()};
    const QString site_;
    const QString files_;
    QRandomGenerator random_;
    int step_ = 0;
    const bool reportHeap_ = qEnvironmentVariableIsSet("ORVANZEV_USER_HEAP");
};

} // namespace

int main(int argc, char* argv[])
{
    return RunProgram(argc, argv, [](TMainForm& form) {
        QTimer::singleShot(0, &form, [&form] { (new ScriptedUser(form))->Start(); });
    });
}
