#include "platform/busy_time.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using ThreadTimes = std::vector<std::pair<long, std::uint64_t>>;

// The nanoseconds thread `name` of the folder `tasks` ran and waited to run, from its schedstat
// ("RUN WAIT SLICES"); nothing when it has gone or the kernel does not keep them.
std::optional<std::uint64_t> busyNanoseconds(int tasks, const char* name) {
    const std::string path = std::string(name) + "/schedstat";
    const int file = openat(tasks, path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return std::nullopt;
    char text[128];
    const ssize_t length = read(file, text, sizeof text - 1);
    close(file);
    if (length <= 0)
        return std::nullopt;
    text[length] = '\0';
    unsigned long long running = 0, waiting = 0;
    if (std::sscanf(text, "%llu %llu", &running, &waiting) != 2)
        return std::nullopt;
    return running + waiting;
}

// Every thread's busy nanoseconds, or nothing when the system does not tell them.
std::optional<ThreadTimes> threadTimes() {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return std::nullopt;
    ThreadTimes times;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        // A thread that has just gone is left out.
        if (const auto busy = busyNanoseconds(dirfd(tasks), entry->d_name))
            times.emplace_back(std::atol(entry->d_name), *busy);
    }
    closedir(tasks);
    // Not even this thread's: the kernel keeps no schedstat.
    if (times.empty())
        return std::nullopt;
    std::sort(times.begin(), times.end());
    return times;
}

}  // namespace

void BusyTime::start() {
    auto times = threadTimes();
    known_ = times.has_value();
    atStart_ = known_ ? std::move(*times) : ThreadTimes{};
}

std::optional<double> BusyTime::secondsSinceStart() const {
    const auto now = threadTimes();
    if (!known_ || !now)
        return std::nullopt;
    std::uint64_t busy = 0;
    for (const auto& [thread, nanoseconds] : *now) {
        // A thread started since counts whole.
        const auto before = std::lower_bound(atStart_.begin(), atStart_.end(),
                                             std::pair<long, std::uint64_t>(thread, 0));
        const bool seen = before != atStart_.end() && before->first == thread;
        busy += nanoseconds - (seen ? std::min(before->second, nanoseconds) : 0);
    }
    return static_cast<double>(busy) * 1e-9;
}
