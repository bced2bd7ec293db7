// The SDL2 window: the 320 x 200 frame at 4:3 with sharp pixels. The frame is scaled up by
// whole numbers (nearest) into an intermediate texture, which is then scaled smoothly (linear)
// to the 4:3 rectangle of the window, so pixel edges stay crisp at any window size. Where the
// renderer itself runs on the processor, SharpScaler makes the same picture far more cheaply
// straight into the window's surface.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "host/common/frame_geometry.h"
#include "host/common/png_writer.h"
#include "host/window/window.h"

namespace glimbor::host {

namespace {
constexpr int kInitialWidth = 960;
constexpr int kInitialHeight = 720;
constexpr unsigned kGlRenderer = 0x1F01;  // glGetString(GL_RENDERER)

// A renderer that rasterises on the processor: SDL's own, or OpenGL through Mesa's software
// drivers (as under Xvfb), where filtering a window-sized texture costs a core.
bool renders_in_software(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if (std::strcmp(info.name, "software") == 0) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const auto* name = get_string != nullptr ? get_string(kGlRenderer) : nullptr;
  if (name == nullptr) return false;
  const char* text = reinterpret_cast<const char*>(name);
  return std::strstr(text, "llvmpipe") != nullptr || std::strstr(text, "softpipe") != nullptr ||
         std::strstr(text, "swrast") != nullptr;
}

// Surfaces of four bytes per pixel, one byte per channel, suit the processor scaler.
bool byte_channels(const SDL_PixelFormat* f) {
  return f->BytesPerPixel == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0 &&
         f->Rshift % 8 == 0 && f->Gshift % 8 == 0 && f->Bshift % 8 == 0;
}
}  // namespace

std::unique_ptr<Window> Window::create(const char* title, bool fullscreen, std::string& error,
                                       Scaler scaler) {
  std::unique_ptr<Window> w(new Window);
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // Hidden until its renderer is settled: making one may replace the system's window.
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN |
                       (fullscreen ? Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP} : 0u);
  w->window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                kInitialWidth, kInitialHeight, flags);
  if (w->window_ != nullptr) {
    SDL_SetWindowMinimumSize(w->window_, kFrameWidth, kFrameHeight * 6 / 5);
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_TARGETTEXTURE);
  }
  if (w->renderer_ != nullptr) {
    w->frame_ = SDL_CreateTexture(w->renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                  kFrameWidth, kFrameHeight);
  }
  if (w->frame_ == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_SetTextureScaleMode(w->frame_, SDL_ScaleModeNearest);
  SDL_UpdateTexture(w->frame_, nullptr, w->rgb_.data(), kFrameWidth * 3);
  if (scaler == Scaler::cpu || (scaler == Scaler::automatic && renders_in_software(w->renderer_))) {
    w->software_ = w->use_window_surface();
  }
  SDL_ShowWindow(w->window_);
  w->redraw();
  return w;
}

bool Window::use_window_surface() {
  SDL_DestroyTexture(frame_);
  SDL_DestroyRenderer(renderer_);
  frame_ = nullptr;
  renderer_ = nullptr;
  // Straight to the windowing system, not through a renderer's texture again.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface != nullptr && byte_channels(surface->format)) {
    mapped_.assign(kFramePixels, 0);
    return true;
  }
  // Keep the renderer after all.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ != nullptr) {
    frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                               kFrameWidth, kFrameHeight);
  }
  if (frame_ != nullptr) SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
  return false;
}

void Window::redraw_surface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || !byte_channels(surface->format)) return;
  const Rect r = fit_four_by_three(surface->w, surface->h);
  if (r.width <= 0 || r.height <= 0) return;
  if (scaler_.width() != r.width || scaler_.height() != r.height) {
    scaler_.configure(r.width, r.height);
  }
  const SDL_PixelFormat* f = surface->format;
  if (mapped_format_ != f->format) map_rgb();
  if (dirty_) SDL_FillRect(surface, nullptr, SDL_MapRGB(f, 0, 0, 0));
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
  scaler_.scale(std::span<const std::uint32_t, kFramePixels>(mapped_.data(), kFramePixels),
                reinterpret_cast<std::uint32_t*>(pixels + r.y * surface->pitch + r.x * 4),
                static_cast<std::size_t>(surface->pitch) / 4);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  const SDL_Rect picture{r.x, r.y, r.width, r.height};
  if (dirty_) {
    SDL_UpdateWindowSurface(window_);
  } else {
    SDL_UpdateWindowSurfaceRects(window_, &picture, 1);
  }
}

Window::~Window() {
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  if (frame_ != nullptr) SDL_DestroyTexture(frame_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

bool Window::prepare_scaler(int output_width, int output_height) {
  const Rect r = fit_four_by_three(output_width, output_height);
  const int sx = integer_scale(r.width, kFrameWidth);
  const int sy = integer_scale(r.height, kFrameHeight);
  if (scaled_ != nullptr && sx == scale_x_ && sy == scale_y_) return true;
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                              kFrameWidth * sx, kFrameHeight * sy);
  if (scaled_ == nullptr) return false;
  SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
  scale_x_ = sx;
  scale_y_ = sy;
  return true;
}

void Window::redraw() {
  if (software_) {
    redraw_surface();
    dirty_ = false;
    return;
  }
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (width > 0 && height > 0) {
    const Rect r = fit_four_by_three(width, height);
    const SDL_Rect target{r.x, r.y, r.width, r.height};
    if (prepare_scaler(width, height)) {
      SDL_SetRenderTarget(renderer_, scaled_);
      SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, scaled_, nullptr, &target);
    } else {
      SDL_RenderCopy(renderer_, frame_, nullptr, &target);
    }
  }
  SDL_RenderPresent(renderer_);
  dirty_ = false;
}

namespace {
std::uint32_t pack(const SDL_PixelFormat* f, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (std::uint32_t{r} << f->Rshift) | (std::uint32_t{g} << f->Gshift) |
         (std::uint32_t{b} << f->Bshift) | f->Amask;
}
}  // namespace

const FrameRgb& Window::picture() {
  if (rgb_stale_) {
    if (graphics_) {
      indexed_to_rgb(pixels_, palette_, rgb_);
    } else {
      rgb_.fill(0);
    }
    rgb_stale_ = false;
  }
  return rgb_;
}

void Window::map_rgb() {
  const SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;  // mapped at the next redraw
  const SDL_PixelFormat* f = surface->format;
  const FrameRgb& rgb = picture();
  for (std::size_t i = 0; i < kFramePixels; ++i) {
    mapped_[i] = pack(f, rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
  }
  mapped_format_ = f->format;
}

void Window::show(const FrameRgb& rgb) {
  if (!dirty_ && !rgb_stale_ && rgb == rgb_) return;  // nothing new to present
  rgb_ = rgb;
  rgb_stale_ = false;
  if (software_) {
    map_rgb();
  } else {
    SDL_UpdateTexture(frame_, nullptr, rgb_.data(), kFrameWidth * 3);
  }
  redraw();
}

void Window::show(const pc::Frame& frame) {
  const bool graphics = frame.video_mode == pc::kModeGraphics320x200 && frame.pixels != nullptr &&
                        frame.palette != nullptr;
  if (!software_ || !graphics) {
    FrameRgb rgb;
    frame_to_rgb(frame, rgb);
    show(rgb);
    return;
  }
  // The processor path maps indices straight to the surface's pixels.
  if (!dirty_ && rgb_stale_ && graphics_ &&
      std::memcmp(pixels_.data(), frame.pixels, kFramePixels) == 0 &&
      std::memcmp(palette_.data(), frame.palette, palette_.size()) == 0) {
    return;  // nothing new to present
  }
  std::memcpy(pixels_.data(), frame.pixels, kFramePixels);
  std::memcpy(palette_.data(), frame.palette, palette_.size());
  graphics_ = true;
  rgb_stale_ = true;
  const SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) {
    mapped_format_ = 0;  // mapped from the kept frame at the next redraw
    return;
  }
  const SDL_PixelFormat* f = surface->format;
  std::array<std::uint32_t, 256> colours;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = pack(f, widen_component(palette_[i * 3]), widen_component(palette_[i * 3 + 1]),
                      widen_component(palette_[i * 3 + 2]));
  }
  for (std::size_t i = 0; i < kFramePixels; ++i) mapped_[i] = colours[pixels_[i]];
  mapped_format_ = f->format;
  redraw();
}

void Window::pump(const std::function<void(const SDL_Event&)>& on_event) {
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    if (e.type == SDL_WINDOWEVENT) {
      dirty_ = true;
    } else if (!software_ &&
               (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET)) {
      dirty_ = true;
      SDL_UpdateTexture(frame_, nullptr, rgb_.data(), kFrameWidth * 3);
    } else if (e.type == SDL_KEYDOWN && e.key.repeat == 0) {
      const SDL_Scancode key = e.key.keysym.scancode;
      if (key == SDL_SCANCODE_F11 ||
          (key == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT) != 0)) {
        toggle_fullscreen();
      } else if (key == SDL_SCANCODE_F12) {
        const std::string name = save_screenshot();
        if (!name.empty()) std::printf("saved %s\n", name.c_str());
        std::fflush(stdout);
      }
    }
    on_event(e);
  }
  if (dirty_) redraw();
}

void Window::toggle_fullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0u : static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
  dirty_ = true;
}

void Window::hide() {
  SDL_HideWindow(window_);
}

std::string Window::save_screenshot() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "glimbor-%Y%m%d-%H%M%S", &local);
  std::string name = std::string(stamp) + ".png";
  for (int n = 2; std::filesystem::exists(name); ++n) {
    name = std::string(stamp) + "-" + std::to_string(n) + ".png";
  }
  std::string error;
  if (!write_png(name, picture(), kFrameWidth, kFrameHeight, error)) {
    std::fprintf(stderr, "glimbor: screenshot not saved: %s\n", error.c_str());
    return {};
  }
  return name;
}

}  // namespace glimbor::host
