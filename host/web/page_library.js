// The page's side of host/web/web.h: thin calls into Module.page (host/web/page/page.js).
mergeInto(LibraryManager.library, {
  glimbor_page_wait__deps: ['$Asyncify'],
  glimbor_page_wait: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      Module['page'].wait(ms, wakeUp);
    });
  },
  glimbor_page_draw: function(rgba, frameNumber, showSeconds, scannedOut) {
    Module['page'].draw(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4), frameNumber, showSeconds,
                        scannedOut);
  },
  glimbor_page_next_key: function() {
    return Module['page'].nextKey();
  },
  glimbor_page_music: function(position, row) {
    Module['page'].music(position, row);
  },
  glimbor_page_scene: function(name, started) {
    Module['page'].scene(UTF8ToString(name), started !== 0);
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
