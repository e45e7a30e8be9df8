// The real program with its scripted user (scripted_user.cpp) for a long
// run: game tabs opened and closed, pages collected, games downloaded,
// added and deleted, saves moved. Its memory settles instead of growing (the
// program's heap is reported against the page processes started), it
// holds no more handles at the end than early on (the engine's database
// tables aside, which come and go with their compaction), and once asked to
// end it leaves no process behind. ORVANZEV_LONG_RUN_SECONDS sets the length
// (90 s unless set; scripts/long-run runs it for 10 minutes).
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
    const qsizetype warm = samples.size() / 5, quarter = (samples.size() - warm) / 4;
    QList<double> early, late, earlyHeap, lateHeap;
    QList<int> earlyHandles, lateHandles, earlyRenderers, lateRenderers;
    for (qsizetype i = warm; i < warm + quarter; ++i)
        early << samples[i].pssMb, earlyHandles << samples[i].handles, earlyHeap << samples[i].heapKb,
            earlyRenderers << samples[i].renderers;
    for (qsizetype i = samples.size() - quarter; i < samples.size(); ++i)
        late << samples[i].pssMb, lateHandles << samples[i].handles, lateHeap << samples[i].heapKb,
            lateRenderers << samples[i].renderers;
    const double earlyMb = Median(early), lateMb = Median(late);
    // Four new tables set off a compaction, which leaves one or two.
    const int tables = std::max_element(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
                           return a.tables < b.tables;
                       })->tables;
    std::printf("long run: %d s, %lld steps, memory %.0f MB after warm-up, %.0f MB at the end; handles %.0f, then %.0f; "
                "at most %d tables open in a database\n",
                seconds, qlonglong(steps), earlyMb, lateMb, Median(earlyHandles), Median(lateHandles), tables);
    // The program's own process: the heap it holds after a step, against the
    // page processes the engine started meanwhile.
    const double heapGrownKb = Median(lateHeap) - Median(earlyHeap);
    const double renderersStarted = Median(lateRenderers) - Median(earlyRenderers);
    std::printf("long run: the program's heap %.0f kB after warm-up, %.0f kB at the end; %.0f page processes started "
                "meanwhile, %.1f kB each\n",
                Median(earlyHeap), Median(lateHeap), renderersStarted,
                renderersStarted > 0 ? heapGrownKb / renderersStarted : 0.0);
    RecordProperty("heap_kb_grown", int(heapGrownKb));
    RecordProperty("renderers_started", int(renderersStarted));
    RecordProperty("memory_mb_after_warm_up", int(earlyMb));
    RecordProperty("memory_mb_at_the_end", int(lateMb));
    EXPECT_LT(lateMb, earlyMb * 1.1 + 40) << "memory grew";
    EXPECT_LE(Median(lateHandles), Median(earlyHandles) + 4) << "handles grew";
    EXPECT_LE(tables, 8) << "a database of the engine kept its tables open past their compaction";
}

} // namespace
