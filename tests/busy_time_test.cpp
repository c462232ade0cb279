// The busy time of the process: what its threads ran and waited to run, not the time it was
// stopped or all its threads slept.

#include "platform/busy_time.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <latch>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto span = 300ms;

void spin(std::chrono::milliseconds period) {
    const auto end = Clock::now() + period;
    while (Clock::now() < end) {
    }
}

// What `busy` measures of `count` threads that spin for `span` at once, all on the processor
// this thread is on when `onOneProcessor`, where they wait for each other. It is measured while
// they are still there: a thread that has ended is no longer seen.
std::optional<double> spinThreads(const BusyTime& busy, int count, bool onOneProcessor) {
    cpu_set_t processor;
    CPU_ZERO(&processor);
    CPU_SET(sched_getcpu(), &processor);
    std::latch spun(count), measured(1);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&] {
            if (onOneProcessor)
                sched_setaffinity(0, sizeof processor, &processor);
            spin(span);
            spun.count_down();
            measured.wait();
        });
    }
    spun.wait();
    const auto seconds = busy.secondsSinceStart();
    measured.count_down();
    for (std::thread& thread : threads)
        thread.join();
    return seconds;
}

// Stops this process for `span`: a child continues it.
void stopped() {
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        usleep(static_cast<useconds_t>(std::chrono::microseconds(span).count()));
        kill(parent, SIGCONT);
        _exit(0);
    }
    if (child > 0) {
        raise(SIGSTOP);
        waitpid(child, nullptr, 0);
    }
}

// What `busy` measures after `work`.
std::function<std::optional<double>(const BusyTime&)> after(void (*work)()) {
    return [work](const BusyTime& busy) {
        work();
        return busy.secondsSinceStart();
    };
}

TEST(BusyTime, CountsRunningAndWaitingToRunButNotSleepingOrStopped) {
    const double seconds = std::chrono::duration<double>(span).count();
    const struct {
        const char* name;
        std::function<std::optional<double>(const BusyTime&)> measure;
        double least, most;  // busy seconds
    } cases[] = {
        {"sleeping", after([] { std::this_thread::sleep_for(span); }), 0, 0.2 * seconds},
        {"stopped", after(stopped), 0, 0.2 * seconds},
        {"spinning", after([] { spin(span); }), 0.9 * seconds, 2 * seconds},
        // Threads started since the start count whole, each for its own time.
        {"spinning on three threads",
         [](const BusyTime& busy) { return spinThreads(busy, 3, false); }, 2.7 * seconds,
         5 * seconds},
        // Three threads on one processor each run a third of the time and wait the rest.
        {"three threads on one processor",
         [](const BusyTime& busy) { return spinThreads(busy, 3, true); }, 2.7 * seconds,
         5 * seconds},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BusyTime busy;
        busy.start();
        const auto measured = c.measure(busy);
        ASSERT_TRUE(measured);
        EXPECT_GE(*measured, c.least);
        EXPECT_LE(*measured, c.most);
    }
}

}  // namespace
