// The page's side of host/web/web.h: thin calls into Module.page (host/web/page/page.js).
mergeInto(LibraryManager.library, {
  glimbor_page_wait__deps: ['$Asyncify'],
  glimbor_page_wait: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      Module['page'].wait(ms, wakeUp);
    });
  },
  glimbor_page_refresh_time: function() {
    return Module['page'].refreshTime;
  },
  glimbor_page_pacing: function(pacing, reason) {
    Module['page'].pacing(UTF8ToString(pacing), UTF8ToString(reason));
  },
  glimbor_page_presents: function(shown, dropped, blended, repeated, shownAfter) {
    Module['page'].presents(shown, dropped, blended, repeated, shownAfter);
  },
  glimbor_page_draw: function(rgba, frameNumber, showSeconds, scannedOut, late) {
    Module['page'].draw(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4), frameNumber, showSeconds,
                        scannedOut, late);
  },
  glimbor_page_draw_screen: function(rgba) {
    Module['page'].drawScreen(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4));
  },
  glimbor_page_live: function() {
    Module['page'].live();
  },
  glimbor_page_next_event: function() {
    return Module['page'].nextEvent();
  },
  glimbor_page_event_value: function() {
    return Module['page'].event.value;
  },
  glimbor_page_event_text: function(text, size) {
    stringToUTF8(Module['page'].event.text, text, size);
  },
  glimbor_page_music: function(position, row) {
    Module['page'].music(position, row);
  },
  glimbor_page_scene: function(name, step) {
    Module['page'].scene(UTF8ToString(name), step);
  },
  glimbor_page_paused: function(paused) {
    Module['page'].paused(paused !== 0);
  },
  glimbor_page_silent: function() {
    Module['page'].silent();
  },
  glimbor_page_seeking: function(showSeconds) {
    Module['page'].seeking(showSeconds);
  },
  glimbor_audio_pause: function(paused) {
    Module['page'].audio.pause(paused !== 0);
  },
  glimbor_audio_open: function(rate) {
    return Module['page'].audio.open(rate) ? 1 : 0;
  },
  glimbor_audio_close: function() {
    Module['page'].audio.close();
  },
  glimbor_audio_queued_frames: function() {
    return Module['page'].audio.queuedFrames();
  },
  glimbor_audio_output_latency: function() {
    return Module['page'].audio.outputLatency();
  },
  glimbor_audio_write: function(stereo, frames) {
    Module['page'].audio.write(HEAP16.subarray(stereo >> 1, (stereo >> 1) + frames * 2));
  },
});
