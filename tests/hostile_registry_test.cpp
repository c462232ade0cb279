// Every registry value stored alone at the edges of its 32-bit range, all others at their
// defaults: the offscreen renderer must still run its frames and end normally, within a memory
// bound and without a frame that takes more than a second.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "saver/settings.h"
#include "support/child_process.h"
#include "support/stored_settings.h"
#include "support/temp_config.h"
#include "world/limits.h"

namespace {

using namespace std::chrono_literals;

constexpr std::int32_t edgeValues[] = {INT32_MIN, -1, 0, 1, INT32_MAX};

// 300 frames of 64x64 pixels.
const std::vector<std::string> renderArguments = {
    "--size", "64x64", "--fps", "20", "--seconds", "15", "--seed", "1", "--report-frame-times"};
constexpr int frameCount = 300;

constexpr long memoryLimitKiB = 1024 * 1024;

// Everything is several times slower under the sanitizers, so frame times say nothing there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool framesAreTimed = false;
constexpr auto runTimeout = 1400s;
#else
constexpr bool framesAreTimed = true;
constexpr auto runTimeout = 330s;  // every frame at its bound, and start-up
#endif
constexpr double frameBoundSeconds = 1.0;

struct HostileValue {
    std::string name;
    std::int32_t stored;
};

void PrintTo(const HostileValue& value, std::ostream* out) {
    *out << value.name << " = " << value.stored;
}

// Every registry value at each edge value, in the order they are stored.
std::vector<HostileValue> hostileValues() {
    std::vector<HostileValue> values;
    for (const std::string& name : storedSettingNames()) {
        for (const std::int32_t stored : edgeValues)
            values.push_back({name, stored});
    }
    return values;
}

// Runs whose scene may grow to the Glowmite ceiling, whose frames take most of a second to draw
// on a software renderer: CTest runs them one at a time, with nothing else loading the machine.
bool reachesGlowmiteCeiling(const HostileValue& value) {
    return value.name == "maxmites" && static_cast<std::uint32_t>(value.stored) >= maxGlowmites;
}

std::vector<HostileValue> hostileValuesWhere(bool atTheCeiling) {
    std::vector<HostileValue> values;
    for (const HostileValue& value : hostileValues()) {
        if (reachesGlowmiteCeiling(value) == atTheCeiling)
            values.push_back(value);
    }
    return values;
}

// The file as the registry editor would export it, holding this one value.
std::string registryFileWith(const std::string& name, std::int32_t stored) {
    char line[64];
    std::snprintf(line, sizeof line, "\"%s\"=dword:%08" PRIx32 "\r\n", name.c_str(),
                  static_cast<std::uint32_t>(stored));
    return std::string("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Glowmites\\2.0]\r\n") + line;
}

struct RunOutcome {
    std::optional<int> status;  // none: killed by the test, see `why`
    std::string why;
    long peakKiB = 0;
    std::string errorOutput;
};

// Runs the renderer with this process's settings folder, ending it when it outgrows the memory
// limit or the time limit.
RunOutcome render(const std::string& out) {
    std::vector<std::string> argv = {GLOWMITES_RENDER_PATH};
    argv.insert(argv.end(), renderArguments.begin(), renderArguments.end());
    argv.insert(argv.end(), {"--out", out});
    ChildProcess renderer(argv);
    RunOutcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + runTimeout;
    while (!(outcome.status = renderer.waitForExit(20ms))) {
        if (renderer.residentKiB() > memoryLimitKiB) {
            outcome.why = "killed: more than 1 GiB resident";
        } else if (std::chrono::steady_clock::now() > deadline) {
            outcome.why = "killed: still running after " +
                          std::to_string(std::chrono::seconds(runTimeout).count()) + " s";
        } else {
            continue;
        }
        renderer.signal(SIGKILL);
        renderer.waitForExit(10s);
        break;
    }
    outcome.peakKiB = renderer.peakResidentKiB().value_or(0);
    outcome.errorOutput = renderer.errorOutput();
    return outcome;
}

// The seconds of "slowest frame S s (frame K of N)" when N is the run's frame count.
std::optional<double> slowestFrameSeconds(const std::string& errorOutput) {
    const std::string mark = "glowmites-render: slowest frame ";
    const std::size_t at = errorOutput.rfind(mark);
    if (at == std::string::npos)
        return std::nullopt;
    double seconds = 0;
    int frame = 0;
    int frames = 0;
    if (std::sscanf(errorOutput.c_str() + at + mark.size(), "%lf s (frame %d of %d)", &seconds,
                    &frame, &frames) != 3 ||
        frames != frameCount)
        return std::nullopt;
    return seconds;
}

// Loads the settings; what the value `name` became, as it would be stored again, and what it
// should be: `stored` itself, except that a flag is set only by 1.
std::pair<std::int32_t, std::int32_t> loadedAndExpected(const std::string& name,
                                                        std::int32_t stored) {
    loadSettings();
    const std::vector<std::string> names = storedSettingNames();
    const auto at =
        static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    const bool flag = at < settingValueCount && settingValues[at].form == StoredForm::Flag;
    return {storedSettings().at(at), flag ? stored == 1 : stored};
}

class HostileRun : public testing::TestWithParam<HostileValue> {};

TEST_P(HostileRun, RendersWithinBounds) {
    const auto& [name, stored] = GetParam();
    TempConfigHome config;  // the renderer inherits it
    config.writeRegistry(registryFileWith(name, stored));
    // The run sees the value: the file is read as meant.
    const auto [loaded, expected] = loadedAndExpected(name, stored);
    ASSERT_EQ(loaded, expected);

    const RunOutcome run = render(config.path() + "/frame.png");
    EXPECT_LT(run.peakKiB, memoryLimitKiB);
    const auto slowest = slowestFrameSeconds(run.errorOutput);
    ASSERT_EQ(run.status, 0) << run.why << "\n" << run.errorOutput;
    ASSERT_TRUE(slowest) << run.errorOutput;
    if (framesAreTimed) {
        EXPECT_LE(*slowest, frameBoundSeconds);
    }
    std::printf("%s = %d: peak %ld MiB, slowest frame %.3f s\n", name.c_str(), stored,
                run.peakKiB / 1024, *slowest);
}

std::string caseName(const testing::TestParamInfo<HostileValue>& info) {
    const std::int32_t stored = info.param.stored;
    return info.param.name + "_" + (stored < 0 ? "minus" : "") +
           std::to_string(stored < 0 ? -static_cast<std::int64_t>(stored) : stored);
}

INSTANTIATE_TEST_SUITE_P(EveryRegistryValue, HostileRun,
                         testing::ValuesIn(hostileValuesWhere(false)), caseName);
INSTANTIATE_TEST_SUITE_P(AtTheGlowmiteCeiling, HostileRun,
                         testing::ValuesIn(hostileValuesWhere(true)), caseName);

}  // namespace
