/*
 * Prints the results to stdout as Markdown: a table with one row per population and frame rate,
 * then a table of targets with goal and verdict. Figures are looked up by benchmark name, and one
 * that did not run is NaN, which passes through the arithmetic and ends up as a dash, so a
 * filtered run still prints both tables. The worst Tail ratio is gathered while the scene rows
 * print, so that loop has to come before the targets.
 */
#include "bench/summary_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/bench_scene.h"
#include "bench/copy_bandwidth.h"
#include "bench/frame_benchmarks.h"
#include "creatures/tail.h"

namespace {

constexpr double tailGoal = 1.1;       // the Tails ÷ their indexed floor
constexpr double flatnessGoal = 0.20;  // step per sample, the most Glowmites against 1,000
constexpr double bandwidthGoal = 1.5;  // step ÷ the time to copy every sample once
constexpr double memoryGoalKiB = 10;   // per Glowmite with 60 fps Tails

// NaN is caught first, since printf would spell it out as a word. Text beyond 31 characters is cut
// off by snprintf, not written past the buffer.
std::string number(double value, int decimals) {
    if (std::isnan(value))
        return "–";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Below 10 ms three decimals, otherwise one: 0.0042 s prints as 4.200 and 0.025 s as 25.0.
std::string milliseconds(double seconds) {
    return number(seconds * 1e3, seconds < 0.01 ? 3 : 1);
}

// "–" when what was to be measured did not run (a filtered run).
const char* verdict(double measured, bool met) {
    // A comparison with NaN is false, so `met` alone would report a benchmark that did not run as
    // a missed goal.
    return std::isnan(measured) ? "–" : met ? "yes" : "**no**";
}

// Holds a reference, so a Scene must not outlive its population.
struct Scene {
    const Population& population;
    int fps;
};

// The median of the rounds' ratios: each round of the Tails runs right before its round of the
// floor, so a ratio compares two runs under much the same load from the rest of the machine.
double tailRatio(const RunResults& r, const Scene& s) {
    const std::vector<double> tails =
        r.rounds(tailBenchmarkName(s.population, s.fps, smallViewport));
    const std::vector<double> floors = r.rounds(tailFloorBenchmarkName(s.population, s.fps));
    std::vector<double> ratios;
    // Rounds pair up by index, so both lists have to stay in running order until here. Unpaired
    // rounds at the end are ignored, and if either benchmark did not run no ratio is left.
    for (std::size_t k = 0; k < tails.size() && k < floors.size(); ++k)
        ratios.push_back(tails[k] / floors[k]);
    if (ratios.empty())
        return std::nan("");
    std::sort(ratios.begin(), ratios.end());
    const std::size_t middle = ratios.size() / 2;
    // Ratios 1.02, 1.05, 1.08, 1.10 and 1.40 give 1.08, so one disturbed round does not move the
    // result. An even number of them gives the mean of the middle two.
    return ratios.size() % 2 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
}

double nanosecondsPerSample(const RunResults& r, const Population& population, int fps) {
    const std::string step = stepBenchmarkName(population, fps);
    // A step of 0.002 s over 400,000 samples gives 5 ns per sample.
    return r.seconds(step) * 1e9 / r.counter(step, "samples");
}

}  // namespace

void printSummary(const std::string& machine, const RunResults& r, const PeakMemory& peaks,
                  const FrameCheck& frames) {
    std::printf("Machine: %s\n\n", machine.c_str());
    std::printf(
        "| Glowmites | fps | samples per Tail | step ms | step ns per sample "
        "| draw 64x64 ms | Tails ms | indexed floor ms | Tails ÷ floor, median of rounds "
        "| draw 1920x1080 ms | fragments (millions) | fill floor ms | draw ÷ fill floor "
        "| Tails 1920x1080 ms | Tails ÷ fill floor | peak MiB: World | and drawn |\n");
    // The header, this separator and the row format below need the same number of cells in the
    // same order, or the Markdown table falls apart.
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    double worstTails = std::nan("");
    for (const Population& population : populations) {
        for (const int fps : frameRates) {
            const Scene s{population, fps};
            const std::string step = stepBenchmarkName(population, fps);
            const std::string fill = fillFloorBenchmarkName(population, fps);
            const double screenDraw = r.seconds(drawBenchmarkName(population, fps, screenViewport));
            const double screenTails =
                r.seconds(tailBenchmarkName(population, fps, screenViewport));
            const double tails = tailRatio(r, s);
            // NaN stands for no ratio yet, so the first measured one replaces it. A later NaN
            // compares false and cannot displace a measured worst.
            if (std::isnan(worstTails) || tails > worstTails)
                worstTails = tails;
            const auto peak = peaks.find({population.glowmites, fps});
            const bool measured = peak != peaks.end();
            // The strings behind these c_str() calls are temporaries that live until the whole
            // printf call ends, so their pointers hold just long enough.
            std::printf(
                "| %s | %d | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | "
                "%s |\n",
                populationLabel(population).c_str(), fps,
                number(r.counter(step, "samples") / r.counter(step, "glowmites"), 1).c_str(),
                milliseconds(r.seconds(step)).c_str(),
                number(nanosecondsPerSample(r, population, fps), 2).c_str(),
                milliseconds(r.seconds(drawBenchmarkName(population, fps, smallViewport))).c_str(),
                milliseconds(r.seconds(tailBenchmarkName(population, fps, smallViewport))).c_str(),
                milliseconds(r.seconds(tailFloorBenchmarkName(population, fps))).c_str(),
                number(tails, 2).c_str(), milliseconds(screenDraw).c_str(),
                number(r.counter(fill, "fragments") / 1e6, 1).c_str(),
                milliseconds(r.seconds(fill)).c_str(),
                number(screenDraw / r.seconds(fill), 2).c_str(), milliseconds(screenTails).c_str(),
                number(screenTails / r.seconds(fill), 2).c_str(),
                measured ? number(peak->second.worldKiB / 1024.0, 1).c_str() : "–",
                measured ? number(peak->second.drawnKiB / 1024.0, 1).c_str() : "–");
        }
    }

    // The order of `populations` matters: the target texts say 1,000 literally, so entry 1 has to
    // be that population, and entry 2 is treated as the largest.
    const Population& thousand = populations[1];
    const Population& most = populations[2];
    const std::string mostLabel = populationLabel(most);
    // Ratios get three decimals, so that one just past its goal does not print as the goal.
    std::printf("\n| Target | Measured | Goal | Met |\n|---|---|---|---|\n");
    std::printf(
        "| Tails ÷ their indexed floor, 64x64, median of the rounds, worst scene | %s | ≤ %.2f | "
        "%s |\n",
        number(worstTails, 3).c_str(), tailGoal, verdict(worstTails, worstTails <= tailGoal));
    // Growth is held to the goal on both sides of 1: 4.5 ns against 5 ns gives 0.9 and passes,
    // while 3.5 against 5 gives 0.7 and misses.
    for (const int fps : frameRates) {
        const double growth =
            nanosecondsPerSample(r, most, fps) / nanosecondsPerSample(r, thousand, fps);
        std::printf("| step per sample, %s ÷ 1,000 Glowmites, %d fps | %s | 1 ± %.2f | %s |\n",
                    mostLabel.c_str(), fps, number(growth, 3).c_str(), flatnessGoal,
                    verdict(growth, std::fabs(growth - 1) <= flatnessGoal));
    }
    const int fastest = frameRates[1];
    const std::string bigStep = stepBenchmarkName(most, fastest);
    const double bytesPerSecond = copyBufferBytes / r.seconds(copyBenchmarkName);
    const double sampleBytes = r.counter(bigStep, "samples") * sizeof(TailPoint);
    // The bound is in seconds: 240 MB of samples at 12 GB/s take 20 ms, so a step of 25 ms has a
    // ratio of 1.25.
    const double bound = sampleBytes / bytesPerSecond;
    const double bandwidthRatio = r.seconds(bigStep) / bound;
    std::printf(
        "| step at %s Glowmites, %d fps ÷ time to copy every sample once (%s MB at %s GB/s: "
        "%s ms) | %s | ≤ %.1f | %s |\n",
        mostLabel.c_str(), fastest, number(sampleBytes / 1e6, 1).c_str(),
        number(bytesPerSecond / 1e9, 1).c_str(), milliseconds(bound).c_str(),
        number(bandwidthRatio, 3).c_str(), bandwidthGoal,
        verdict(bandwidthRatio, bandwidthRatio <= bandwidthGoal));
    const auto big = peaks.find({most.glowmites, fastest});
    const auto small = peaks.find({thousand.glowmites, fastest});
    const bool measured = big != peaks.end() && small != peaks.end();
    // Subtracting the two peaks cancels the memory both runs have in common: 36,000 KiB more for
    // 9,000 more Glowmites is 4 KiB each. The cast keeps the division from dropping the fraction,
    // and `measured` guards both iterators, which may be end().
    const auto perGlowmite = [&](long MemoryPeaks::*peak) {
        return measured ? static_cast<double>(big->second.*peak - small->second.*peak) /
                              (most.glowmites - thousand.glowmites)
                        : std::nan("");
    };
    const double world = perGlowmite(&MemoryPeaks::worldKiB);
    const double drawn = perGlowmite(&MemoryPeaks::drawnKiB);
    std::printf(
        "| memory per Glowmite, %d fps: growth of the World's peak from 1,000 to %s "
        "Glowmites | %s KiB | ≤ %.0f KiB | %s |\n",
        fastest, mostLabel.c_str(), number(world, 2).c_str(), memoryGoalKiB,
        verdict(world, world <= memoryGoalKiB));
    std::printf(
        "| the same with two frames drawn (the rasteriser's share varies from run to run) | %s "
        "KiB | ≤ %.0f KiB | %s |\n",
        number(drawn, 2).c_str(), memoryGoalKiB, verdict(drawn, drawn <= memoryGoalKiB));
    // Correct as long as `differences` holds one entry per differing frame.
    const int same = frames.frames - static_cast<int>(frames.differences.size());
    // With no frames compared `differences` may be empty too, which would read as a met goal, so
    // this case gets its own row.
    if (frames.frames == 0) {
        std::printf("| frames identical to the reference | not compared: drawn by %s | all | – |\n",
                    frames.renderer.c_str());
    } else {
        std::printf("| frames identical to the reference | %d of %d | all | %s |\n", same,
                    frames.frames, verdict(frames.frames, frames.differences.empty()));
    }
    // The leading newline ends the table and makes each message a paragraph of its own.
    for (const std::string& difference : frames.differences)
        std::printf("\nFrame differs: %s\n", difference.c_str());
}
