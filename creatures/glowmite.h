#pragma once

#include <memory>

#include "creatures/arrow.h"

class Bait;
class Tail;

// A follower: chases its leader Bait, takes its colour tinted by speed, drags a Tail.
class Glowmite : public Arrow {
public:
    Glowmite(Bait* leader, const Vec3& centre, double spread);
    // Hands the Tail, now without owner, to the World's fadingTails.
    ~Glowmite() override;
    void draw() override;
    void update(double dt) override;

    Bait* leader;  // not owned
    std::unique_ptr<Tail> tail;
    double followTime = 0;  // seconds since it took its current leader

private:
    void chase();
    void refreshColour();
};
