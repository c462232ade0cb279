// The World's frame work: view and camera, drawing, and advancing the simulation.

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "creatures/bait.h"
#include "creatures/glowmite.h"
#include "creatures/glyph_batch.h"
#include "creatures/tail.h"
#include "creatures/tail_batch.h"
#include "util/prefetch.h"
#include "util/quaternion.h"
#include "world/limits.h"
#include "world/world.h"

void World::setupView(int width, int height) {
    // A window without width or height is set up as if it were one pixel wide or high, so
    // that nothing divides by zero.
    width = std::max(width, 1);
    height = std::max(height, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(80, static_cast<float>(width) / static_cast<float>(height), 5, 2000);
    sceneBounds.z = 50;
    if (width > height) {
        sceneBounds.y = 80;
        sceneBounds.x = width * 80.0 / height;
    } else {
        sceneBounds.x = 80;
        sceneBounds.y = height * 80.0 / width;
    }
    cameraPosition = {0, 0, 3 * sceneBounds.z};
    glClearColor(0, 0, 0, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
}

void World::applyCamera() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(-cameraPosition.x, -cameraPosition.y, -cameraPosition.z);
    // A zero axis means no turn at all (before the first matrix mode, or after a whole turn);
    // it is not handed to OpenGL, which leaves a rotation about it undefined.
    if (cameraAxis != Vec3{})
        glRotated(cameraAngle, cameraAxis.x, cameraAxis.y, cameraAxis.z);
}

void World::draw() {
    // The glyphs go out together, then the Tails' ribbons (see GlyphBatch and TailBatch).
    const TailBatch tails;
    const GlyphBatch glyphs;
    for (auto& bait : baits)
        bait->draw();
    for (auto& mite : glowmites)
        mite->draw();
    for (auto& tail : fadingTails)
        tail->draw();
}

void World::step(double dt) {
    const auto subSteps =
        std::min(static_cast<std::uint32_t>(settings.fast_forward), maxSubStepsPerFrame);
    // The next sub-step is taken to update what the latest normal one did; a matrix sub-step
    // only turns the camera.
    std::uint64_t updates = 0;
    tailsCutToDrawable = false;
    for (std::uint32_t i = 0; i < subSteps; ++i) {
        const std::uint64_t next = matrixStart > 0 ? 1 : subStepUpdates;
        if (i > 0 && updates + next > maxUpdatesPerFrame)
            break;
        updates += next;
        stepOnce(dt);
    }
}

void World::stepOnce(double dt) {
    if (dt > 0.1)
        dt = 0.1;
    // A clock set back gives a negative frame time; time never runs backwards in the scene.
    if (!(dt >= 0))
        dt = 0;
    if (matrixStart > 0) {
        matrixStart += dt;
        if (matrixStart >= nextMajorTime) {
            startMajorMode(-5);
            return;
        }
        if (matrixStart - now < 0.5)
            return;
        const Quaternion q1 = quatFromAxisAngle(cameraAxis, cameraAngle * std::numbers::pi / 180);
        const Quaternion q2 = quatFromAxisAngle(matrixAxis, 0.7 * dt);
        Quaternion q = quatMultiply(q1, q2);
        // Scaled by the squared norm; q1 and q2 are unit rotations, so this only evens out
        // rounding.
        const double n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        q = {q.x / n, q.y / n, q.z / n, q.w / n};
        cameraAxis = {q.x, q.y, q.z};
        cameraAngle = 2 * std::acos(std::clamp(q.w, -1.0, 1.0)) * 180 / std::numbers::pi;
        return;
    }
    now += dt;
    if (now >= nextMajorTime)
        startMajorMode(nextMajorMode);
    if (now >= nextWindShift) {
        for (double* axis : {&windDrift.x, &windDrift.y, &windDrift.z}) {
            if (static_cast<int>(randomUnit() * 2) == 0)
                *axis = -*axis;
        }
        nextWindShift = now + 4 * settings.tail_length + 4 * settings.tail_length * randomUnit();
    }
    wind += windDrift * dt;
    clampComponents(wind, settings.wind_speed);
    // After the event, which may have added Glowmites or taken their owners from Tails.
    limitTails(dt);
    std::size_t samples = 0;
    KeptTailSamples keptSamples;
    // Counted while each Tail's oldest samples are still in the cache.
    const auto hold = [&](const Tail& tail) {
        samples += tail.points.size();
        keptSamples.add(tail, settings.tail_length);
    };
    for (std::size_t i = 0; i < baits.size(); ++i)
        baits[i]->update(dt);
    // Each Glowmite, its Tail and the Tail's samples sit in allocations of their own, and with
    // thousands of Glowmites most of a step would be spent waiting for memory. Loading the
    // Glowmite two ahead, and the samples of the next one, while this one updates hides that.
    for (std::size_t i = 0; i < glowmites.size(); ++i) {
        if (i + 2 < glowmites.size())
            prefetch(glowmites[i + 2].get(), sizeof(Glowmite));
        if (i + 1 < glowmites.size())
            glowmites[i + 1]->tail->prefetch();
        glowmites[i]->update(dt);
        hold(*glowmites[i]->tail);
    }
    // A finished Tail is deleted at once; the others close up in order.
    std::size_t kept = 0;
    for (auto& tail : fadingTails) {
        if (tail->update(dt)) {
            tail.reset();
        } else {
            hold(*tail);
            fadingTails[kept++].swap(tail);
        }
    }
    fadingTails.resize(kept);
    keptTailSamples = keptSamples;
    subStepUpdates = samples + (glowmites.size() + baits.size()) * updatesPerCreature;
}
