// The real program killed at random moments while a scripted user collects,
// downloads, deletes, adds local games and moves saved data
// (scripted_user.cpp). After every kill both lists are whole XML and
// hold what they held before the interrupted step or what it made of them,
// every listed game has its file and its kept files, and once the program
// runs again no file is left that no entry names.
#include "ScriptedUserProgram.h"
#include "library/SavesFile.h"
#include "library/TGameList.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>

using testing_support::Told;
using testing_support::WaitFor;

namespace {

constexpr int kKillsPerSeed = 20;


// Whether now is before with one entry taken away.
bool OneRemoved(const QJsonArray& before, const QJsonArray& now)
{
    if (now.size() + 1 != before.size())
        return false;
    for (qsizetype skip = 0; skip < before.size(); ++skip) {
        QJsonArray rest = before;
        rest.removeAt(skip);
        if (rest == now)
            return true;
    }
    return false;
}
// Whether now is before with one entry added at its end.
bool OneAppended(const QJsonArray& before, const QJsonArray& now)
{
    QJsonArray start = now;
    if (!start.isEmpty())
        start.removeLast();
    return now.size() == before.size() + 1 && start == before;
}

// Whether a step may have left the lists as they are: unchanged, or changed
// as that step changes them, whole.
bool BeforeOrAfter(const QByteArray& step, const QJsonObject& before, const QJsonObject& now)
{
    if (now == before)
        return true;
    const QJsonArray favorites = before["favorites"].toArray(), local = before["local"].toArray();
    const QJsonArray nowFavorites = now["favorites"].toArray(), nowLocal = now["local"].toArray();
    if (step == "collect")
        return nowLocal == local && OneAppended(favorites, nowFavorites);
    if (step == "download" || step == "add")
        return nowFavorites == favorites && OneAppended(local, nowLocal);
    if (step == "delete")
        return (nowLocal == local && OneRemoved(favorites, nowFavorites)) ||
               (nowFavorites == favorites && OneRemoved(local, nowLocal));
    return false;
}

class LibraryKills : public testing_support::ScriptedUserProgram, public testing::WithParamInterface<int> {
protected:
    // Both lists as the driver tells them, read strictly from their files.
    QJsonObject Lists()
    {
        QJsonObject lists;
        for (const auto& [key, file] : {std::pair{"favorites", "gamefavorites.xml"}, std::pair{"local", "gamelocal.xml"}}) {
            const QByteArray bytes = folder_.Read(QStringLiteral("Data/") + file);
            QXmlStreamReader reader(bytes);
            while (!reader.atEnd())
                reader.readNext();
            EXPECT_FALSE(reader.hasError()) << file << ": " << reader.errorString().toStdString() << "\n"
                                            << bytes.toStdString();
            QJsonArray entries;
            try {
                const TGameList list(folder_.Path(QStringLiteral("Data/") + file));
                for (int i = 0; i < list.Count(); ++i)
                    entries.append(QJsonArray{list.Text(i, TGameList::Name), list.Text(i, TGameList::Address)});
            } catch (const std::exception& error) {
                ADD_FAILURE() << file << " does not load: " << error.what();
            }
            lists[key] = entries;
        }
        return lists;
    }

    // Every local game has its file; one with kept files has all of them,
    // as its manifest names them.
    void ExpectGamesWhole(const QJsonObject& lists)
    {
        const QDir games(folder_.Path("Data/Flash"));
        for (const QJsonValue& entry : lists["local"].toArray()) {
            const QString name = entry[0].toString(), file = entry[1].toString();
            EXPECT_TRUE(games.exists(file)) << name.toStdString() << " lacks its file " << file.toStdString();
            const QString stem = file.section('.', 0, 0);
            // A game downloaded before it loaded a file of its own or saved
            // anything has no manifest; the files it names are its kept files.
            if (!games.exists(stem + "/manifest.json"))
                continue;
            const QJsonDocument manifest = QJsonDocument::fromJson(folder_.Read("Data/Flash/" + stem + "/manifest.json"));
            EXPECT_TRUE(manifest.isObject()) << stem.toStdString() << "/manifest.json is not whole";
            for (const QJsonValue& kept : manifest.object()["files"].toArray()) {
                const QFileInfo info(games.filePath(stem + '/' + kept["path"].toString()));
                EXPECT_TRUE(info.isFile() && info.size() == kept["size"].toInteger())
                    << stem.toStdString() << " lacks its kept file " << kept["path"].toString().toStdString();
            }
        }
        // A save that was being exported is there whole or not at all.
        for (const QString& saves : QDir(files_.path()).entryList({QStringLiteral("*.json")}, QDir::Files)) {
            QFile in(QDir(files_.path()).filePath(saves));
            EXPECT_TRUE(in.open(QIODevice::ReadOnly) && QJsonDocument::fromJson(in.readAll()).isObject())
                << saves.toStdString() << " is not whole";
        }
    }

    // What the games folder holds that no entry names, once the program
    // has started: nothing, but its player page.
    QStringList Unnamed(const QJsonObject& lists) const
    {
        QSet<QString> named{QStringLiteral("swf.htm")};
        for (const QJsonValue& entry : lists["local"].toArray()) {
            named.insert(entry[1].toString());
            named.insert(entry[1].toString().section('.', 0, 0));
        }
        QStringList unnamed;
        for (const QString& file : QDir(folder_.Path("Data/Flash")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            if (!named.contains(file))
                unnamed << file;
        return unnamed;
    }

};

TEST_P(LibraryKills, LoseNothing)
{
    QRandomGenerator random(GetParam());
    QJsonObject left = Lists(); // what the last kill left
    std::map<std::string, int> within;
    for (int run = 0; run < kKillsPerSeed; ++run) {
        SCOPED_TRACE("run " + std::to_string(run) + " with seed " + std::to_string(GetParam() * 1000 + run));
        ASSERT_TRUE(Start(GetParam() * 1000 + run)) << "the program starts and tells it is ready";
        EXPECT_EQ(told_.first().lists, left) << "starting changes no list";
        EXPECT_EQ(Unnamed(left).join(" ").toStdString(), "") << "a file no entry names is left in the games folder";
        program_.write("go\n");

        // The kill comes inside one of the first steps: soon after its
        // start for the quick ones, where their files are written, and
        // anywhere in a download.
        const int steps = 1 + random.bounded(6);
        const auto begun = [&] { return std::count_if(told_.begin(), told_.end(), [](const Told& t) { return t.what == "begin"; }); };
        ASSERT_TRUE(WaitFor([&] { return Read(), begun() >= steps; }, 30000))
            << "the scripted user began " << begun() << " of " << steps << " steps";
        const int delay = random.bounded(told_.last().step == "download" ? 1500 : 60);
        WaitFor([] { return false; }, delay);
        program_.kill();
        ASSERT_TRUE(program_.waitForFinished(10000));
        Read();

        left = Lists();
        const Told& last = told_.last();
        if (last.what == "begin") {
            ++within[last.step.toStdString()];
            EXPECT_TRUE(BeforeOrAfter(last.step, last.lists, left))
                << "killed in " << last.step.toStdString() << " after " << delay << " ms; before: "
                << QJsonDocument(last.lists).toJson(QJsonDocument::Compact).toStdString()
                << "\nnow: " << QJsonDocument(left).toJson(QJsonDocument::Compact).toStdString();
        } else {
            EXPECT_EQ(left, last.lists) << "killed between steps after " << delay << " ms";
        }
        ExpectGamesWhole(left);
        if (HasFailure()) {
            for (const Told& told : told_)
                std::printf("%s %s %s\n", told.what.constData(), told.step.constData(),
                            QJsonDocument(told.lists).toJson(QJsonDocument::Compact).constData());
            break;
        }
    }
    std::string kills;
    int killsWithin = 0;
    for (const auto& [step, count] : within) {
        kills += " " + step + "=" + std::to_string(count);
        killsWithin += count;
    }
    RecordProperty("killed_within_steps", kills);
    std::printf("killed within steps:%s\n", kills.c_str());
    // Kills between steps prove little: most must land inside one.
    if (!HasFailure()) {
        EXPECT_GE(killsWithin, kKillsPerSeed / 2) << "kills inside a step:" << kills;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LibraryKills, testing::Range(1, 16));

// The system asks the program to end in the middle of an import of saved
// data: once it runs again, the game's saves are all the old ones or all
// the new ones.
struct ImportEnd {
    int signal;
    int afterMs; // after the import began; -1: once it has ended
    const char* name;
};

class SavesImportEnded : public testing_support::ScriptedUserProgram, public testing::WithParamInterface<ImportEnd> {
protected:
    // Starts the program with the scripted user's task on its one local
    // game, until the program has told what until waits for.
    bool Launch(const QString& task, int seed, const std::function<bool()>& until)
    {
        task_ = task;
        if (!Start(seed))
            return false;
        program_.write("go\n");
        return WaitFor([&] { return Read(), until(); }, 60000);
    }
    bool End(int signal)
    {
        if (program_.state() == QProcess::Running)
            ::kill(pid_t(program_.processId()), signal);
        return program_.waitForFinished(30000);
    }
    // What the program said in its dialogs during the last import.
    QStringList Messages() const
    {
        for (const Told& told : told_)
            if (told.what == "said")
                return QJsonDocument::fromJson(QByteArray::fromPercentEncoding(told.step)).toVariant().toStringList();
        return {};
    }
    bool Said(const QByteArray& what, const QByteArray& step) const
    {
        return std::any_of(told_.begin(), told_.end(), [&](const Told& t) { return t.what == what && t.step.startsWith(step); });
    }
};

TEST_P(SavesImportEnded, LeavesTheOldSavesOrTheNew)
{
    const QString game = QStringLiteral("20260101000001.swf");
    ASSERT_TRUE(QFile::copy(QStringLiteral(DEMO_SITE_DIR "/swf/tiny.swf"), folder_.Path("Data/Flash/" + game)));
    ASSERT_TRUE(QFile::remove(folder_.Path("Data/gamelocal.xml")));
    TGameList list(folder_.Path("Data/gamelocal.xml"), TGameList::IfMissing::StartEmpty);
    list.Append(QStringLiteral("存档游戏"), game);
    ASSERT_TRUE(list.Save());
    // As many keys and characters as a saves file may bring, near enough:
    // writing them takes the page a while.
    constexpr int kNewKeys = 8000;
    QVariantMap fresh;
    for (int i = 0; i < kNewKeys; ++i)
        fresh.insert(QStringLiteral("new/%1").arg(i), QString(500, QLatin1Char('a' + i % 26)));
    const QDir files(files_.path());
    const QDateTime when = QDateTime::currentDateTime();
    for (const auto& [file, saves] : {std::pair{"old.json", QVariantMap{{"old", "1"}}}, std::pair{"new.json", fresh}}) {
        QFile out(files.filePath(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(SavesFileContent("存档游戏", {}, saves, when)) > 0);
    }

    ASSERT_TRUE(Launch("import:" + files.filePath("old.json"), 1, [&] { return Said("said", ""); }));
    ASSERT_EQ(Messages().value(1), "存档导入成功！下次打开这个游戏时生效。") << Messages().join('\n').toStdString();
    ASSERT_TRUE(End(SIGTERM));
    const ImportEnd& end = GetParam();
    ASSERT_TRUE(Launch("import:" + files.filePath("new.json"), 2,
                       [&] { return Said("begin", "import"); }));
    if (end.afterMs < 0) {
        ASSERT_TRUE(WaitFor([&] { return Read(), Said("said", ""); }, 30000));
        EXPECT_EQ(Messages().value(1), "存档导入成功！下次打开这个游戏时生效。") << Messages().join('\n').toStdString();
    }
    WaitFor([] { return false; }, std::max(0, end.afterMs));
    ASSERT_TRUE(End(end.signal)) << "the program ends at the signal";

    ASSERT_TRUE(Launch("saves", 3, [&] { return Said("saves", "{"); }));
    const auto told = std::find_if(told_.begin(), told_.end(), [](const Told& t) { return t.what == "saves"; });
    ASSERT_NE(told, told_.end());
    const QJsonObject found = QJsonDocument::fromJson(told->step).object();
    EXPECT_TRUE(found["read"].toBool()) << "the saves can be read";
    const bool old = found["keys"].toInt() == 1 && found["old"].toBool();
    const bool now = found["keys"].toInt() == kNewKeys && !found["old"].toBool();
    EXPECT_TRUE(old || now) << told->step.toStdString();
    std::printf("ended %s: the %s saves\n", end.name, old ? "old" : now ? "new" : "mixed");
    End(SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Signals, SavesImportEnded,
                         // The import takes under a second from its start here;
                         // the page writes in its second half.
                         testing::Values(ImportEnd{SIGTERM, 250, "SIGTERM_250ms"}, ImportEnd{SIGHUP, 450, "SIGHUP_450ms"},
                                         ImportEnd{SIGTERM, 600, "SIGTERM_600ms"}, ImportEnd{SIGHUP, 750, "SIGHUP_750ms"},
                                         ImportEnd{SIGTERM, -1, "SIGTERM_after"}),
                         [](const testing::TestParamInfo<ImportEnd>& info) { return std::string(info.param.name); });

} // namespace
