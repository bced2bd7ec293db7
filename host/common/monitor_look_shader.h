// The monitor look as a fragment shader, for the window's OpenGL path and the page's WebGL2
// path: the same formula as MonitorLook, from the same parameters, computed exactly per pixel
// (where the processor uses a polynomial fitted to it).
#pragma once

#include <string>

namespace glimbor::host {

// The shader's source after the version line given ("#version 330 core" for OpenGL 3.3,
// "#version 300 es" for WebGL2). Its inputs: sampler2D `frame`, the 320 x 200 picture as 8-bit
// sRGB texels, row 0 at the top; vec4 `picture`, the picture's rectangle in window pixels
// (x, y of its lower-left corner from the window's lower left, width, height). Its output:
// vec4 `colour`.
std::string monitor_look_fragment_shader(const std::string& version);
// A vertex shader that covers the viewport with one triangle (three vertices, no attributes).
std::string monitor_look_vertex_shader(const std::string& version);

}  // namespace glimbor::host
