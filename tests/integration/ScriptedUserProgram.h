#pragma once
// The real program with a scripted user (scripted_user.cpp) in a folder of
// its own, started as a process of its own, and what it tells of its steps.
#include "TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace testing_support {

// One line of the driver's account.
struct Told {
    QByteArray what;  // "ready", "begin" or "end"
    QByteArray step;  // for begin and end
    QJsonObject lists;
};

class ScriptedUserProgram : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(site_.Port(), 0);
        folder_.Write("Data/Config.dat", ConfigText(site_.Url("/title30.html")));
        for (const char* list : {"gamefavorites.xml", "gamelocal.xml"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(DATA_DIR "/") + list, folder_.Path(QStringLiteral("Data/") + list)));
        ASSERT_TRUE(QFile::copy(QStringLiteral(SCRIPTED_USER_FILE), folder_.Path("orvanzev")));
    }
    void TearDown() override
    {
        program_.kill();
        program_.waitForFinished();
    }

    // Starts the program and waits until it says it is ready.
    bool Start(int seed)
    {
        told_.clear();
        pending_.clear();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
            environment.insert(name, home_.path());
        environment.insert("ORVANZEV_USER_SITE", site_.Url(QString()));
        environment.insert("ORVANZEV_USER_FILES", files_.path());
        environment.insert("ORVANZEV_USER_SEED", QString::number(seed));
        if (!task_.isEmpty())
            environment.insert("ORVANZEV_USER_TASK", task_);
        if (reportHeap_)
            environment.insert("ORVANZEV_USER_HEAP", "1");
        program_.setProcessEnvironment(environment);
        program_.setStandardErrorFile(QProcess::nullDevice());
        program_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        program_.start(folder_.Path("orvanzev"), {});
        return program_.waitForStarted() && WaitFor([&] { return Read(), !told_.isEmpty(); }, 60000) &&
               told_.first().what == "ready";
    }
    // Takes the complete lines the program wrote so far.
    void Read()
    {
        pending_ += program_.readAllStandardOutput();
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QByteArray line = pending_.left(end);
            pending_.remove(0, end + 1);
            if (line.startsWith("heap ")) {
                heapBytes_ = line.mid(5).toLongLong();
                heaps_.append(heapBytes_);
                continue;
            }
            Told told;
            told.what = line.left(line.indexOf(' '));
            QByteArray lists = line.mid(told.what.size() + 1);
            if (told.what != "ready") {
                told.step = lists.left(lists.indexOf(' '));
                lists = lists.mid(told.step.size() + 1);
            }
            ASSERT_NE(lists, "unreadable") << "the program could not read its lists: " << line.toStdString();
            told.lists = QJsonDocument::fromJson(lists).object();
            told_.append(told);
        }
    }


    SiteServer site_;
    ProgramFolder folder_;
    QTemporaryDir home_, files_;
    QProcess program_;
    QList<Told> told_;
    QByteArray pending_;
    // What the scripted user does instead of its random steps, if anything.
    QString task_;
    // Whether the program tells the bytes its heap holds after each step,
    // the last it told, and all it told.
    bool reportHeap_ = false;
    qint64 heapBytes_ = 0;
    QList<qint64> heaps_;
};

} // namespace testing_support
