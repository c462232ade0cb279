#pragma once

// Running the World in the current OpenGL context as the saver does, one frame at a time.

// A seed that differs from run to run: the wall clock in microseconds.
unsigned seedFromClock();

// Viewport and view for a frame of this size, then the World populated from `seed`. The
// Settings are whatever the World holds (loadSettings first for the user's own).
void startWorld(int width, int height, unsigned seed);

// One frame: clear, step the World by dt seconds, camera, draw, finish.
void renderWorldFrame(double dt);

// The World as it stands, drawn without stepping it.
void renderStillWorldFrame();
