#pragma once

// Mesa's software rasteriser (llvmpipe) starts one thread per processor. A light scene holds its
// frame rate with none, rasterised in the saver's own thread, for the least CPU per frame:
// threads cost in handing work over and in waiting for it. llvmpipe reads LP_NUM_THREADS from
// the environment when the first OpenGL screen is made, so a host chooses before its first GLX
// or EGL call that could make one.

#include <optional>

struct Settings;

// The threads for `fps` frames a second of `width` x `height` pixels of the scene `settings`
// ask for; none where Mesa's own choice is to stay.
std::optional<int> softwareRasteriserThreads(const Settings& settings, double fps, int width,
                                             int height);

// Sets LP_NUM_THREADS for `settings` at the global fps, drawn `width` x `height` pixels large,
// when the software rasteriser draws: when the display offers no direct rendering on a
// graphics device (`displayRendersInSoftware`) or LIBGL_ALWAYS_SOFTWARE asks for it. A user who
// has set LP_NUM_THREADS or LP_NATIVE_VECTOR_WIDTH has tuned llvmpipe already and keeps it as
// it is.
void chooseSoftwareRasteriserThreads(const Settings& settings, int width, int height,
                                     bool displayRendersInSoftware);
