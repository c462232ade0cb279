#include "platform/busy_time.h"

// Windows tells a thread's processor time but not its wait for a processor, which a loaded
// machine makes long: the saver measures its frames by the wall clock there.
void BusyTime::start() {}

std::optional<double> BusyTime::secondsSinceStart() const {
    return std::nullopt;
}
