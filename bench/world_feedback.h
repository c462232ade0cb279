#pragma once

// What drawing the World hands to the rasteriser, as GL feedback reports it.

#include <GL/gl.h>

#include <vector>

// Everything GL feedback (GL_3D_COLOR) reports for world.draw() under the current matrices and
// viewport: per polygon a token, its vertex count and per vertex window x, y, z and RGBA.
std::vector<GLfloat> feedbackOfWorldDraw();
