// run_show: start-up, the scene sequence and shutdown, each step in its fixed order.
#include <cstdio>

#include "hal/hal.h"
#include "kit/kit.h"
#include "raster/raster.h"
#include "show/show_sequence.h"

namespace glimbor {

namespace {

constexpr std::uint16_t kTextScreenBytes = 4000;  // 80 x 25 cells of character and attribute

}  // namespace

int run_show() {
  if (!allocate_buffers()) {
    std::printf("No hay memoria suficiente\n");
    return 0;
  }
  std::uint8_t* const text_screen = machine().text().data();
  copy_block(TextSave, text_screen, kTextScreenBytes);
  const std::uint8_t cursor_column = where_x();
  const std::uint8_t cursor_row = where_y();
  init_glyph_table();
  set_video_mode(pc::kModeGraphics320x200);

  // The kit reports its own failures through its error exit; the results here are not acted on.
  std::uint16_t frame_period = 0;
  music_get_frame_period(&frame_period);  // measured in mode 0x13
  music_set_defaults();
  music_init();
  music_sync_to_retrace(frame_period, retrace_callback, nullptr, nullptr);
  ModuleImage* const module =
      relink_module(show_module_image().data(), music_four_channel_player());
  music_play_module(module, 0);

  run_scene_sequence();

  set_video_mode(pc::kModeText80x25);  // clears text memory, so the copy goes back after it
  music_stop_module(module);
  unlink_module(module);
  music_close();
  copy_block(text_screen, TextSave, kTextScreenBytes);
  goto_xy(cursor_column, cursor_row);
  return 0;
}

}  // namespace glimbor
