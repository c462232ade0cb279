/*
 * Sets up and draws the global World in the current OpenGL context: startWorld comes first, then
 * frame calls that clear and draw, stepping or not.
 */
#include "tools/world_frames.h"

#include <GL/gl.h>

#include <chrono>

#include "util/utils.h"
#include "world/world.h"

unsigned seedFromClock() {
    const auto ticks = std::chrono::system_clock::now().time_since_epoch();
    // Narrowing keeps the low bits, which change fastest.
    return static_cast<unsigned>(
        std::chrono::duration_cast<std::chrono::microseconds>(ticks).count());
}

void startWorld(int width, int height, unsigned seed) {
    glViewport(0, 0, width, height);
    world.setupView(width, height);
    // Must precede populate, which draws from this generator.
    seedRandom(seed);
    world.populate();
}

namespace {

void drawWorld() {
    world.applyCamera();
    world.draw();
    // Blocks until rendering completes, so a caller's timing includes it.
    glFinish();
}

}  // namespace

void renderWorldFrame(double dt) {
    glClear(GL_COLOR_BUFFER_BIT);
    world.step(dt);
    drawWorld();
}

void renderStillWorldFrame() {
    glClear(GL_COLOR_BUFFER_BIT);
    drawWorld();
}
