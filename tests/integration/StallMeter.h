#pragma once
// How long the window's thread works at a stretch, measured in the thread's
// own processor time.
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace testing_support {

// Processor time of the calling thread, in milliseconds: unlike the clock,
// it does not grow while the machine runs other programs.
inline double ThreadBusyMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// The two longest stretches of work of this thread between two ticks of a
// timer that asks for it every 10 ms, for as long as it lives.
class StallMeter {
public:
    StallMeter()
    {
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            const double now = ThreadBusyMilliseconds();
            second = std::max(second, std::min(longest, now - last_));
            longest = std::max(longest, now - last_);
            last_ = now;
        });
        tick_.start(10);
    }
    double longest = 0;
    double second = 0;

private:
    double last_ = ThreadBusyMilliseconds();
    QTimer tick_;
};

} // namespace testing_support
