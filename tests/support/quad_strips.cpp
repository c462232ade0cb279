/*
 * Cuts the reported triangles into groups of four and turns each group into one strip, after
 * checking that corners the triangles have in common are equal in every field.
 */
#include "support/quad_strips.h"

#include <stdexcept>

namespace {

// Exact comparison, without tolerance: a shared corner is one vertex reported more than once.
bool same(const FeedbackVertex& a, const FeedbackVertex& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.red == b.red && a.green == b.green &&
           a.blue == b.blue && a.alpha == b.alpha;
}

}  // namespace

std::vector<QuadStrip> quadStrips(const std::vector<FeedbackPolygon>& polygons) {
    if (polygons.size() % 4 != 0)
        throw std::runtime_error("not four triangles per quad strip");
    std::vector<QuadStrip> strips;
    for (std::size_t i = 0; i < polygons.size(); i += 4) {
        for (std::size_t k = i; k < i + 4; ++k) {
            if (polygons[k].size() != 3)
                throw std::runtime_error("a quad strip part is no triangle");
        }
        const FeedbackPolygon& a = polygons[i];      // (v2, v0, v3)
        const FeedbackPolygon& b = polygons[i + 1];  // (v0, v1, v3)
        const FeedbackPolygon& c = polygons[i + 2];  // (v4, v2, v5)
        const FeedbackPolygon& d = polygons[i + 3];  // (v2, v3, v5)
        if (!same(a[1], b[0]) || !same(a[2], b[2]) || !same(c[1], a[0]) || !same(d[0], a[0]) ||
            !same(d[1], a[2]) || !same(c[2], d[2]))
            throw std::runtime_error("triangles do not share the corners of one quad strip");
        // Picks v0 to v5 in sending order: b gives v0 and v1, a gives v2 and v3, c gives v4 and
        // v5.
        strips.push_back({b[0], b[1], a[0], a[2], c[0], c[2]});
    }
    return strips;
}
