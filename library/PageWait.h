#pragma once
// Waits, with the event loop running, for an asynchronous call to the page
// engine to answer, at most a given time, or until the user gives up. The
// call is given a `done` to run with its answer; a `done` run after the wait
// has ended does nothing.
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <memory>

// start(done) begins the call; true when done ran within milliseconds and
// before sender's giveUp signal, if one is given.
template <typename Start, typename Sender = QObject, typename Signal = void (QObject::*)()>
bool AwaitAnswer(int milliseconds, Start&& start, const Sender* sender = nullptr, Signal giveUp = nullptr)
{
    QEventLoop loop;
    if (sender)
        QObject::connect(sender, giveUp, &loop, &QEventLoop::quit);
    auto finished = std::make_shared<bool>(false);
    QPointer<QEventLoop> waiting(&loop);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    start([finished, waiting] {
        *finished = true;
        if (waiting)
            waiting->quit();
    });
    if (!*finished)
        loop.exec();
    return *finished;
}
