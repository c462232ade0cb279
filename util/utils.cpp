/*
 * Holds the random generator and the helpers built on it, along with colour conversion, a weighted
 * table and a queue of timed events. Every draw goes through randomValue and advances one shared
 * state, so the number and order of draws decide all later values after a given seed.
 * WeightedTable::choose takes its draw from the same sequence, whereas EventQueue uses no
 * randomness and is driven by the times its caller passes in.
 */
#include "util/utils.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::uint32_t generatorState = 1;

[[noreturn]] void failCheck(const char* expression, const char* function, int line) {
    std::fprintf(stderr, "utils.cpp:%d: %s: Assertion `%s' failed.\n", line, function, expression);
    std::abort();
}

}  // namespace

void seedRandom(unsigned seed) { generatorState = seed; }

int randomValue() {
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. From seed 1 the state
    // becomes 2745024, and its bits from 16 up give 41.
    generatorState = generatorState * 214013u + 2531011u;
    return static_cast<int>((generatorState >> 16) & 0x7FFF);
}

double randomUnit() { return randomValue() / 32768.0; }

int randomIntExcept(int lo, int hi, int excluded) {
    // Checked in every build: with lo == hi the loop below could never end.
    if (lo == hi) failCheck("lo != hi", __func__, __LINE__);
    const double n = static_cast<double>(hi - lo + 1);
    for (;;) {
        // Drawing again keeps the remaining values equally likely. For 1..3 without 2, a unit
        // value of 0.5 gives 1 + 1 = 2, which is thrown away.
        const int r = lo + static_cast<int>(randomUnit() * n);
        if (r != excluded) return r;
    }
}

void clampComponents(Vec3& v, double limit) {
    for (double* c : {&v.x, &v.y, &v.z}) {
        if (*c > limit) {
            *c = limit;
        } else if (*c < -limit) {
            *c = -limit;
        }
    }
}

float wrappedHue(float hue) {
    // fmod gives what subtracting whole turns one by one gives, but in one step, so that even
    // a huge hue wraps at once.
    if (!std::isfinite(hue)) return 0;
    if (hue > 360) {
        const double h = std::fmod(static_cast<double>(hue), 360.0);
        // A whole number of turns stays at the top end: 720 becomes 360, while 725 becomes 5.
        return h == 0 ? 360.0f : static_cast<float>(h);
    }
    if (hue < 0) {
        const double h = std::fmod(static_cast<double>(hue), 360.0) + 360.0;
        // -30 becomes 330. Whole negative turns, and negatives so small that adding 360 rounds to
        // 360, become 0.
        return h >= 360 ? 0.0f : static_cast<float>(h);
    }
    return hue;
}

Rgba hsvToRgb(const Hsva& c) {
    Rgba out;
    out.alpha = c.alpha;
    // With almost no saturation the colour is a grey, and the hue plays no part.
    if (std::fabs(static_cast<double>(c.saturation)) < 1e-6) {
        out.red = out.green = out.blue = c.value;
        return out;
    }
    float h = c.hue;
    if (h == 360.0f) h = 0.0f;
    const float x = h / 60.0f;
    const double whole = std::floor(static_cast<double>(x));
    const double f = std::isfinite(x) ? x - whole : 0;
    // Every sector other than 0..4 takes the last row; outside 0..5 (or for a NaN hue) the
    // conversion to int would be undefined, so those go straight to the last row.
    const int i = whole >= 0 && whole < 6 ? static_cast<int>(whole) : 5;
    const double s = c.saturation;
    const double v = c.value;
    // p, q and t are the lowest, falling and rising channels of a sector. Hue 90 with saturation
    // and value 1 gives x = 1.5, so sector 1 with f = 0.5, and the colour is (0.5, 1, 0).
    const float p = static_cast<float>(v * (1 - s));
    const float q = static_cast<float>(v * (1 - s * f));
    const float t = static_cast<float>(v * (1 - s * (1 - f)));
    const float vf = c.value;
    switch (i) {
        case 0: out.red = vf, out.green = t, out.blue = p; break;
        case 1: out.red = q, out.green = vf, out.blue = p; break;
        case 2: out.red = p, out.green = vf, out.blue = t; break;
        case 3: out.red = p, out.green = q, out.blue = vf; break;
        case 4: out.red = t, out.green = p, out.blue = vf; break;
        default: out.red = vf, out.green = p, out.blue = q; break;
    }
    return out;
}

void WeightedTable::append(int key, double weight) {
    total_ += weight;
    entries_.push_back({key, weight});
}

void WeightedTable::setWeight(int key, double weight) {
    for (WeightedEntry& e : entries_) {
        if (e.key == key) {
            // Adding the difference keeps the total current without summing every entry again.
            total_ = (weight - e.weight) + total_;
            e.weight = weight;
            return;
        }
    }
    append(key, weight);
}

void WeightedTable::clear() {
    entries_.clear();
    total_ = 0;
}

int WeightedTable::choose() const {
    const double target = randomUnit() * total_;
    double s = 0;
    for (const WeightedEntry& e : entries_) {
        s += e.weight;
        // The strict comparison keeps a leading zero-weight entry from being picked at target 0.
        // With weights 1 and 3, a target of 1 passes over the first entry and picks the second.
        if (s > target) return e.key;
    }
    return -1;
}

void EventQueue::schedule(int event, double dueTime) {
    auto it = entries_.begin();
    while (it != entries_.end() && it->dueTime <= dueTime) ++it;
    // The scan has passed all entries due at the same time or earlier: a new event due at 2 among
    // 1, 2, 3 goes just before 3.
    entries_.insert(it, {event, dueTime});
}

bool EventQueue::isDue(double now) const { return !entries_.empty() && now >= entries_.front().dueTime; }

int EventQueue::popFront() {
    // The queue must not be empty here, as front and pop_front are undefined on an empty deque.
    const int event = entries_.front().event;
    entries_.pop_front();
    return event;
}

void EventQueue::clear() { entries_.clear(); }
