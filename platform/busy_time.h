#pragma once

// How long the process was busy: the seconds its threads ran on a processor or were ready to
// and waited for one, summed over its threads. Unlike the wall clock it leaves out the times the
// process was stopped or the machine suspended, and the times all its threads waited on
// something else, such as a display server that does not answer; on a loaded machine it still
// counts the time a thread waited for its turn on a processor.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class BusyTime {
  public:
    // The measure begins now.
    void start();
    // The busy seconds since start(), or nothing where the system does not tell them.
    std::optional<double> secondsSinceStart() const;

  private:
    // Each thread's busy nanoseconds at the start, by thread id.
    std::vector<std::pair<long, std::uint64_t>> atStart_;
    bool known_ = false;
};
