// The soak tool glowmites-soak: its command line, and a short soak that must report and pass.

#include "tools/soak_options.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "support/child_process.h"

namespace {

using namespace std::chrono_literals;

TEST(SoakOptions, AcceptedCommandLines) {
    struct Case {
        std::vector<std::string_view> args;
        double hours;
        // Empty when no --seed was given, which keeps "no seed" distinct from any number the user
        // could pass.
        std::optional<unsigned> seed;
        long drawEvery;
        double reportSeconds;
    };
    const Case cases[] = {
        {{}, 24, {}, 100, 3600},
        {{"--hours", "0.5", "--seed", "7", "--draw-every", "0", "--report-every", "60"},
         0.5,
         7u,
         0,
         60},
        {{"--hours", "8784", "--draw-every", "1"}, 8784, {}, 1, 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto result = parseSoakOptions(c.args);
        // The streamed message is evaluated only when the assertion fails. That matters here,
        // since std::get throws if the variant does not hold an OptionError.
        ASSERT_TRUE(std::holds_alternative<SoakOptions>(result))
            << std::get<OptionError>(result).message;
        const SoakOptions& o = std::get<SoakOptions>(result);
        EXPECT_EQ(o.hours, c.hours);
        EXPECT_EQ(o.seed, c.seed);
        EXPECT_EQ(o.drawEvery, c.drawEvery);
        EXPECT_EQ(o.reportSeconds, c.reportSeconds);
        EXPECT_FALSE(o.help);
    }
    // "--bogus" is refused on its own, as the next test shows, but after --help it no longer
    // matters: the result is still a set of options with help set.
    const auto help = parseSoakOptions({"--hours", "1", "--help", "--bogus"});
    ASSERT_TRUE(std::holds_alternative<SoakOptions>(help));
    EXPECT_TRUE(std::get<SoakOptions>(help).help);
}

TEST(SoakOptions, RefusedCommandLines) {
    // The texts are compared in full, because they are what the user sees: the option, the range
    // it accepts and the value as typed. The cases sit on the edges of the ranges, such as 8785
    // hours against the 8784 accepted above, and include text that a lenient number parser would
    // let through, such as "nan", or "2.5" for a whole number.
    const struct {
        std::vector<std::string_view> args;
        std::string message;
    } cases[] = {
        {{"--bogus"}, "unknown argument '--bogus'"},
        {{"24"}, "unknown argument '24'"},
        {{"--hours"}, "--hours needs a value"},
        {{"--hours", "0"}, "--hours needs a number of hours above 0 and at most 8784, not '0'"},
        {{"--hours", "8785"},
         "--hours needs a number of hours above 0 and at most 8784, not '8785'"},
        {{"--hours", "nan"}, "--hours needs a number of hours above 0 and at most 8784, not 'nan'"},
        {{"--seed", "-1"}, "--seed needs a whole number from 0 to 4294967295, not '-1'"},
        {{"--draw-every", "-1"}, "--draw-every needs a whole number of steps, 0 or more, not '-1'"},
        {{"--draw-every", "2.5"},
         "--draw-every needs a whole number of steps, 0 or more, not '2.5'"},
        {{"--report-every", "0"}, "--report-every needs a number of seconds above 0, not '0'"},
        {{"--leak", "-1"}, "--leak needs a whole number of KiB, 0 or more, not '-1'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto result = parseSoakOptions(c.args);
        ASSERT_TRUE(std::holds_alternative<OptionError>(result));
        EXPECT_EQ(std::get<OptionError>(result).message, c.message);
    }
}

// Six minutes of world time, reported every two.
TEST(Soak, AShortSoakReportsEachPeriodAndPasses) {
    // The sanitizer's quarantine of freed memory would count as growth.
    ChildProcess soak({GLOWMITES_SOAK_PATH, "--hours", "0.1", "--report-every", "120", "--seed",
                       "5", "--draw-every", "100"},
                      {{"ASAN_OPTIONS", "quarantine_size_mb=0"}});
    ASSERT_EQ(soak.waitForExit(120s), 0) << soak.errorOutput();
    // Silent because --seed was given; the test below describes the seed line that otherwise goes
    // here.
    EXPECT_EQ(soak.errorOutput(), "");
    std::istringstream lines(soak.output());
    std::vector<std::string> reports;
    std::string summary;
    // Sorts the output into one report per period, recognised by its "hour " prefix, and
    // everything else, which forms the closing summary.
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("hour "))
            reports.push_back(line);
        else
            summary += line + "\n";
    }
    // 0.1 hours are 360 s, so a report every 120 s makes three. The first comes at 120 / 3600 =
    // 0.033 hours, printed as 0.03, and the last at 0.10. This has to be an ASSERT, as the lines
    // below index the vector.
    ASSERT_EQ(reports.size(), 3u) << soak.output();
    EXPECT_TRUE(reports[0].starts_with("hour 0.03: baits ")) << reports[0];
    EXPECT_TRUE(reports[2].starts_with("hour 0.10: baits ")) << reports[2];
    for (const std::string& report : reports) {
        for (const char* part : {"glowmites ", "(limits 100..175)", "fading tails ", "resident "})
            EXPECT_NE(report.find(part), std::string::npos) << report;
    }
    EXPECT_TRUE(summary.starts_with("major events by key: ")) << summary;
    EXPECT_NE(summary.find("lowest heap in use: "), std::string::npos) << summary;
}

// Its seed goes to stderr and its reports to stdout; with their reader gone it soaks on.
TEST(Soak, AGoneOutputReaderStopsNothing) {
    // 0.02 hours are 72 s, which leaves room for two reports 36 s apart. Writing to a pipe without
    // a reader raises SIGPIPE, which by default ends the process, so an exit status of 0 shows
    // that the soak outlived its failed writes.
    ChildProcessOptions options;
    options.readersGone = true;
    ChildProcess soak(
        {GLOWMITES_SOAK_PATH, "--hours", "0.02", "--report-every", "36", "--draw-every", "100"},
        {{"ASAN_OPTIONS", "quarantine_size_mb=0"}}, options);
    EXPECT_EQ(soak.waitForExit(120s), 0);
}

// Whatever the scene does, the allocator's high-water marks pass and a leak fails.
TEST(Soak, TheMemoryCheckTellsALeakFromTheScenesUpsAndDowns) {
    // Seed 5 appears both with and without a leak, so in that pair the leak alone accounts for the
    // different exit status. The other seeds give the check different scenes in which it must not
    // raise a false alarm.
    const struct {
        const char* seed;
        const char* leakKiB;
        int status;
    } cases[] = {{"2", "0", 0},  {"3", "0", 0}, {"6", "0", 0},   {"9", "0", 0},
                 {"12", "0", 0}, {"5", "0", 0}, {"5", "2048", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("seed ") + c.seed + ", leak " + c.leakKiB + " KiB");
        ChildProcess soak({GLOWMITES_SOAK_PATH, "--hours", "0.1", "--report-every", "120", "--seed",
                           c.seed, "--draw-every", "100", "--leak", c.leakKiB},
                          {{"ASAN_OPTIONS", "quarantine_size_mb=0"}});
        ASSERT_EQ(soak.waitForExit(120s), c.status) << soak.output() << soak.errorOutput();
        // A status of 1 could have another cause, so the message must also show that it was the
        // memory check that failed.
        if (c.status != 0) {
            EXPECT_NE(soak.errorOutput().find("the lowest heap in use rose by"), std::string::npos)
                << soak.errorOutput();
        }
    }
}

}  // namespace
