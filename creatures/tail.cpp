#include "creatures/tail.h"

#include <GL/gl.h>

#include <algorithm>

#include "creatures/bait.h"
#include "creatures/glowmite.h"
#include "util/prefetch.h"
#include "world/world.h"

bool Tail::update(double dt) {
    // Copied once: the stores into the samples below could otherwise alias them.
    const double length = world.settings.tail_length;
    const Vec3 wind = world.wind;
    const double ageLimit = world.tailAgeLimit;
    while (!points.empty() && (points.back().age >= length || points.back().age >= ageLimit))
        points.pop_back();
    // Within the World's share of samples per Tail, room for the new one included; the oldest
    // go first.
    const std::size_t most = owner ? world.tailSampleLimit - 1 : world.tailSampleLimit;
    while (points.size() > most)
        points.pop_back();
    for (const auto run : points.runs()) {
        for (TailPoint& p : run) {
            p.age += dt;
            const double t = p.age / length;
            p.position += wind * (t * t);
        }
    }
    if (!owner)
        return points.empty();
    points.push_front({owner->position, owner->rgba, 0, owner->leader->glowTails});
    return false;
}

void Tail::prefetch() const {
    // The oldest sample, for the expiry, and the first samples from the newest on; after a
    // few kilobytes the processor's own prefetcher keeps up with the walk.
    constexpr std::size_t aheadBytes = 4096;
    if (points.empty())
        return;
    ::prefetch(&points.back(), sizeof(TailPoint));
    const auto newest = points.runs()[0];
    ::prefetch(newest.data(), std::min(newest.size_bytes(), aheadBytes));
}

void Tail::draw() {
    if (points.size() < 2)
        return;
    const Settings& s = world.settings;
    const double w = s.tail_width;
    const double g = s.tail_width * s.glow_factor;
    const double smearScale = 2 * s.fsize * world.wind.x;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const TailPoint& a = points[i];
        const TailPoint& b = points[i + 1];
        const double t = a.age / s.tail_length;
        const double smear = smearScale * t * t;
        const float alpha = static_cast<float>(std::min(0.9 - t, s.tail_opaq));
        const double eL = smear > 0 ? 0 : smear;
        const double eR = smear > 0 ? smear : 0;
        const double ha = a.glow ? g : w;
        const double hb = b.glow ? g : w;
        glBegin(GL_QUAD_STRIP);
        glColor4f(a.rgba.red, a.rgba.green, a.rgba.blue, 0);
        glVertex3d(a.position.x - ha + eL, a.position.y, a.position.z);
        glColor4f(b.rgba.red, b.rgba.green, b.rgba.blue, 0);
        glVertex3d(b.position.x - hb + eL, b.position.y, b.position.z);
        glColor4f(a.rgba.red, a.rgba.green, a.rgba.blue, alpha);
        glVertex3d(a.position.x, a.position.y, a.position.z);
        glColor4f(b.rgba.red, b.rgba.green, b.rgba.blue, alpha);
        glVertex3d(b.position.x, b.position.y, b.position.z);
        glColor4f(a.rgba.red, a.rgba.green, a.rgba.blue, 0);
        glVertex3d(a.position.x + ha + eR, a.position.y, a.position.z);
        glColor4f(b.rgba.red, b.rgba.green, b.rgba.blue, 0);
        glVertex3d(b.position.x + hb + eR, b.position.y, b.position.z);
        glEnd();
    }
}
