// glowmites-render: runs the real World without a window and writes its frames as PNG files.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <new>
#include <string>

#include "saver/settings.h"
#include "tools/offscreen_frame.h"
#include "tools/render_options.h"
#include "tools/tool_main.h"
#include "tools/world_frames.h"

namespace {

constexpr const char* program = "glowmites-render";

bool write(const OffscreenFrame& frame, const std::string& path) {
    std::string error;
    if (writePng(path, frame.image(), error))
        return true;
    complain(program, error);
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

// Whether every file the run writes can be written, checked before its first frame.
bool canWriteOutput(const RenderOptions& options) {
    std::string checkedFolder;
    std::string error;
    bool writable = true;
    if (options.every == 0) {
        writable = canWritePng(options.out, checkedFolder, error);
    } else {
        const int frames = options.frameCount();
        for (long long k = options.every; writable && k <= frames; k += options.every)
            writable =
                canWritePng(frameFileName(options.out, static_cast<int>(k)), checkedFolder, error);
    }
    if (!writable)
        complain(program, error);
    return writable;
}

int renderFrames(const RenderOptions& options) {
    if (!canWriteOutput(options))
        return runFailed;
    loadSettings();
    OffscreenFrame frame(options.width, options.height);
    startWorld(options.width, options.height, chooseSeed(program, options.seed));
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
            return runFailed;
    }
    if (options.every == 0 && !write(frame, options.out))
        return runFailed;
    if (options.reportFrameTimes)
        complain(program, slowest.describe(frames));
    return 0;
}

// Running out of memory comes from the frame size and settings the user chose.
int run(const RenderOptions& options) {
    try {
        return renderFrames(options);
    } catch (const std::bad_alloc&) {
        complain(program, "not enough memory for this frame size and these settings");
        return runFailed;
    }
}

}  // namespace

int main(int argc, char** argv) {
    return toolMain(program, argc, argv, parseRenderOptions, renderUsage, run);
}
