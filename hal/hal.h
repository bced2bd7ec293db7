// The hardware access layer, the runtime services the show takes from its C library, the
// shared work areas and the embedded module image: what the scenes and libraries stand on.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>

#include "kit/kit.h"
#include "pc/pc.h"

namespace glimbor {

using FrameBuffer = pc::Segment;

// --- The machine the layer talks to (the host or a test installs one). ---
void install_machine(pc::Machine* machine);
pc::Machine& machine();

// --- Hardware access layer. ---
extern std::atomic<std::uint32_t> RetraceCounter;
extern FrameBuffer* ScreenPointer;  // video memory at 0xA000:0 of the installed machine

std::uint16_t read_port(std::uint16_t port);
void write_port(std::uint16_t port, std::uint8_t value);
void set_video_mode(std::uint8_t mode);
void wait_retrace();
void set_dac_entry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
void set_timer_rate(std::uint16_t divisor);
void set_cursor(std::uint8_t column, std::uint8_t row);
void print_at(std::uint8_t column, std::uint8_t row, const char* text, std::uint16_t page_colour,
              std::uint16_t last);
std::uint16_t read_key();
void set_border_colour(std::uint8_t colour);
[[noreturn]] void exit_to_dos(std::uint8_t code);
void retrace_callback();

// --- Runtime services of the C library the show was built with. ---
void delay_ms(std::uint16_t ms);  // a plain millisecond delay
int runtime_rand();               // the runtime's generator: 0 ... 32767, never seeded
void reset_runtime_rand();        // back to the state at process start
std::uint8_t where_x();           // cursor column, 1-based
std::uint8_t where_y();           // cursor row, 1-based
void goto_xy(std::uint8_t column, std::uint8_t row);  // 1-based

// --- Shared work areas, allocated once by run_show. ---
inline constexpr std::uint16_t kWorkBufferBytes = 65535;
inline constexpr std::uint32_t kDistortionMapEntries = 101 * 320;
inline constexpr std::uint16_t kTextSaveBytes = 9000;
extern FrameBuffer* BufferA;
extern FrameBuffer* BufferB;
extern FrameBuffer* BufferC;
extern std::uint16_t* DistortionMap;
extern std::uint8_t* TextSave;
// Sets the five pointers in the order above; at the first failure it stops and returns false,
// leaving the later pointers unset. The areas are zeroed when handed out and never released.
bool allocate_buffers();
// Test hook: while nth is 1-5, that allocation (in the order above) fails; 0 lets all succeed.
void set_allocation_failure(int nth);
// The work areas as this layer handed them out, read only, for a host that shows them: null
// before the first allocation. The scenes' own pointers are not read, so watching them changes
// nothing the show sees.
struct WorkAreaView {
  const FrameBuffer* buffer_a = nullptr;
  const FrameBuffer* buffer_b = nullptr;
  const FrameBuffer* buffer_c = nullptr;
  const std::uint16_t* distortion_map = nullptr;  // kDistortionMapEntries
};
WorkAreaView work_area_view();

// --- The embedded module image. ---
inline constexpr std::size_t kModuleImageBytes = 19318;
inline constexpr std::size_t kModuleHeaderBytes = 0x69;
inline constexpr std::size_t kModuleInstrumentBytes = 64;
using ModuleImage = std::uint8_t;  // the image's first byte; the image is its own handle
ModuleImage* relink_module(ModuleImage* image, kit::ModulePlayer* player);
void unlink_module(ModuleImage* image);
// The image as the program carries it (changed in place by relink_module).
std::span<std::uint8_t, kModuleImageBytes> show_module_image();
// Puts the stored bytes back into that image (coded samples, meaningless pointers): relinking
// decodes the samples in place, so a host that runs the show again in one process needs the
// image as it was at process start. Only between runs, once unlink_module has run.
void restore_show_module_image();

}  // namespace glimbor
