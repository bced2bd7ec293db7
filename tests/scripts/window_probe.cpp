// Looks at a program's X11 window from outside, for the window tests:
//   window_probe wait NAME SECONDS   prints the id of the mapped window called NAME
//   window_probe picture ID          prints "width height left top right bottom lit": the box
//                                    of the pixels that are not black and their count
//   window_probe colours ID          prints "red green blue hash": the mean colour (0-255) and
//                                    a hash of all the window's pixels
//   window_probe close ID            asks the window to close, as a window manager would
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Any component above this is not black (the smooth scaling blends edges a little).
constexpr unsigned long kBlackLevel = 24;

Window find_window(Display* display, Window parent, const char* name) {
  Window root_return = 0;
  Window parent_return = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, parent, &root_return, &parent_return, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    char* window_name = nullptr;
    XWindowAttributes attributes;
    if (XFetchName(display, children[i], &window_name) != 0 && window_name != nullptr) {
      if (std::strcmp(window_name, name) == 0 &&
          XGetWindowAttributes(display, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable) {
        found = children[i];
      }
      XFree(window_name);
    }
    if (found == 0) found = find_window(display, children[i], name);
  }
  if (children != nullptr) XFree(children);
  return found;
}

int wait_for(Display* display, const char* name, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (const Window w = find_window(display, DefaultRootWindow(display), name); w != 0) {
      std::printf("%lu\n", w);
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::fprintf(stderr, "no window called %s\n", name);
  return 1;
}

// The window's pixels as they are on the screen, as 8-bit red, green, blue; false when they
// cannot be read.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned long> rgb;  // 0xRRGGBB, row by row
};

bool grab(Display* display, Window w, Picture& picture) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, w, &attributes) == 0) return false;
  // Read from the screen where the window lies: a window's own contents cannot always be read.
  const Window root = DefaultRootWindow(display);
  int origin_x = 0;
  int origin_y = 0;
  Window child = 0;
  XTranslateCoordinates(display, w, root, 0, 0, &origin_x, &origin_y, &child);
  const int screen_width = DisplayWidth(display, DefaultScreen(display));
  const int screen_height = DisplayHeight(display, DefaultScreen(display));
  if (origin_x < 0 || origin_y < 0 || origin_x + attributes.width > screen_width ||
      origin_y + attributes.height > screen_height) {
    std::fprintf(stderr, "the window (%dx%d at %d,%d) is not wholly on the %dx%d screen\n",
                 attributes.width, attributes.height, origin_x, origin_y, screen_width,
                 screen_height);
    return false;
  }
  XImage* image =
      XGetImage(display, root, origin_x, origin_y, static_cast<unsigned>(attributes.width),
                static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  picture.width = attributes.width;
  picture.height = attributes.height;
  picture.rgb.clear();
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      const unsigned long r = (p & image->red_mask) >> __builtin_ctzl(image->red_mask);
      const unsigned long g = (p & image->green_mask) >> __builtin_ctzl(image->green_mask);
      const unsigned long b = (p & image->blue_mask) >> __builtin_ctzl(image->blue_mask);
      picture.rgb.push_back((r << 16) | (g << 8) | b);
    }
  }
  XDestroyImage(image);
  return true;
}

int picture(Display* display, Window w) {
  Picture p;
  if (!grab(display, w, p)) return 1;
  int left = p.width;
  int top = p.height;
  int right = -1;
  int bottom = -1;
  long lit = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const unsigned long c = p.rgb[static_cast<std::size_t>(y) * p.width + x];
      if ((c >> 16) > kBlackLevel || ((c >> 8) & 0xFF) > kBlackLevel || (c & 0xFF) > kBlackLevel) {
        ++lit;
        if (x < left) left = x;
        if (x > right) right = x;
        if (y < top) top = y;
        if (y > bottom) bottom = y;
      }
    }
  }
  std::printf("%d %d %d %d %d %d %ld\n", p.width, p.height, left, top, right, bottom, lit);
  return 0;
}

// The mean red, green and blue of the window (0-255) and a 64-bit FNV-1a hash of its pixels.
int colours(Display* display, Window w) {
  Picture p;
  if (!grab(display, w, p) || p.rgb.empty()) return 1;
  unsigned long long sums[3] = {};
  unsigned long long hash = 0xcbf29ce484222325ULL;
  for (const unsigned long c : p.rgb) {
    sums[0] += c >> 16;
    sums[1] += (c >> 8) & 0xFF;
    sums[2] += c & 0xFF;
    hash = (hash ^ c) * 0x100000001b3ULL;
  }
  const unsigned long long n = p.rgb.size();
  std::printf("%llu %llu %llu %016llx\n", sums[0] / n, sums[1] / n, sums[2] / n, hash);
  return 0;
}

int close_window(Display* display, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, w, False, NoEventMask, &e);
  XSync(display, False);
  return 0;
}

}  // namespace

// Windows may go away while they are looked at (a program ending): such errors just mean "not
// this one", not the end of the probe.
int ignore_error(Display*, XErrorEvent*) {
  return 0;
}

int main(int argc, char** argv) {
  XSetErrorHandler(ignore_error);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  int status = 2;
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "wait" && argc == 4) {
    status = wait_for(display, argv[2], std::atof(argv[3]));
  } else if (command == "picture" && argc == 3) {
    status = picture(display, std::strtoul(argv[2], nullptr, 0));
  } else if (command == "colours" && argc == 3) {
    status = colours(display, std::strtoul(argv[2], nullptr, 0));
  } else if (command == "close" && argc == 3) {
    status = close_window(display, std::strtoul(argv[2], nullptr, 0));
  } else {
    std::fprintf(stderr,
                 "usage: window_probe wait NAME SECONDS | picture ID | colours ID | close ID\n");
  }
  XCloseDisplay(display);
  return status;
}
