/*
 * Measures a scene's memory in a second run of this program. peakMemory passes the scene as
 * arguments, collects the child's stdout through a pipe and parses it; runPeakMemoryChild is the
 * other end, which builds the scene, draws it and prints the two peaks. The order of the arguments
 * and the format of the printed line are a contract between the two, so they have to change
 * together.
 */
#include "bench/peak_memory.h"

#include <GL/gl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/proc_field.h"
#include "world/world.h"

extern char** environ;

int runPeakMemoryChild(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "%s needs glowmites, defaults, fps, width and height\n",
                     peakMemoryMode);
        return 2;
    }
    const SceneKey key{{std::atoi(argv[0]), std::atoi(argv[1]) != 0},
                       std::atoi(argv[2]),
                       {std::atoi(argv[3]), std::atoi(argv[4])}};
    // "VmHWM:	  123456 kB"
    const auto highWaterKiB = [] {
        // atol stops at the blank before the unit, leaving the number of KiB.
        return std::atol(procField("/proc/self/status", "VmHWM").c_str());
    };
    useScene(key);
    // Read before any drawing; the mark only rises, so a later reading would include the
    // rasteriser's memory.
    const long populated = highWaterKiB();
    for (int frame = 0; frame < 2; ++frame) {
        world.applyCamera();
        world.draw();
        // Waits for the rasteriser, so that the memory it needs for the frame is in the second
        // reading.
        glFinish();
    }
    std::printf("%ld %ld\n", populated, highWaterKiB());
    return 0;
}

MemoryPeaks peakMemory(const SceneKey& key) {
    std::vector<std::string> args = {"/proc/self/exe",
                                     peakMemoryMode,
                                     std::to_string(key.population.glowmites),
                                     key.population.defaults ? "1" : "0",
                                     std::to_string(key.fps),
                                     std::to_string(key.viewport.width),
                                     std::to_string(key.viewport.height)};
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must stay unchanged until the child is
    // started.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("cannot make a pipe for the peak-memory run");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t child;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must be closed before reading: read reports the end only
    // when no writer is left, and the loop would otherwise wait forever.
    close(pipeEnds[1]);
    std::string out;
    char chunk[64];
    for (ssize_t n; spawned == 0 && (n = read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        out.append(chunk, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    // Checked only now, so that both pipe ends are closed before throwing.
    if (spawned != 0)
        throw std::runtime_error("cannot start the peak-memory run");
    int status = 0;
    MemoryPeaks peaks{};
    // A result counts only if the child exited normally with status 0 and printed both numbers.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(out.c_str(), "%ld %ld", &peaks.worldKiB, &peaks.drawnKiB) != 2)
        throw std::runtime_error("the peak-memory run failed");
    return peaks;
}
