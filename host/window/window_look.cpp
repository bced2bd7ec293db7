// The window's pictures in the vga look, drawn on the processor by MonitorLook: straight into
// the window's surface (only the rows a changed frame row reaches), or into a streaming texture
// the renderer shows at its own size.
#include <SDL.h>

#include <cstdio>

#include "host/window/window.h"

namespace glimbor::host {

namespace {
constexpr MonitorLook::Layout kTextureLayout{16, 8, 0, 0xFF000000u};  // SDL's ARGB8888
}  // namespace

Look Window::shown_look() const {
  int width = 0;
  int height = 0;
  if (renderer_ != nullptr) {
    SDL_GetRendererOutputSize(renderer_, &width, &height);
  } else {
    SDL_GetWindowSize(window_, &width, &height);
  }
  // The look depends on the height of the fitted 4:3 picture, not of the whole output.
  return resolve_look(look_, fit_four_by_three(width, height).height);
}

void Window::look_surface(SDL_Surface* surface, const Rect& r) {
  const SDL_PixelFormat* f = surface->format;
  const MonitorLook::Layout layout{f->Rshift, f->Gshift, f->Bshift, f->Amask};
  // monitor_ also serves look_texture with another layout, so the layout is compared as well as
  // the size. After a new configuration every row must be drawn, whatever changed_ said before.
  if (monitor_.width() != r.width || monitor_.height() != r.height || monitor_.layout() != layout) {
    monitor_.configure(r.width, r.height, layout);
    changed_.fill(true);
  }
  auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
  // The surface's pitch is in bytes while draw takes its stride in pixels of 4 bytes. With a pitch
  // of 2560, a picture at x 20, y 10 starts at byte 25600 + 80 = 25680 and has a stride of 640.
  monitor_.draw(
      [this](int y) -> const std::uint32_t* {
        const SharpScaler::SourceRow row = surface_row(y);
        if (row.pixels != nullptr) return row.pixels;
        // Mapped rows share the one buffer row_, so a returned pointer holds its row only until
        // the next call.
        for (std::size_t x = 0; x < kFrameWidth; ++x) row_[x] = row.colours[row.indices[x]];
        return row_.data();
      },
      changed_, reinterpret_cast<std::uint32_t*>(pixels + r.y * surface->pitch + r.x * 4),
      static_cast<std::size_t>(surface->pitch) / 4, look_written_);
  written_.clear();
  for (const MonitorLook::OutputRows& rows : look_written_)
    written_.push_back({rows.first, rows.end});
}

GlLook* Window::gl_look() {
  // The first attempt settles it: a failure is remembered as null, so it is neither retried nor
  // reported again.
  if (gl_look_tried_) return gl_look_.get();
  gl_look_tried_ = true;
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL) == 0) return nullptr;
  std::string error;
  gl_look_ = GlLook::create(window_, vsync_, error);
  if (gl_look_ == nullptr) {
    std::fprintf(stderr, "glimbor: the vga look is drawn on the processor (%s)\n", error.c_str());
  }
  return gl_look_.get();
}

bool Window::look_texture(const Rect& r) {
  // The texture's size is not stored separately; monitor_ holds it, so the two must be made anew
  // together.
  if (look_texture_ == nullptr || monitor_.width() != r.width || monitor_.height() != r.height ||
      monitor_.layout() != kTextureLayout) {
    if (look_texture_ != nullptr) SDL_DestroyTexture(look_texture_);
    look_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, r.width, r.height);
    // monitor_ is left as it was, and the null texture makes the next call try again.
    if (look_texture_ == nullptr) return false;
    monitor_.configure(r.width, r.height, kTextureLayout);
  }
  const FrameRgb& rgb = shown();  // the picture with what is drawn over it
  look_pixels_.resize(kFramePixels);
  for (std::size_t i = 0; i < kFramePixels; ++i) {
    // Packs three bytes into one pixel: red 0x12, green 0x34 and blue 0x56 become 0x00123456.
    look_pixels_[i] = (std::uint32_t{rgb[i * 3]} << kTextureLayout.red_shift) |
                      (std::uint32_t{rgb[i * 3 + 1]} << kTextureLayout.green_shift) |
                      (std::uint32_t{rgb[i * 3 + 2]} << kTextureLayout.blue_shift);
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(look_texture_, nullptr, &pixels, &pitch) != 0) return false;
  // A locked texture's memory is for writing only and need not hold the last picture, so the whole
  // picture is drawn each time.
  monitor_.draw(std::span<const std::uint32_t, kFramePixels>(look_pixels_.data(), kFramePixels),
                static_cast<std::uint32_t*>(pixels), static_cast<std::size_t>(pitch) / 4);
  SDL_UnlockTexture(look_texture_);
  return true;
}

}  // namespace glimbor::host
