#pragma once

// Gathers the ribbons of the Tails that draw while it is open and draws them when it closes,
// in one call for every mesh's worth of segments, so that the rasteriser sets up a few large
// draws rather than one per Tail. The scene is blended additively, so the order in which the
// ribbons reach the frame cannot show in it. One batch is open at a time; it draws under the
// matrices current when it closes.

class Tail;

class TailBatch {
  public:
    TailBatch();
    ~TailBatch();
    TailBatch(const TailBatch&) = delete;
    TailBatch& operator=(const TailBatch&) = delete;

    // The open batch, or none.
    static TailBatch* open();

    void add(const Tail& tail);
};
