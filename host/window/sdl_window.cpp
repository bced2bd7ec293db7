// The SDL2 window: the 320 x 200 frame at 4:3 with sharp pixels. The frame is uploaded as it is
// and scaled up on the graphics renderer by whole numbers (nearest) into an intermediate
// texture, which is then scaled smoothly (linear) to the 4:3 rectangle of the window, so pixel
// edges stay crisp at any window size. Where rendering would run on the processor, SharpScaler
// makes the same picture far more cheaply straight into the window's surface, only for the rows
// that changed.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "host/common/frame_geometry.h"
#include "host/common/png_writer.h"
#include "host/common/study_overlay.h"
#include "host/window/window.h"

namespace glimbor::host {

namespace {
// The first size is 4:3 and three times the frame's 320 columns; the 200 rows stretch by 3.6, as
// rows are shown 1.2 times as tall as columns are wide.
constexpr int kInitialWidth = 960;
constexpr int kInitialHeight = 720;
constexpr unsigned kGlRenderer = 0x1F01;  // glGetString(GL_RENDERER)
constexpr double kShowHz = 70.086;
// A share of the rate, not Hz: 0.01 of 70.086 is about 0.7, so rates from about 69.4 to 70.8 pass.
constexpr double kModeTolerance = 0.01;

// A renderer that rasterises on the processor: SDL's own, or OpenGL through Mesa's software
// drivers, where filtering a window-sized texture costs a core.
bool renders_in_software(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if (std::strcmp(info.name, "software") == 0) return true;
  // The prefix also takes in SDL's OpenGL ES renderers. Any other renderer counts as working on
  // the graphics hardware.
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  // glGetString answers only while an OpenGL context is current, so this has to run after the
  // renderer has been made.
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const auto* name = get_string != nullptr ? get_string(kGlRenderer) : nullptr;
  if (name == nullptr) return false;
  const char* text = reinterpret_cast<const char*>(name);
  return std::strstr(text, "llvmpipe") != nullptr || std::strstr(text, "softpipe") != nullptr ||
         std::strstr(text, "swrast") != nullptr;
}

// An X server that offers no direct rendering (Xvfb, a remote display): OpenGL there runs on
// the processor. Asking costs a round trip; setting up OpenGL to find out costs 100 ms.
bool x_server_without_direct_rendering(SDL_Window* window) {
  SDL_SysWMinfo wm;
  // SDL checks this version before it fills the structure in, so it must be set before the call.
  SDL_VERSION(&wm.version);
  if (SDL_GetWindowWMInfo(window, &wm) != SDL_TRUE || wm.subsystem != SDL_SYSWM_X11) return false;
  Display* display = wm.info.x11.display;
  int opcode = 0;
  int event = 0;
  int error = 0;
  // One of these is enough to let OpenGL be tried; create() still looks at the renderer it gets
  // and may turn back to the processor.
  for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
    if (XQueryExtension(display, extension, &opcode, &event, &error)) return false;
  }
  return true;
}

// Surfaces of four bytes per pixel, one byte per channel, suit the processor scaler.
bool byte_channels(const SDL_PixelFormat* f) {
  // A loss of 0 means a full eight bits in the channel, and a shift divisible by 8 puts it on a
  // byte boundary. 16-bit and ten-bit-per-channel formats fail here.
  return f->BytesPerPixel == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0 &&
         f->Rshift % 8 == 0 && f->Gshift % 8 == 0 && f->Bshift % 8 == 0;
}

// Setting the alpha mask makes the pixel opaque where the format has alpha and changes nothing
// where it has none. With shifts 16, 8 and 0 and no alpha, 0x12, 0x34, 0x56 become 0x123456.
std::uint32_t pack(const SDL_PixelFormat* f, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (std::uint32_t{r} << f->Rshift) | (std::uint32_t{g} << f->Gshift) |
         (std::uint32_t{b} << f->Bshift) | f->Amask;
}

void map_palette(const SDL_PixelFormat* f, const std::array<std::uint8_t, 768>& palette,
                 std::array<std::uint32_t, 256>& colours) {
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = pack(f, widen_component(palette[i * 3]), widen_component(palette[i * 3 + 1]),
                      widen_component(palette[i * 3 + 2]));
  }
}

// For graphics frames this compares colour indices, not colours: equal rows look alike only if
// same_colours() holds too. Other frames carry their own RGB, which is compared directly.
bool same_row(const ReceivedFrame& a, const ReceivedFrame& b, int y) {
  const std::size_t at = static_cast<std::size_t>(y) * kFrameWidth;
  if (a.graphics != b.graphics) return false;
  if (a.graphics) return std::memcmp(&a.pixels[at], &b.pixels[at], kFrameWidth) == 0;
  return std::memcmp(&a.rgb[at * 3], &b.rgb[at * 3], kFrameWidth * 3) == 0;
}

bool same_colours(const ReceivedFrame& a, const ReceivedFrame& b) {
  return a.graphics == b.graphics && (!a.graphics || a.palette == b.palette);
}
}  // namespace

// Settles on one of two ways to draw: the window's surface (software_ true, no renderer) or a
// renderer with its frame texture. A surface that proves unusable on the first try falls back to
// the renderer, even for Scaler::cpu. On failure the half-built window is released by its
// destructor and error says why.
std::unique_ptr<Window> Window::create(const char* title, bool fullscreen, std::string& error,
                                       Scaler scaler, bool vsync, Look look) {
  std::unique_ptr<Window> w(new Window);
  w->look_ = look;
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, vsync ? "1" : "0");
  // Hidden until its renderer is settled: making one may replace the system's window.
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN |
                       (fullscreen ? Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP} : 0u);
  w->window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                kInitialWidth, kInitialHeight, flags);
  if (w->window_ == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  // 200 * 6 / 5 is 240, so the smallest window is 320 x 240, again 4:3.
  SDL_SetWindowMinimumSize(w->window_, kFrameWidth, kFrameHeight * 6 / 5);
  // The X server is asked only under Scaler::automatic; an explicit choice is followed without the
  // round trip.
  const bool processor = scaler == Scaler::cpu || (scaler == Scaler::automatic &&
                                                   x_server_without_direct_rendering(w->window_));
  if (!processor || !w->use_window_surface()) {
    w->renderer_ = SDL_CreateRenderer(
        w->window_, -1,
        SDL_RENDERER_TARGETTEXTURE | (vsync ? Uint32{SDL_RENDERER_PRESENTVSYNC} : 0u));
    if (w->renderer_ != nullptr) {
      w->frame_ = SDL_CreateTexture(w->renderer_, SDL_PIXELFORMAT_RGB24,
                                    SDL_TEXTUREACCESS_STREAMING, kFrameWidth, kFrameHeight);
    }
    if (w->frame_ == nullptr) {
      error = SDL_GetError();
      return nullptr;
    }
    SDL_SetTextureScaleMode(w->frame_, SDL_ScaleModeNearest);
    // A new texture's content is undefined until written, and the redraw at the end of create()
    // already draws from it.
    SDL_UpdateTexture(w->frame_, nullptr, w->rgb_.data(), kFrameWidth * 3);
    SDL_RendererInfo info{};
    // Vsync is a request that a renderer need not honour, so the flag is read back from the one
    // actually made.
    w->vsync_ = SDL_GetRendererInfo(w->renderer_, &info) == 0 &&
                (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    // A renderer that turns out to work on the processor after all gives way to the scaler.
    if (scaler == Scaler::automatic && renders_in_software(w->renderer_)) {
      // SDL does not allow a window's surface to be used alongside a renderer on the same window,
      // so the renderer and its texture must be gone before use_window_surface() is called.
      SDL_DestroyTexture(w->frame_);
      SDL_DestroyRenderer(w->renderer_);
      w->frame_ = nullptr;
      w->renderer_ = nullptr;
      w->vsync_ = false;
      if (!w->use_window_surface()) {
        error = "no renderer and no usable window surface";
        return nullptr;
      }
    }
  }
  SDL_ShowWindow(w->window_);
  w->redraw();
  return w;
}

// software_ is set only on success, so after a false the caller can still go on to make a
// renderer.
bool Window::use_window_surface() {
  // Straight to the windowing system, not through a renderer's texture again.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || !byte_channels(surface->format)) return false;
  software_ = true;
  row_.assign(kFrameWidth, 0);
  return true;
}

// SDL frees a renderer's textures along with it, so the textures go first, then the renderer, then
// the window. The null checks matter because create() can give up halfway.
Window::~Window() {
  gl_look_.reset();
  if (look_texture_ != nullptr) SDL_DestroyTexture(look_texture_);
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  if (frame_ != nullptr) SDL_DestroyTexture(frame_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

// Gives 0 when the rate is not known, which callers must handle before dividing by it.
double Window::refresh_hz() const {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return mode.refresh_rate;
}

bool Window::use_70_hz_mode() {
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0) return false;
  SDL_DisplayMode desktop{};
  if (SDL_GetDesktopDisplayMode(display, &desktop) != 0) return false;
  // The largest mode of about 70 Hz, ideally the desktop's own size.
  std::optional<SDL_DisplayMode> best;
  for (int i = 0; i < SDL_GetNumDisplayModes(display); ++i) {
    SDL_DisplayMode m{};
    if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
    if (std::abs(m.refresh_rate - kShowHz) > kShowHz * kModeTolerance) continue;
    // A mode of exactly the desktop's size replaces whatever was found before. Otherwise a larger
    // area wins, as long as the best so far does not have the desktop's width. With a 1920 x 1080
    // desktop, 1024 x 768 gives way to 1280 x 1024, and both to 1920 x 1080.
    if (!best || (m.w == desktop.w && m.h == desktop.h) ||
        (best->w != desktop.w && m.w * m.h > best->w * best->h)) {
      best = m;
    }
  }
  // The mode is set first because SDL_WINDOW_FULLSCREEN switches the display to the window's mode,
  // whereas the desktop kind of fullscreen ignores it.
  if (!best || SDL_SetWindowDisplayMode(window_, &*best) != 0 ||
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0) {
    return false;
  }
  dirty_ = true;
  return true;
}

// Gives one source row either as packed pixels or as indices with their colour table, which spares
// packing each pixel. Packed rows share row_, so a row is valid only until the next call.
// redraw_surface() must have mapped colours_ and present() must have set mix_ beforehand.
SharpScaler::SourceRow Window::surface_row(int y) {
  const SDL_PixelFormat* f = SDL_GetWindowSurface(window_)->format;
  const std::size_t at = static_cast<std::size_t>(y) * kFrameWidth;
  if (overlay_ != nullptr) {
    const std::uint8_t* p = shown().data() + at * 3;
    for (std::size_t x = 0; x < kFrameWidth; ++x, p += 3) row_[x] = pack(f, p[0], p[1], p[2]);
    return {row_.data(), nullptr, nullptr};
  }
  if (a_ != nullptr && weight_ == 0 && a_->graphics) {
    return {nullptr, a_->pixels.data() + at, colours_.data()};
  }
  if (a_ != nullptr && weight_ > 0) {
    mix_.row(y, {f->Rshift, f->Gshift, f->Bshift, f->Amask}, row_.data());
    return {row_.data(), nullptr, nullptr};
  }
  // Left over are a single frame that carries RGB, and the plain picture given to show(), for
  // which a_ is null.
  const std::uint8_t* p = a_ != nullptr ? a_->rgb.data() + at * 3 : rgb_.data() + at * 3;
  for (std::size_t x = 0; x < kFrameWidth; ++x, p += 3) row_[x] = pack(f, p[0], p[1], p[2]);
  return {row_.data(), nullptr, nullptr};
}

// Redraws the rows marked in changed_, or everything when dirty_ is set. The surface is fetched
// anew each time because SDL replaces it when the window is resized.
void Window::redraw_surface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || !byte_channels(surface->format)) return;
  const Rect r = fit_four_by_three(surface->w, surface->h);
  if (r.width <= 0 || r.height <= 0) return;
  if (scaler_.width() != r.width || scaler_.height() != r.height) {
    scaler_.configure(r.width, r.height);
    dirty_ = true;
  }
  const SDL_PixelFormat* f = surface->format;
  // Pixels already on the surface were packed for the old format, so none of them can be kept.
  if (surface_format_ != f->format) {
    surface_format_ = f->format;
    dirty_ = true;
  }
  if (a_ != nullptr && a_->graphics) map_palette(f, a_->palette, colours_);
  // The black fill clears the bars around the picture but also wipes the picture itself, hence
  // every row is marked as changed.
  if (dirty_) {
    changed_.fill(true);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(f, 0, 0, 0));
  }
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
  if (resolve_look(look_, r.height) == Look::vga) {
    look_surface(surface, r);
  } else {
    // The target starts at the picture's top left corner: with r.x 160 and r.y 0, that is 640
    // bytes in. The stride is passed in pixels, so the pitch in bytes is divided by 4.
    scaler_.scale([this](int y) { return surface_row(y); }, changed_,
                  reinterpret_cast<std::uint32_t*>(pixels + r.y * surface->pitch + r.x * 4),
                  static_cast<std::size_t>(surface->pitch) / 4, written_);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (dirty_) {
    SDL_UpdateWindowSurface(window_);
    return;
  }
  // Without dirty_ the bars are untouched, so only the bands of rows just written go to the
  // window. A band's end is exclusive: first 10 and end 14 make a height of 4.
  std::vector<SDL_Rect> rects;
  for (const SharpScaler::OutputRows& rows : written_) {
    rects.push_back({r.x, r.y + rows.first, r.width, rows.end - rows.first});
  }
  if (!rects.empty())
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

// Rebuilds the intermediate texture only when a whole-number factor changes, so many resizes keep
// it. Factors of 3 and 4 make it 960 x 800. On false, scaled_ is null and redraw() scales the
// frame directly.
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

// Draws the current picture again by whichever way is in use and clears dirty_. With a renderer,
// frame_ must already hold the picture, since nothing is uploaded here. The VGA look is tried
// through OpenGL first, then as a texture, and falls back to the sharp picture if neither can be
// had.
void Window::redraw() {
  if (software_) {
    redraw_surface();
    dirty_ = false;
    return;
  }
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const Rect r = fit_four_by_three(width, height);
  if (width > 0 && height > 0 && resolve_look(look_, r.height) == Look::vga &&
      gl_look() != nullptr) {
    gl_look_->draw(shown(), width, height, r);
    gl_look_->present();
    dirty_ = false;
    return;
  }
  // After a present the back buffer's content is undefined, so the bars are cleared again for each
  // picture.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (width > 0 && height > 0) {
    const SDL_Rect target{r.x, r.y, r.width, r.height};
    if (resolve_look(look_, r.height) == Look::vga && look_texture(r)) {
      SDL_RenderCopy(renderer_, look_texture_, nullptr, &target);
    } else if (prepare_scaler(width, height)) {
      SDL_SetRenderTarget(renderer_, scaled_);
      SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
      // Drawing must return to the window before the second copy; otherwise the texture would be
      // copied onto itself.
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, scaled_, nullptr, &target);
    } else {
      SDL_RenderCopy(renderer_, frame_, nullptr, &target);
    }
  }
  SDL_RenderPresent(renderer_);
  dirty_ = false;
}

// Brings rgb_ up to date on demand, so presents on the surface that need no RGB skip the
// conversion. The study overlay is left out, which also keeps it out of screenshots.
const FrameRgb& Window::picture() {
  if (rgb_stale_ && a_ != nullptr) {
    if (weight_ > 0) {
      for (int y = 0; y < kFrameHeight; ++y) {
        mix_.row(y, rgb_.data() + static_cast<std::size_t>(y) * kFrameWidth * 3);
      }
    } else if (a_->graphics) {
      indexed_to_rgb(a_->pixels, a_->palette, rgb_);
    } else {
      std::copy(a_->rgb.begin(), a_->rgb.end(), rgb_.begin());
    }
    rgb_stale_ = false;
  }
  return rgb_;
}

// The overlay is drawn on a copy, so rgb_ stays without it and need not be made again.
const FrameRgb& Window::shown() {
  if (overlay_ == nullptr) return picture();
  if (shown_stale_) {
    shown_ = picture();
    for (int y = 0; y < kFrameHeight; ++y) {
      composite_row(*overlay_, y, shown_.data() + static_cast<std::size_t>(y) * kFrameWidth * 3);
    }
    shown_stale_ = false;
  }
  return shown_;
}

void Window::upload() {
  SDL_UpdateTexture(frame_, nullptr, shown().data(), kFrameWidth * 3);
}

void Window::show(const FrameRgb& rgb) {
  // While a frame is held, rgb_ may lag behind what is on screen, so the comparison means
  // something only when a_ is null.
  if (!dirty_ && a_ == nullptr && rgb == rgb_) return;  // nothing new to present
  rgb_ = rgb;
  a_ = b_ = nullptr;
  overlay_ = nullptr;
  weight_ = 0;
  // rgb_ is now the source itself; picture() must not rebuild it from a frame.
  rgb_stale_ = false;
  if (software_) {
    changed_.fill(true);
  } else {
    SDL_UpdateTexture(frame_, nullptr, rgb_.data(), kFrameWidth * 3);
  }
  redraw();
}

// The frame a must not be null. A weight of 0 or a missing b means a alone, kept as both a_ and
// b_. The order matters: rows are compared with the old frames before the members change, and the
// upload follows because it reads the new ones.
void Window::present(const FramePtr& a, const FramePtr& b, std::uint32_t weight) {
  if (weight == 0 || b == nullptr) weight = 0;
  const FramePtr& later = weight > 0 ? b : a;
  if (!dirty_ && a == a_ && later == b_ && weight == weight_ && later->overlay == overlay_) {
    return;  // the same picture
  }
  if (weight > 0) mix_.set(*a, *later, weight);
  if (software_) {
    // The rows whose mix is not what the window shows already.
    const bool kept_colours = a_ != nullptr && b_ != nullptr && same_colours(*a, *a_) &&
                              same_colours(*later, *b_) && same_colours(*a, *later);
    for (int y = 0; y < kFrameHeight; ++y) {
      bool same = kept_colours && same_row(*a, *a_, y) && same_row(*later, *b_, y);
      // With a new weight, a row stays the same only if both frames agree on it. Going from frame
      // 5 alone to a blend of 5 and 6, the rows kept are those where 6 equals 5.
      if (same && weight != weight_) same = same_row(*a, *later, y);
      changed_[static_cast<std::size_t>(y)] = !same;
    }
    // Row comparison does not see the overlay, so one that appears, changes or goes away redraws
    // everything.
    if (later->overlay != nullptr || overlay_ != nullptr) changed_.fill(true);
  }
  overlay_ = later->overlay;
  shown_stale_ = true;
  a_ = a;
  b_ = later;
  weight_ = weight;
  rgb_stale_ = true;
  if (!software_) upload();
  redraw();
}

// Empties the event queue first and redraws once at the end, however many events asked for it.
void Window::pump(const std::function<void(const SDL_Event&)>& on_event) {
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    if (e.type == SDL_WINDOWEVENT) {
      dirty_ = true;
    } else if (!software_ &&
               (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET)) {
      dirty_ = true;
      // A reset may lose what textures held. The frame is uploaded again here, and redraw()
      // refills the intermediate texture each time.
      upload();
    } else if (e.type == SDL_KEYDOWN && e.key.repeat == 0) {
      // A scancode is the key's place on the keyboard, so these keys do not move with the layout.
      const SDL_Scancode key = e.key.keysym.scancode;
      if (key == SDL_SCANCODE_F11 ||
          (key == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT) != 0)) {
        toggle_fullscreen();
      } else if (key == SDL_SCANCODE_L) {
        look_ = next_look(look_);
        dirty_ = true;
      } else if (key == SDL_SCANCODE_F12) {
        const std::string name = save_screenshot();
        if (!name.empty()) std::printf("saved %s\n", name.c_str());
        std::fflush(stdout);
      }
    }
    // Keys handled above are passed on too, so the caller sees every event.
    on_event(e);
  }
  if (dirty_) redraw();
}

void Window::toggle_fullscreen() {
  // SDL's desktop fullscreen flag contains this bit, so the test covers both kinds. Turning
  // fullscreen back on uses the desktop kind, even if use_70_hz_mode() had set a real mode before.
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0u : static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
  dirty_ = true;
}

bool Window::fullscreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::hide() {
  SDL_HideWindow(window_);
}

void Window::set_title(const char* title) {
  SDL_SetWindowTitle(window_, title);
}

// Saves the picture at 320 x 200, unscaled and without the look, in the working directory. Returns
// the file's name, or an empty string on failure.
std::string Window::save_screenshot() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "glimbor-%Y%m%d-%H%M%S", &local);
  std::string name = std::string(stamp) + ".png";
  // The time has a resolution of one second, so a second shot within it gets "-2" before the
  // extension, the next "-3", rather than overwriting the first.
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
