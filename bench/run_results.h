#pragma once

// Every run of the benchmarks, kept for the summary table while the console report of each
// run goes to stderr.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Every benchmark runs this many times, each draw alternating with its floors; the table shows
// the least time of them, since other work on a shared machine only ever adds time.
inline constexpr int benchmarkRounds = 5;

class RunResults : public benchmark::ConsoleReporter {
  public:
    RunResults();
    void ReportRuns(const std::vector<Run>& runs) override;

    // The least real seconds per iteration of all runs of the benchmark; NaN when it did not
    // run.
    double seconds(const std::string& benchmark) const;
    // The real seconds per iteration of each run of the benchmark, in the order they ran.
    std::vector<double> rounds(const std::string& benchmark) const;
    // A counter of the benchmark's last run; NaN when it did not run.
    double counter(const std::string& benchmark, const std::string& name) const;

  private:
    std::map<std::string, std::vector<double>> seconds_;
    std::map<std::string, benchmark::UserCounters> counters_;
};
