// The real program with its scripted user (scripted_user.cpp) for a long
// run: game tabs opened and closed, pages collected, games downloaded,
// added and deleted, saves moved. Its memory settles instead of growing, it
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

#include <algorithm>
#include <cstdio>

using testing_support::ProcessTree;
using testing_support::WaitFor;

namespace {

struct Sample {
    double pssMb = 0;  // proportional set size of the program and its page processes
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

double PssMb(qint64 pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : rollup.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

Sample Measure(qint64 program)
{
    Sample sample;
    const QList<qint64> tree = ProcessTree(program);
    sample.processes = int(tree.size());
    for (qint64 pid : tree)
        sample.pssMb += PssMb(pid);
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
    ASSERT_TRUE(Start(1)) << "the program starts and tells it is ready";
    program_.write("go\n");
    const qint64 program = program_.processId();

    QList<Sample> samples;
    QSet<qint64> seen;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000LL) {
        WaitFor([&] { return Read(), false; }, 2000);
        ASSERT_EQ(program_.state(), QProcess::Running) << "the program ended by itself";
        samples.append(Measure(program));
        if (qEnvironmentVariableIsSet("ORVANZEV_LONG_RUN_TRACE")) {
            std::printf("%5.0f s %7.1f MB %3d handles %d tables %2d processes:", clock.elapsed() / 1000.0, samples.last().pssMb,
                        samples.last().handles, samples.last().tables, samples.last().processes);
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
    QList<double> early, late;
    QList<int> earlyHandles, lateHandles;
    for (qsizetype i = warm; i < warm + quarter; ++i)
        early << samples[i].pssMb, earlyHandles << samples[i].handles;
    for (qsizetype i = samples.size() - quarter; i < samples.size(); ++i)
        late << samples[i].pssMb, lateHandles << samples[i].handles;
    const double earlyMb = Median(early), lateMb = Median(late);
    // Four new tables set off a compaction, which leaves one or two.
    const int tables = std::max_element(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
                           return a.tables < b.tables;
                       })->tables;
    std::printf("long run: %d s, %lld steps, memory %.0f MB after warm-up, %.0f MB at the end; handles %.0f, then %.0f; "
                "at most %d tables open in a database\n",
                seconds, qlonglong(steps), earlyMb, lateMb, Median(earlyHandles), Median(lateHandles), tables);
    RecordProperty("memory_mb_after_warm_up", int(earlyMb));
    RecordProperty("memory_mb_at_the_end", int(lateMb));
    EXPECT_LT(lateMb, earlyMb * 1.1 + 40) << "memory grew";
    EXPECT_LE(Median(lateHandles), Median(earlyHandles) + 4) << "handles grew";
    EXPECT_LE(tables, 8) << "a database of the engine kept its tables open past their compaction";
}

} // namespace
