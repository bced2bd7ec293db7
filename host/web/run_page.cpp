// The show on the page, in real time with its sound: the clock's waits hand control to the
// browser, and the display's refreshes that end a wait draw the picture.
#include <cmath>

#include "hal/hal.h"
#include "host/common/audio_rate.h"
#include "host/common/escape_control.h"
#include "host/web/web.h"
#include "show/show.h"

namespace glimbor::web {

namespace {
constexpr double kNanosPerMilli = 1e6;
}  // namespace

int run_page(const char* start) {
  (void)start;
  pc::Machine machine(pc::TimeKind::real);
  install_machine(&machine);
  PageAudioOutput audio;
  kit::Setup setup;
  setup.scheduler = &machine;
  setup.device = kit::DeviceKind::output;
  setup.output = &audio;
  setup.set_text_mode = [&machine] { machine.bios_set_mode(pc::kModeText80x25); };
  setup.rate = host::kAudioRate;
  kit::configure(setup);

  host::EscapeControl escape([&machine](std::uint8_t code) { machine.key_event(code); },
                             std::nullopt, std::nullopt);
  PagePicture picture;
  // The record the scenes read, as they last asked for it (reading it changes nothing).
  MusicInfo* music = nullptr;
  music_get_information(&music);
  machine.set_display([&](const pc::Frame& frame) {
    escape.new_frame();
    for (int key = glimbor_page_next_key(); key >= 0; key = glimbor_page_next_key()) {
      escape.key(static_cast<std::uint8_t>(key));
    }
    picture.scan_out(frame);
  });
  machine.set_sleep([&](pc::Nanos until) {
    audio.top_up();
    const double ms = static_cast<double>(until - machine.now()) / kNanosPerMilli;
    if (glimbor_page_wait(std::max(ms, 0.0)) == kWokeByRefresh) {
      glimbor_page_music(music->position, music->row);
      picture.refresh();
    }
  });

  set_scene_observer([](const char* name, bool started) { glimbor_page_scene(name, started); });

  const int status = run_show();

  set_scene_observer(nullptr);
  // One more scan-out shows the screen as the show left it (the restored text screen).
  machine.wait_until(machine.next_retrace_start(machine.now()));
  picture.refresh();
  machine.set_display(nullptr);
  machine.set_sleep(nullptr);
  install_machine(nullptr);
  return status;
}

}  // namespace glimbor::web
