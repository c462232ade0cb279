/*
 * Passes runs on to the console reporter while keeping their times and counters by benchmark name
 * for later lookup. Unknown names give NaN or an empty list rather than an error.
 */
#include "bench/run_results.h"

#include <algorithm>
#include <iostream>
#include <limits>

RunResults::RunResults() {
    SetOutputStream(&std::cerr);
    SetErrorStream(&std::cerr);
}

void RunResults::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // Aggregates such as the mean would otherwise count as rounds, and zero iterations would
        // divide by zero.
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
            continue;
        // The name without suffixes such as the repetition count, so repetitions and separately
        // registered rounds of one benchmark share an entry.
        const std::string& name = run.run_name.function_name;
        seconds_[name].push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
        // Counters of a later round replace the earlier ones.
        counters_[name] = run.counters;
    }
    ConsoleReporter::ReportRuns(runs);
}

double RunResults::seconds(const std::string& benchmark) const {
    const auto found = seconds_.find(benchmark);
    if (found == seconds_.end())
        return std::numeric_limits<double>::quiet_NaN();
    // The fastest round counts. The list has at least one element, since an entry is created only
    // by adding a time.
    return *std::min_element(found->second.begin(), found->second.end());
}

std::vector<double> RunResults::rounds(const std::string& benchmark) const {
    const auto found = seconds_.find(benchmark);
    return found == seconds_.end() ? std::vector<double>{} : found->second;
}

double RunResults::counter(const std::string& benchmark, const std::string& name) const {
    const auto found = counters_.find(benchmark);
    if (found == counters_.end())
        return std::numeric_limits<double>::quiet_NaN();
    const auto value = found->second.find(name);
    if (value == found->second.end())
        return std::numeric_limits<double>::quiet_NaN();
    return value->second.value;
}
