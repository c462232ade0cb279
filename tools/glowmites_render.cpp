// glowmites-render: runs the real World without a window and writes its frames as PNG files.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <new>
#include <string>
#include <variant>

#include "saver/settings.h"
#include "tools/offscreen_frame.h"
#include "tools/render_options.h"
#include "tools/world_frames.h"

namespace {

constexpr int usageError = 2;
constexpr int runError = 1;

void complain(const std::string& message) {
    std::fprintf(stderr, "glowmites-render: %s\n", message.c_str());
}

bool write(const OffscreenFrame& frame, const std::string& path) {
    std::string error;
    if (writePng(path, frame.image(), error))
        return true;
    complain(error);
    return false;
}

// The longest time one frame took to step and draw, on the wall clock and in processor time
// (all threads of the process), the latter unaffected by other programs sharing the machine.
class SlowestFrame {
  public:
    void note(int frame, double wallSeconds, double processorSeconds) {
        if (wallSeconds > wall_) {
            wall_ = wallSeconds;
            wallFrame_ = frame;
        }
        if (processorSeconds > processor_) {
            processor_ = processorSeconds;
            processorFrame_ = frame;
        }
    }
    std::string describe(int frames) const {
        char text[160];
        std::snprintf(text, sizeof text,
                      "slowest frame %.6f s (frame %d of %d), in processor time %.6f s (frame %d)",
                      wall_, wallFrame_, frames, processor_, processorFrame_);
        return text;
    }

  private:
    double wall_ = 0;
    int wallFrame_ = 0;
    double processor_ = 0;
    int processorFrame_ = 0;
};

double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

int run(const RenderOptions& options) {
    loadSettings();
    OffscreenFrame frame(options.width, options.height);
    unsigned seed;
    if (options.seed) {
        seed = *options.seed;
    } else {
        seed = seedFromClock();
        complain("seed " + std::to_string(seed));
    }
    startWorld(options.width, options.height, seed);
    const int frames = options.frameCount();
    const double dt = 1 / options.fps;
    if (frames == 0)
        renderStillWorldFrame();
    SlowestFrame slowest;
    for (int k = 1; k <= frames; ++k) {
        const auto start = std::chrono::steady_clock::now();
        const double startProcessor = processorSeconds();
        renderWorldFrame(dt);
        slowest.note(
            k, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            processorSeconds() - startProcessor);
        if (options.every > 0 && k % options.every == 0 &&
            !write(frame, frameFileName(options.out, k)))
            return runError;
    }
    if (options.every == 0 && !write(frame, options.out))
        return runError;
    if (options.reportFrameTimes)
        complain(slowest.describe(frames));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto parsed = parseRenderOptions(args);
    if (const auto* error = std::get_if<OptionError>(&parsed)) {
        complain(error->message + " (see --help)");
        return usageError;
    }
    const auto& options = std::get<RenderOptions>(parsed);
    if (options.help) {
        std::fputs(renderUsage().c_str(), stdout);
        return 0;
    }
    try {
        return run(options);
    } catch (const std::bad_alloc&) {
        complain("not enough memory for this frame size and these settings");
        return runError;
    } catch (const std::exception& e) {
        complain(e.what());
        return runError;
    }
}
