/*
 * Counts the fragments of one World draw by wrapping it in an occlusion query, whose entry points
 * are looked up by name on each call; the context must be current and the camera applied
 * beforehand.
 */
#include "bench/fill_floor.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <stdexcept>
#include <string>

#include "world/world.h"

namespace {

// Queries are OpenGL 1.5, beyond what the saver itself uses, so they are looked up here.
template <typename Function>
Function entryPoint(const char* name) {
    const auto function = reinterpret_cast<Function>(OSMesaGetProcAddress(name));
    if (!function)
        throw std::runtime_error(std::string("no ") + name + " in this OpenGL");
    return function;
}

}  // namespace

std::uint64_t fragmentsOfWorldDraw() {
    // All lookups come before the query is created, so a missing one throws with nothing to
    // delete.
    const auto genQueries = entryPoint<PFNGLGENQUERIESPROC>("glGenQueries");
    const auto beginQuery = entryPoint<PFNGLBEGINQUERYPROC>("glBeginQuery");
    const auto endQuery = entryPoint<PFNGLENDQUERYPROC>("glEndQuery");
    const auto queryResult = entryPoint<PFNGLGETQUERYOBJECTUIVPROC>("glGetQueryObjectuiv");
    const auto deleteQueries = entryPoint<PFNGLDELETEQUERIESPROC>("glDeleteQueries");
    GLuint query = 0;
    genQueries(1, &query);
    beginQuery(GL_SAMPLES_PASSED, query);
    world.draw();
    endQuery(GL_SAMPLES_PASSED);
    GLuint fragments = 0;
    // Asking for GL_QUERY_RESULT waits until the draw's count is final, so no glFinish is needed
    // first.
    queryResult(query, GL_QUERY_RESULT, &fragments);
    deleteQueries(1, &query);
    return fragments;
}
