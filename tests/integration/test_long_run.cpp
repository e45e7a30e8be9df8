// The real program with its scripted user (scripted_user.cpp) for a long
// run: game tabs opened and closed, pages collected, games downloaded,
// added and deleted, saves moved. Its memory settles instead of growing (its
// own heap is reported against the page processes started), it holds no
// more handles at the end than early on (the engine's database
// tables aside, which come and go with their compaction), and once asked to
// end it leaves no process behind. ORVANZEV_LONG_RUN_SECONDS sets the length
// (90 s unless set; scripts/long-run runs it for 10 minutes).
// Apart from that, the page processes the program starts to reach games'
// saved data cost its heap no more than the engine alone (engine_churn.cpp)
// keeps for each, give or take 4 kB.
#include "ProcessTree.h"
#include "ScriptedUserProgram.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using testing_support::ProcessTree;
using testing_support::WaitFor;

namespace {

struct Sample {
    double pssMb = 0;  // proportional set size of the program and its page processes
    double browserKb = 0; // memory of the program's own process that no other process shares
    int renderers = 0;    // page processes started so far
    double heapKb = 0;    // the program's heap in use after its last step
    int handles = 0;   // open file descriptors of the program's own process, but for tables
    int tables = 0;    // the most table files open in one of the engine's databases
    int processes = 0; // the program and its descendants
};

// Whether a process is running (or sleeping): not ended, not a zombie.
bool Alive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return !line.mid(line.lastIndexOf(')') + 2).startsWith('Z');
}

// The sum of the given fields of a process's memory summary, in kB.
double MemoryKb(qint64 pid, std::initializer_list<const char*> fields)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    double kb = 0;
    for (const QByteArray& line : rollup.readAll().split('\n'))
        for (const char* field : fields)
            if (line.startsWith(QByteArray(field) + ':'))
                kb += line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').value(0).toDouble();
    return kb;
}

double PssMb(qint64 pid) { return MemoryKb(pid, {"Pss"}) / 1024.0; }

qint64 Parent(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
}

// Adds the page processes below the program: the engine's zygote forks
// them, and they keep its command line.
void AddRenderers(qint64 program, QSet<qint64>& renderers)
{
    for (qint64 pid : ProcessTree(program))
        if (!renderers.contains(pid) && testing_support::CommandLine(Parent(pid)).contains("--type=zygote"))
            renderers.insert(pid);
}

Sample Measure(qint64 program, QSet<qint64>& renderers)
{
    Sample sample;
    const QList<qint64> tree = ProcessTree(program);
    sample.processes = int(tree.size());
    for (qint64 pid : tree)
        sample.pssMb += PssMb(pid);
    AddRenderers(program, renderers);
    sample.renderers = int(renderers.size());
    sample.browserKb = MemoryKb(program, {"Private_Clean", "Private_Dirty"});
    // The engine's storage databases (local and session storage) keep a
    // table file open for each table: a new one comes with every so many
    // saves and compaction merges them again.
    QMap<QString, int> tablesPerDatabase;
    const QDir handles(QStringLiteral("/proc/%1/fd").arg(program));
    for (const QFileInfo& handle : handles.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        const QString target = handle.symLinkTarget();
        if (target.endsWith(QLatin1String(".ldb")))
            ++tablesPerDatabase[QFileInfo(target).path()];
        else
            ++sample.handles;
    }
    for (int tables : tablesPerDatabase)
        sample.tables = std::max(sample.tables, tables);
    return sample;
}

template <typename T> double Median(QList<T> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : double(values[values.size() / 2]);
}

// A figure's medians over the quarter after the first fifth (the warm-up)
// and over the last quarter.
template <typename F> std::pair<double, double> EarlyAndLate(const QList<Sample>& samples, F figure)
{
    const qsizetype warm = samples.size() / 5, quarter = (samples.size() - warm) / 4;
    QList<double> early, late;
    for (qsizetype i = warm; i < warm + quarter; ++i)
        early << double(figure(samples[i]));
    for (qsizetype i = samples.size() - quarter; i < samples.size(); ++i)
        late << double(figure(samples[i]));
    return {Median(early), Median(late)};
}

// The heap's growth from early to late, and the page processes started
// between.
struct HeapGrowth {
    double kb = 0;
    double renderers = 0;
    double KbPerRenderer() const { return renderers > 0 ? kb / renderers : 0; }
};

HeapGrowth GrowthOf(const QList<Sample>& samples)
{
    const auto [earlyHeap, lateHeap] = EarlyAndLate(samples, [](const Sample& s) { return s.heapKb; });
    const auto [earlyRenderers, lateRenderers] = EarlyAndLate(samples, [](const Sample& s) { return s.renderers; });
    return {lateHeap - earlyHeap, lateRenderers - earlyRenderers};
}

// The engine alone (engine_churn) starting page processes as the program's
// pages for saved data do, sampled after each page: what the engine itself
// keeps for every page process it started.
QList<Sample> EngineAloneSamples(int pages)
{
    QTemporaryDir profile;
    QProcess churn;
    churn.setStandardErrorFile(QProcess::nullDevice());
    churn.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    churn.start(QStringLiteral(ENGINE_CHURN_FILE), {profile.path(), QString::number(pages)});
    if (!churn.waitForStarted())
        return {};
    QSet<qint64> renderers;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { AddRenderers(churn.processId(), renderers); });
    watch.start(100);
    QList<Sample> samples;
    QByteArray pending;
    const auto read = [&] {
        pending += churn.readAllStandardOutput();
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            if (!pending.startsWith("heap "))
                continue;
            AddRenderers(churn.processId(), renderers);
            Sample sample;
            sample.heapKb = pending.left(end).mid(5).toDouble() / 1024;
            sample.renderers = int(renderers.size());
            samples.append(sample);
        }
    };
    WaitFor([&] { return read(), churn.state() == QProcess::NotRunning; }, 240000);
    churn.kill();
    churn.waitForFinished();
    read();
    return churn.exitStatus() == QProcess::NormalExit && churn.exitCode() == 0 ? samples : QList<Sample>();
}

// Pages of new origins loaded by the program and by the engine alone.
constexpr int kPages = 300;
// What the program may keep for each page process started beyond what the
// engine alone keeps.
constexpr double kOwnKbPerRenderer = 4;

class LongRun : public testing_support::ScriptedUserProgram {};

TEST_F(LongRun, MemorySettlesAndNothingIsLeftBehind)
{
    const int seconds = qEnvironmentVariableIsSet("ORVANZEV_LONG_RUN_SECONDS") ? qEnvironmentVariableIntValue("ORVANZEV_LONG_RUN_SECONDS") : 90;
    reportHeap_ = true;
    ASSERT_TRUE(Start(1)) << "the program starts and tells it is ready";
    program_.write("go\n");
    const qint64 program = program_.processId();

    QList<Sample> samples;
    QSet<qint64> seen, renderers;
    QElapsedTimer clock;
    clock.start();
    // A page process may live for less than a second.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { AddRenderers(program, renderers); });
    watch.start(100);
    while (clock.elapsed() < seconds * 1000LL) {
        WaitFor([&] { return Read(), false; }, 2000);
        ASSERT_EQ(program_.state(), QProcess::Running) << "the program ended by itself";
        samples.append(Measure(program, renderers));
        samples.last().heapKb = double(heapBytes_) / 1024;
        if (qEnvironmentVariableIsSet("ORVANZEV_LONG_RUN_TRACE")) {
            std::printf("%5.0f s %7.1f MB %3d handles %d tables %2d processes, %3d renderers started, program %.0f kB, heap %.0f kB:",
                        clock.elapsed() / 1000.0, samples.last().pssMb, samples.last().handles, samples.last().tables,
                        samples.last().processes, samples.last().renderers, samples.last().browserKb, samples.last().heapKb);
            for (qint64 pid : ProcessTree(program))
                std::printf(" %.0f", PssMb(pid));
            std::printf("\n");
        }
        for (qint64 pid : ProcessTree(program))
            seen.insert(pid);
    }
    const qsizetype steps = std::count_if(told_.begin(), told_.end(), [](const testing_support::Told& t) { return t.what == "end"; });
    EXPECT_GT(steps, seconds / 2) << "the user got on with the steps";

    // Asked to end, it ends at once, cleanly, and takes every page process
    // with it.
    program_.terminate();
    ASSERT_TRUE(program_.waitForFinished(20000));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
    QList<qint64> left;
    WaitFor([&] {
        left.clear();
        for (qint64 pid : seen)
            if (Alive(pid))
                left << pid;
        return left.isEmpty();
    }, 10000);
    EXPECT_TRUE(left.isEmpty()) << left.size() << " processes of the program outlived it";

    // The first fifth is the program warming up; after it, the last quarter
    // holds no more than the quarter after the warm-up, give or take what
    // one game tab in play costs.
    ASSERT_GE(samples.size(), 20);
    const auto [earlyMb, lateMb] = EarlyAndLate(samples, [](const Sample& s) { return s.pssMb; });
    const auto [earlyHandles, lateHandles] = EarlyAndLate(samples, [](const Sample& s) { return s.handles; });
    // Four new tables set off a compaction, which leaves one or two.
    const int tables = std::max_element(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
                           return a.tables < b.tables;
                       })->tables;
    std::printf("long run: %d s, %lld steps, memory %.0f MB after warm-up, %.0f MB at the end; handles %.0f, then %.0f; "
                "at most %d tables open in a database\n",
                seconds, qlonglong(steps), earlyMb, lateMb, earlyHandles, lateHandles, tables);
    // The program's own process: the heap it holds after a step, against the
    // page processes the engine started meanwhile.
    const HeapGrowth own = GrowthOf(samples);
    std::printf("long run: the program's heap grew %.0f kB with %.0f page processes started, %.1f kB each\n", own.kb,
                own.renderers, own.KbPerRenderer());
    RecordProperty("heap_kb_grown", int(own.kb));
    RecordProperty("renderers_started", int(own.renderers));
    RecordProperty("memory_mb_after_warm_up", int(earlyMb));
    RecordProperty("memory_mb_at_the_end", int(lateMb));
    EXPECT_LT(lateMb, earlyMb * 1.1 + 40) << "memory grew";
    EXPECT_LE(lateHandles, earlyHandles + 4) << "handles grew";
    EXPECT_LE(tables, 8) << "a database of the engine kept its tables open past their compaction";
}

// The program's pages for a game's saved data, each of a new game and so
// of a new page process, against the engine alone doing the same: what
// the program keeps for each page process beyond what the engine keeps.
TEST_F(LongRun, APageProcessCostsTheProgramNoMoreThanTheEngineAlone)
{
    const QList<Sample> alone = EngineAloneSamples(kPages);
    ASSERT_EQ(alone.size(), kPages) << "the engine alone loaded its pages";

    task_ = QStringLiteral("saves-pages:%1").arg(kPages);
    reportHeap_ = true;
    ASSERT_TRUE(Start(1)) << "the program starts and tells it is ready";
    program_.write("go\n");
    QSet<qint64> renderers;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { AddRenderers(program_.processId(), renderers); });
    watch.start(100);
    QList<Sample> samples;
    ASSERT_TRUE(WaitFor([&] {
        Read();
        AddRenderers(program_.processId(), renderers);
        for (qsizetype i = samples.size(); i < heaps_.size(); ++i) {
            Sample sample;
            sample.heapKb = double(heaps_[i]) / 1024;
            sample.renderers = int(renderers.size());
            samples.append(sample);
        }
        return samples.size() >= kPages;
    }, 240000)) << "the program cleared the saved data of " << samples.size() << " of " << kPages << " games";

    const HeapGrowth own = GrowthOf(samples), engine = GrowthOf(alone);
    std::printf("page processes: the program's heap grew %.0f kB with %.0f started, %.1f kB each; "
                "the engine alone %.0f kB with %.0f, %.1f kB each\n",
                own.kb, own.renderers, own.KbPerRenderer(), engine.kb, engine.renderers, engine.KbPerRenderer());
    RecordProperty("own_kb_per_renderer", int(own.KbPerRenderer() * 1000));
    RecordProperty("engine_kb_per_renderer", int(engine.KbPerRenderer() * 1000));
    EXPECT_GT(engine.renderers, kPages / 2) << "the engine alone started a page process for each page";
    EXPECT_GT(own.renderers, kPages / 2) << "the program started a page process for each game";
    EXPECT_LE(own.KbPerRenderer(), engine.KbPerRenderer() + kOwnKbPerRenderer)
        << "the program's heap grew more for each page process than the engine's alone";
}

} // namespace
