// The vga look on the graphics card against the processor's, on one synthetic frame at the
// sizes given: look_gl_check WIDTHxHEIGHT... (on a display with OpenGL 3.3, e.g. Mesa's
// llvmpipe under Xvfb). Prints "ok: ..." per size, or "FAIL: ..." and exits 1. The processor
// fits a polynomial where the shader computes the beams exactly, so they agree within a few
// levels, and on average within a fraction of one.
#include <SDL.h>
#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "host/common/monitor_look.h"
#include "host/window/gl_look.h"

namespace {

using namespace glimbor::host;

constexpr int kMaxLevels = 8;         // the largest difference of one channel allowed
constexpr double kMeanLevels = 0.75;  // ... and of all channels on average

// Grey and colour ramps across, noise in a band, black and white rows.
FrameRgb test_frame() {
  FrameRgb rgb{};
  std::mt19937 random(5);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kFrameWidth + x) * 3];
      const auto ramp = static_cast<std::uint8_t>(x * 255 / (kFrameWidth - 1));
      if (y < 50) {
        p[0] = p[1] = p[2] = ramp;
      } else if (y < 100) {
        p[0] = ramp;
        p[1] = static_cast<std::uint8_t>(255 - ramp);
        p[2] = static_cast<std::uint8_t>(y * 2);
      } else if (y < 150) {
        for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(random());
      } else {
        p[0] = p[1] = p[2] = (y / 3 + x / 7) % 2 ? 255 : 0;
      }
    }
  }
  return rgb;
}

bool compare(GlLook& gl, SDL_Window* window, const FrameRgb& rgb, int width, int height) {
  int drawable_width = 0;
  int drawable_height = 0;
  SDL_GL_GetDrawableSize(window, &drawable_width, &drawable_height);
  if (drawable_width != width || drawable_height != height) {
    std::printf("FAIL: the window's drawable is %dx%d, not %dx%d\n", drawable_width,
                drawable_height, width, height);
    return false;
  }
  const Rect r{0, 0, width, height};
  gl.draw(rgb, width, height, r);
  glFinish();
  std::vector<std::uint8_t> shown(static_cast<std::size_t>(width) * height * 4);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());

  std::vector<std::uint32_t> frame(kFramePixels);
  for (std::size_t i = 0; i < kFramePixels; ++i) {
    frame[i] =
        (std::uint32_t{rgb[i * 3]} << 16) | (std::uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
  }
  MonitorLook cpu;
  cpu.configure(width, height, MonitorLook::Layout{});
  std::vector<std::uint32_t> drawn(static_cast<std::size_t>(width) * height);
  cpu.draw(std::span<const std::uint32_t, kFramePixels>(frame.data(), kFramePixels), drawn.data(),
           static_cast<std::size_t>(width));

  int largest = 0;
  double sum = 0;
  for (int y = 0; y < height; ++y) {
    // OpenGL's rows run from the bottom.
    const std::uint8_t* g = &shown[static_cast<std::size_t>(height - 1 - y) * width * 4];
    const std::uint32_t* c = &drawn[static_cast<std::size_t>(y) * width];
    for (int x = 0; x < width; ++x) {
      for (int k = 0; k < 3; ++k) {
        const int processor = static_cast<int>((c[x] >> (16 - 8 * k)) & 0xFF);
        const int difference = std::abs(processor - g[x * 4 + k]);
        largest = std::max(largest, difference);
        sum += difference;
      }
    }
  }
  const double mean = sum / (3.0 * width * height);
  const bool ok = largest <= kMaxLevels && mean <= kMeanLevels;
  std::printf("%s: %dx%d: largest difference %d levels, mean %.3f\n", ok ? "ok" : "FAIL", width,
              height, largest, mean);
  return ok;
}

// A window of its own for each size: a resized window's drawable follows only later.
bool check(const FrameRgb& rgb, int width, int height) {
  SDL_Window* window = SDL_CreateWindow("look_gl_check", 0, 0, width, height, SDL_WINDOW_OPENGL);
  std::string error;
  std::unique_ptr<GlLook> gl = window != nullptr ? GlLook::create(window, false, error) : nullptr;
  if (gl == nullptr) {
    std::printf("FAIL: %s\n", window == nullptr ? SDL_GetError() : error.c_str());
    return false;
  }
  const bool ok = compare(*gl, window, rgb, width, height);
  gl.reset();
  SDL_DestroyWindow(window);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::printf("FAIL: no video: %s\n", SDL_GetError());
    return 1;
  }
  const FrameRgb rgb = test_frame();
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    int width = 0;
    int height = 0;
    if (std::sscanf(argv[i], "%dx%d", &width, &height) != 2) return 2;
    ok = check(rgb, width, height) && ok;
  }
  SDL_Quit();
  return ok ? 0 : 1;
}
