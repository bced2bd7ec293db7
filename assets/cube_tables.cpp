#include "assets/assets.h"

namespace glimbor::assets {

const std::array<std::array<std::int16_t, 3>, 8> CubeVertices = {{
    {-50, -50, -50},
    {50, -50, -50},
    {50, -50, 50},
    {-50, -50, 50},
    {-50, 50, -50},
    {50, 50, -50},
    {50, 50, 50},
    {-50, 50, 50},
}};

// Two triangles per side; corners a, b, c run clockwise on screen for a visible face.
const std::array<std::array<std::int16_t, 3>, 12> CubeFaces = {{
    {0, 1, 2},
    {0, 2, 3},
    {0, 4, 5},
    {0, 5, 1},
    {1, 5, 6},
    {1, 6, 2},
    {2, 6, 7},
    {2, 7, 3},
    {3, 7, 4},
    {3, 4, 0},
    {4, 7, 6},
    {4, 6, 5},
}};

}  // namespace glimbor::assets
