// Every registry value stored alone at the edges of its 32-bit range, all others at their
// defaults: the offscreen renderer must still run its frames and end normally, within a memory
// bound and without a frame that takes more than a second.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "saver/settings.h"
#include "support/child_process.h"
#include "support/combined_settings.h"
#include "support/stored_settings.h"
#include "support/temp_config.h"
#include "world/world.h"

namespace {

using namespace std::chrono_literals;

constexpr std::int32_t edgeValues[] = {INT32_MIN, -1, 0, 1, INT32_MAX};

constexpr long memoryLimitKiB = 1024 * 1024;

// 300 frames of 64x64 pixels. Everything is several times slower under the sanitizers, so
// frame times say nothing there, and a few seconds of frames still reach every ceiling.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool framesAreTimed = false;
constexpr int frameCount = 40;
constexpr auto runTimeout = 600s;
#else
constexpr bool framesAreTimed = true;
constexpr int frameCount = 300;
constexpr auto runTimeout = 330s;  // every frame at its bound, and start-up
#endif
static_assert(frameCount % 20 == 0, "whole seconds at 20 frames per second");
const std::vector<std::string> renderArguments = {
    "--size", "64x64",     "--fps",
    "20",     "--seconds", std::to_string(frameCount / 20),
    "--seed", "1",         "--report-frame-times"};
constexpr double frameBoundSeconds = 1.0;

void writeRegistryFile(const std::string& configHome, const StoredValues& values) {
    std::filesystem::create_directories(configHome + "/glowmites");
    std::ofstream(configHome + "/glowmites/registry.reg", std::ios::binary)
        << registryFileWith(values);
}

struct RunOutcome {
    std::optional<int> status;  // none: killed by the test, see `why`
    std::string why;
    long peakKiB = 0;
    std::string errorOutput;
};

// Runs the renderer with `configHome` as its settings folder, ending it when it outgrows the
// memory limit or the time limit.
RunOutcome render(const std::string& configHome, const std::string& out) {
    std::vector<std::string> argv = {GLOWMITES_RENDER_PATH};
    argv.insert(argv.end(), renderArguments.begin(), renderArguments.end());
    argv.insert(argv.end(), {"--out", out});
    // One rendering thread (LP_NUM_THREADS=0 keeps Mesa's rasteriser in the caller), so that the
    // processor time of a frame is its work alone.
    ChildProcess renderer(argv, {{"XDG_CONFIG_HOME", configHome}, {"LP_NUM_THREADS", "0"}});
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

// The slowest frame in processor time, from "slowest frame W s (frame K of N), in processor
// time P s (frame J)" when N is the run's frame count. The runs are single-threaded (see
// render), so processor time is the frame's whole work, whatever else shares the machine.
std::optional<double> slowestFrameSeconds(const std::string& errorOutput) {
    const std::string mark = "glowmites-render: slowest frame ";
    const std::size_t at = errorOutput.rfind(mark);
    if (at == std::string::npos)
        return std::nullopt;
    double wall = 0;
    double processor = 0;
    int frame = 0;
    int frames = 0;
    int processorFrame = 0;
    if (std::sscanf(errorOutput.c_str() + at + mark.size(),
                    "%lf s (frame %d of %d), in processor time %lf s (frame %d)", &wall, &frame,
                    &frames, &processor, &processorFrame) != 5 ||
        frames != frameCount)
        return std::nullopt;
    return processor;
}

// What loading the settings from `configHome` makes of value `name`, and what it should make of
// `stored`: the value as the World holds it.
struct Loaded {
    double value;
    double expected;
};

Loaded loadValue(const std::string& configHome, const std::string& name, std::int32_t stored) {
    setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    loadSettings();
    for (const SettingValue& value : settingValues) {
        if (name == value.name)
            return {settingAsDouble(value, world.settings), fromStored(stored, value.form)};
    }
    for (int key = 0; key < modeKeyCount; ++key) {
        if (name == baitModeValueName(key))
            return {world.baitModeWeights.entries()[key].weight, static_cast<double>(stored)};
        if (name == majorModeValueName(key))
            return {world.majorModeWeights.entries()[key].weight, static_cast<double>(stored)};
    }
    ADD_FAILURE() << "no registry value " << name;
    return {0, 1};
}

class HostileValue : public testing::TestWithParam<std::string> {};

TEST_P(HostileValue, RendersWithinBounds) {
    const std::string& name = GetParam();
    TempConfigHome scratch;
    std::vector<std::string> configHomes;
    for (const std::int32_t stored : edgeValues) {
        SCOPED_TRACE(name + " = " + std::to_string(stored));
        const std::string configHome = scratch.path() + "/" + std::to_string(stored);
        writeRegistryFile(configHome, {{name, stored}});
        // The run sees the value: the file is read as meant.
        const Loaded loaded = loadValue(configHome, name, stored);
        ASSERT_EQ(loaded.value, loaded.expected);
        configHomes.push_back(configHome);
    }
    // One run at a time, so that a run's frames share the machine with as little as can be.
    for (std::size_t i = 0; i < configHomes.size(); ++i) {
        const std::int32_t stored = edgeValues[i];
        SCOPED_TRACE(name + " = " + std::to_string(stored));
        const RunOutcome run = render(configHomes[i], configHomes[i] + "/frame.png");
        EXPECT_LT(run.peakKiB, memoryLimitKiB);
        const auto slowest = slowestFrameSeconds(run.errorOutput);
        if (run.status != 0 || !slowest) {
            ADD_FAILURE() << "exit status " << testing::PrintToString(run.status) << " " << run.why
                          << "\n"
                          << run.errorOutput;
            continue;
        }
        if (framesAreTimed) {
            EXPECT_LE(*slowest, frameBoundSeconds);
        }
        std::printf("%s = %d: peak %ld MiB, slowest frame %.3f s\n", name.c_str(), stored,
                    run.peakKiB / 1024, *slowest);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRegistryValue, HostileValue, testing::ValuesIn(storedSettingNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

// Each combination's frames must keep to the same bounds as one value alone.
class HostileCombination : public testing::TestWithParam<SettingsCombination> {};

TEST_P(HostileCombination, RendersWithinBounds) {
    TempConfigHome scratch;
    writeRegistryFile(scratch.path(), GetParam().values);
    const RunOutcome run = render(scratch.path(), scratch.path() + "/frame.png");
    EXPECT_LT(run.peakKiB, memoryLimitKiB);
    const auto slowest = slowestFrameSeconds(run.errorOutput);
    ASSERT_TRUE(run.status == 0 && slowest)
        << "exit status " << testing::PrintToString(run.status) << " " << run.why << "\n"
        << run.errorOutput;
    if (framesAreTimed) {
        EXPECT_LE(*slowest, frameBoundSeconds);
    }
    std::printf("%s: peak %ld MiB, slowest frame %.3f s\n", GetParam().name, run.peakKiB / 1024,
                *slowest);
}

INSTANTIATE_TEST_SUITE_P(Combined, HostileCombination, testing::ValuesIn(hostileCombinations()),
                         [](const testing::TestParamInfo<SettingsCombination>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

// A value of any type may hold no bytes at all (the registry editor writes "hex:" and
// "hex(4):" for such values). Reading one stands for a value that is not there: the setting
// keeps its default, and nothing reads or copies from the missing bytes.
TEST(EmptyRegistryValue, OfEveryTypeLeavesTheDefaults) {
    const std::vector<std::string> emptyValues = {
        "hex:",    "hex(0):", "hex(1):", "hex(2):",       "hex(3):",
        "hex(4):", "hex(7):", "hex(b):", "hex(ffffffff):"};
    TempConfigHome scratch;
    const std::vector<std::string> names = storedSettingNames();
    loadSettings();
    const StoredSettings defaults = storedSettings();
    const std::string header = registryFileWith({});
    for (const std::string& empty : emptyValues) {
        SCOPED_TRACE(empty);
        std::string file = header;
        for (const std::string& name : names)
            file += "\"" + name + "\"=" + empty + "\r\n";
        scratch.writeRegistry(file);
        loadSettings();
        EXPECT_EQ(storedSettings(), defaults);
    }
    // The renderer, with every type among its values at once.
    std::string file = header;
    for (std::size_t i = 0; i < names.size(); ++i)
        file += "\"" + names[i] + "\"=" + emptyValues[i % emptyValues.size()] + "\r\n";
    scratch.writeRegistry(file);
    const RunOutcome run = render(scratch.path(), scratch.path() + "/frame.png");
    EXPECT_EQ(run.status, 0) << run.why << "\n" << run.errorOutput;
    EXPECT_EQ(run.errorOutput.find("runtime error"), std::string::npos) << run.errorOutput;
}
