// The page around the show: start screen, canvas, sound, keys, controls and figures. The show
// itself (glimbor.js and glimbor.wasm) calls in through Module.page (host/web/page_library.js).
'use strict';

(() => {
  const kRate = 44100;
  const kFrameWidth = 320;
  const kFrameHeight = 200;
  const kMaxIntegerScale = 8;
  // What the page passes on to the show (host/web/web.h, PageEvent).
  const kEvent = {
    none: 0,
    escapeDown: 1,
    escapeUp: 2,
    pause: 3,
    nextScene: 4,
    back: 5,
    fromTheStart: 6,
    seek: 7,
    volume: 8,
    endShow: 9,
    stepOn: 10,
    stepBack: 11,
    view: 12,
    overlay: 13,
  };
  const kVolumeStep = 10;  // percent
  const kControlsIdleMs = 2500;
  const kFiguresEveryMs = 250;
  const kNoteMs = 6000;
  const kDoubleTapMs = 300;
  const kSeekStep = 5;     // seconds, Left and Right
  const kSeekFar = 60;     // seconds, Down and Up
  const kSnapPixels = 6;   // a seek this close to a scene's start on the bar goes to the scene
  // A field of the VGA: 800 x 449 pixel clocks at 25.175 MHz.
  const kFieldSeconds = 800 * 449 / 25175000;

  const $ = (id) => document.getElementById(id);
  const body = document.body;
  const stage = $('stage');
  const screen = $('screen');
  const message = $('message');
  const figuresBox = $('figures');
  const setState = (s) => {
    body.dataset.state = s;
  };

  // --- Figures: what the stats key shows (and what the page's test reads). ---
  const figures = {
    startClick: null,     // performance.now() of the click or key that started the show
    firstPicture: null,   // ms from it to the first picture drawn
    scannedOut: 0,        // frames the show has scanned out
    frameNumber: -1,      // the newest frame drawn
    showSeconds: 0,       // its show time
    drawn: 0,             // pictures drawn on the canvas
    refreshes: 0,         // display refreshes (animation frames) while the show runs
    position: 0,          // music position and row, as the scenes last read them
    row: 0,
    scene: '',
    paused: false,
    silent: false,        // no sound: the show plays on the silent device
    seeks: [],            // wall-clock ms from each seek request to the first picture of its point
    late: 0,              // fields of the seen part never scanned out (the show was behind)
    status: null,         // the show's exit status once it has ended
    busyMs: 0,            // time the show has held the main thread
    pacing: '',           // the pacing in use, and why
    pacingReason: '',
    presents: {shown: 0, dropped: 0, blended: 0, repeated: 0, shownAfter: 0},
    rates: {scanOut: 0, drawn: 0, refreshes: 0, busy: 0},
    look: {asked: 'sharp', shown: 'sharp', width: 0, height: 0},  // and the box's device pixels
  };
  // What the page reports as it happens, for whoever drives it (a test, a benchmark): each
  // entry {what, at: performance.now(), ...} also goes out as a 'glimbor' event on the document.
  // what: ready, prompt, live, picture (the first of the show), seek (asked for), seek-done
  // (its point on screen), scene, paused, resumed, volume, display (O), note, ended, look-asked
  // (a look chosen), look (the look shown changed). With trace on, every picture drawn goes into
  // pictures.
  const log = [];
  window.glimbor = {figures, log, trace: false, pictures: []};
  function report(what, detail = {}) {
    const entry = {what, at: performance.now(), ...detail};
    log.push(entry);
    document.dispatchEvent(new CustomEvent('glimbor', {detail: entry}));
  }

  // --- Picture: the 320 x 200 frame in one of two looks. Sharp: scaled up by a whole number
  // with sharp pixels into the canvas #screen, which the browser scales to its 4:3 box with
  // linear filtering. vga: the monitor's beam lines and mask (host/common/monitor_look.h),
  // drawn with WebGL2 at the box's own device pixels into #monitor, by the shader the window
  // draws it with (from the show's module). ---
  const frameCanvas = document.createElement('canvas');
  frameCanvas.width = kFrameWidth;
  frameCanvas.height = kFrameHeight;
  const frameContext = frameCanvas.getContext('2d', {alpha: false});
  const frameImage = frameContext.createImageData(kFrameWidth, kFrameHeight);
  const screenContext = screen.getContext('2d', {alpha: false});
  const monitor = $('monitor');
  const kLooks = ['sharp', 'vga', 'auto'];
  // asked: the user's choice; shown: what is drawn at the box's size (auto resolved).
  const look = {asked: 'sharp', shown: 'sharp', gl: null, noted: false};

  function blit() {
    screenContext.imageSmoothingEnabled = false;
    screenContext.drawImage(frameCanvas, 0, 0, screen.width, screen.height);
  }

  // The picture's box in device pixels (both canvases have the same box).
  function pictureBox() {
    const box = (monitor.hidden ? screen : monitor).getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    return {width: Math.round(box.width * ratio), height: Math.round(box.height * ratio)};
  }

  function fitCanvas(box) {
    const pixels = Math.max(box.width, box.height * kFrameWidth / kFrameHeight);
    const scale = Math.min(kMaxIntegerScale, Math.max(1, Math.ceil(pixels / kFrameWidth)));
    if (screen.width !== kFrameWidth * scale) {
      screen.width = kFrameWidth * scale;
      screen.height = kFrameHeight * scale;
    }
  }

  // The WebGL2 drawing of the vga look, or null where the browser has no WebGL2.
  function startMonitor() {
    const gl = monitor.getContext('webgl2', {alpha: false, antialias: false, depth: false});
    if (!gl) return null;
    const build = (kind, source) => {
      const shader = gl.createShader(kind);
      gl.shaderSource(shader, source);
      gl.compileShader(shader);
      if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
        throw new Error(gl.getShaderInfoLog(shader));
      }
      return shader;
    };
    const program = gl.createProgram();
    try {
      gl.attachShader(program, build(gl.VERTEX_SHADER,
                                     module.UTF8ToString(module._glimbor_web_look_shader(0))));
      gl.attachShader(program, build(gl.FRAGMENT_SHADER,
                                     module.UTF8ToString(module._glimbor_web_look_shader(1))));
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
        throw new Error(gl.getProgramInfoLog(program));
      }
    } catch (e) {
      console.warn(`The monitor look's shader does not build here: ${e.message}`);
      return null;
    }
    const texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, kFrameWidth, kFrameHeight);
    for (const p of [gl.TEXTURE_MIN_FILTER, gl.TEXTURE_MAG_FILTER]) {
      gl.texParameteri(gl.TEXTURE_2D, p, gl.NEAREST);
    }
    gl.useProgram(program);
    gl.uniform1i(gl.getUniformLocation(program, 'frame'), 0);
    return {gl, texture, picture: gl.getUniformLocation(program, 'picture')};
  }

  function drawMonitor() {
    const {gl, texture, picture} = look.gl;
    gl.viewport(0, 0, monitor.width, monitor.height);
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, kFrameWidth, kFrameHeight, gl.RGBA,
                     gl.UNSIGNED_BYTE, frameImage.data);
    gl.uniform4f(picture, 0, 0, monitor.width, monitor.height);
    gl.drawArrays(gl.TRIANGLES, 0, 3);
  }

  // Every picture goes through here (one place for the canvas drawing).
  function paint(rgba) {
    if (rgba) frameImage.data.set(rgba);
    if (look.shown === 'vga') {
      drawMonitor();
    } else {
      frameContext.putImageData(frameImage, 0, 0);
      blit();
    }
  }

  // Shows the look asked for at the box's present size, and draws the picture in it again.
  function applyLook() {
    const box = pictureBox();
    const wanted =
        module ? callWithText(module._glimbor_web_look_shown, look.asked, box.height) : 'sharp';
    const shown = look.gl ? wanted : 'sharp';
    if (wanted === 'vga' && !look.gl && !look.noted) {
      look.noted = true;
      note('This browser cannot draw the vga look (no WebGL2): the picture is drawn sharp.');
    }
    screen.hidden = shown === 'vga';
    monitor.hidden = shown !== 'vga';
    if (shown === 'vga') {
      if (monitor.width !== box.width) monitor.width = box.width;
      if (monitor.height !== box.height) monitor.height = box.height;
    } else {
      fitCanvas(box);
    }
    figures.look = {asked: look.asked, shown, width: box.width, height: box.height};
    if (shown !== look.shown) {
      look.shown = shown;
      report('look', {asked: look.asked, shown});
    }
    paint(null);
  }
  // chosen: by the user (the page's address then keeps it, for a reload or a link).
  function setLook(asked, chosen = true) {
    look.asked = kLooks.includes(asked) ? asked : 'sharp';
    $('look').value = look.asked;
    const address = new URL(location.href);
    if (chosen && address.searchParams.get('look') !== look.asked) {
      address.searchParams.set('look', look.asked);
      history.replaceState(history.state, '', address);
    }
    report('look-asked', {asked: look.asked});
    applyLook();
  }
  new ResizeObserver(applyLook).observe(stage);

  // For tests and measurements: the vga picture on the canvas, drawn again and read back
  // (RGBA, row 0 at the top), and the same picture computed on the processor as recordings
  // are, at the canvas's size.
  window.glimbor.readMonitor = () => {
    const {gl} = look.gl;
    const width = monitor.width;
    const height = monitor.height;
    drawMonitor();
    const upward = new Uint8Array(width * height * 4);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, upward);
    const pixels = new Uint8Array(upward.length);
    for (let y = 0; y < height; y++) {
      pixels.set(upward.subarray((height - 1 - y) * width * 4, (height - y) * width * 4),
                 y * width * 4);
    }
    return {width, height, pixels};
  };
  window.glimbor.monitorOnProcessor = () => {
    const width = monitor.width;
    const height = monitor.height;
    const frame = module._malloc(kFrameWidth * kFrameHeight * 4);
    const out = module._malloc(width * height * 4);
    module.HEAPU8.set(frameImage.data, frame);
    module._glimbor_web_look_on_processor(frame, width, height, out);
    const pixels = module.HEAPU8.slice(out, out + width * height * 4);
    module._free(out);
    module._free(frame);
    return {width, height, pixels};
  };

  function draw(rgba, frameNumber, showSeconds, scannedOut, late) {
    paint(rgba);
    const now = performance.now();
    figures.drawn++;
    figures.frameNumber = frameNumber;
    figures.showSeconds = showSeconds;
    figures.scannedOut = scannedOut;
    figures.late = late;
    if (window.glimbor.trace) window.glimbor.pictures.push({at: now, frameNumber, showSeconds});
    if (figures.firstPicture === null && figures.startClick !== null) {
      figures.firstPicture = now - figures.startClick;
      report('picture', {frameNumber, showSeconds});
    }
    if (awaitingPicture) {
      // The first picture of a run that went live: the point a seek asked for is on screen.
      awaitingPicture = false;
      if (pendingSeeks.length > 0) {
        figures.seeks.push(now - pendingSeeks.shift());
        report('seek-done', {frameNumber, showSeconds});
      }
      if (pendingSeeks.length === 0) delete body.dataset.seeking;
    }
    seekBar.show(showSeconds);
  }

  // --- The show's waits: it gives control back until a timeout or the next display refresh.
  // The timer's end is passed on through a message, so that a chain of waits is not held to
  // the browser's 4 ms minimum for nested timers. ---
  const wakeChannel = new MessageChannel();
  let sleeper = null;
  let waitCount = 0;
  wakeChannel.port1.onmessage = (e) => resume(e.data, 0);
  let resumedAt = null;
  function wait(ms, wakeUp) {
    if (resumedAt !== null) figures.busyMs += performance.now() - resumedAt;
    resumedAt = null;
    const id = ++waitCount;
    sleeper = {id, wakeUp, timer: setTimeout(() => wakeChannel.port2.postMessage(id), ms)};
  }
  function resume(id, code) {
    if (sleeper === null || sleeper.id !== id) return;
    const s = sleeper;
    sleeper = null;
    clearTimeout(s.timer);
    resumedAt = performance.now();
    s.wakeUp(code);
  }
  function animationFrame(time) {
    if (body.dataset.state !== 'playing') return;
    requestAnimationFrame(animationFrame);
    page.refreshTime = time;
    figures.refreshes++;
    if (sleeper !== null) resume(sleeper.id, 1);
  }

  // --- Sound. ---
  const audio = {
    context: null,
    node: null,
    analyser: null,
    kind: 'none',     // worklet, script or none
    queue: null,      // the script processor's queue (the worklet keeps its own)
    written: 0,       // frames handed to the worklet
    report: {received: 0, queued: 0, time: 0, underruns: 0},
    connected: false,

    async prepare() {
      const context = new AudioContext({sampleRate: kRate, latencyHint: 'interactive'});
      this.context = context;
      this.analyser = context.createAnalyser();
      this.analyser.connect(context.destination);
      const resumed = context.resume();
      try {
        await context.audioWorklet.addModule('audio_output.js');
        this.node = new AudioWorkletNode(context, 'glimbor-output',
                                         {numberOfInputs: 0, outputChannelCount: [2]});
        this.node.port.onmessage = (e) => {
          this.report = e.data;
        };
        this.kind = 'worklet';
      } catch (e) {
        // No worklets (a page served over plain HTTP from another host): the script processor.
        this.queue = new SampleQueue();
        this.node = context.createScriptProcessor(2048, 0, 2);
        this.node.onaudioprocess = (e) => this.queue.read(e.outputBuffer.getChannelData(0),
                                                          e.outputBuffer.getChannelData(1));
        this.kind = 'script';
      }
      await resumed;
    },
    // Each run of the show opens the output afresh: nothing of an earlier run stays queued.
    open(rate) {
      if (this.node === null || this.context.sampleRate !== rate) return false;
      this.clear();
      if (!this.connected) this.node.connect(this.analyser);
      this.connected = true;
      this.context.resume();
      return true;
    },
    close() {
      this.clear();
      if (this.connected) this.node.disconnect();
      this.connected = false;
    },
    clear() {
      if (this.kind === 'script') {
        this.queue.clear();
      } else if (this.kind === 'worklet') {
        this.node.port.postMessage({clear: true});
        this.report = {received: this.written, queued: 0, time: this.context.currentTime,
                       underruns: this.report.underruns};
      }
    },
    pause(paused) {
      if (paused) {
        this.context.suspend();
      } else {
        this.context.resume();
      }
    },
    queuedFrames() {
      if (this.kind === 'script') return this.queue.queued;
      if (this.kind !== 'worklet') return 0;
      // In flight to the worklet, plus what it held at its report less what it has played since.
      const r = this.report;
      const since = Math.max(0, this.context.currentTime - r.time) * kRate;
      return (this.written - r.received) + Math.max(0, r.queued - since);
    },
    outputLatency() {
      const c = this.context;
      const own = this.kind === 'script' ? this.node.bufferSize / kRate : 0;
      return (c.baseLatency || 0) + (c.outputLatency || 0) + own;
    },
    write(stereo) {
      const frames = stereo.length / 2;
      const left = new Float32Array(frames);
      const right = new Float32Array(frames);
      for (let i = 0; i < frames; i++) {
        left[i] = stereo[2 * i] / 32768;
        right[i] = stereo[2 * i + 1] / 32768;
      }
      if (this.kind === 'script') {
        this.queue.push(left, right);
      } else {
        this.node.port.postMessage({left, right}, [left.buffer, right.buffer]);
        this.written += frames;
      }
    },
    // The root mean square of what is being heard now, 0 to 1.
    level() {
      if (this.analyser === null) return 0;
      const samples = new Float32Array(this.analyser.fftSize);
      this.analyser.getFloatTimeDomainData(samples);
      let sum = 0;
      for (const s of samples) sum += s * s;
      return Math.sqrt(sum / samples.length);
    },
    underruns() {
      return this.kind === 'script' ? this.queue.underruns : this.report.underruns;
    },
  };
  window.glimbor.audioLevel = () => audio.level();
  window.glimbor.audioKind = () => audio.kind;
  window.glimbor.audioUnderruns = () => audio.underruns();

  // --- What the user asks of the show, passed on at its next frame. ---
  const events = [];
  const page_event = {value: 0, text: ''};
  function send(kind, value = 0, text = '') {
    if (body.dataset.state === 'playing') events.push({kind, value, text});
  }
  // Seeks asked for and not yet on screen: when each was asked for. A seek that has not reached
  // the show yet is replaced by a newer one rather than queued behind it.
  const pendingSeeks = [];
  let awaitingPicture = false;
  function sendSeek(kind, text = '') {
    if (body.dataset.state !== 'playing') return;
    const last = events[events.length - 1];
    if (last !== undefined && (last.kind === kEvent.seek || last.kind === kEvent.fromTheStart)) {
      events[events.length - 1] = {kind, value: 0, text};
      return;
    }
    pendingSeeks.push(performance.now());
    send(kind, 0, text);
  }
  function nextEvent() {
    const e = events.shift();
    if (e === undefined) return kEvent.none;
    page_event.value = e.value;
    page_event.text = e.text;
    return e.kind;
  }
  let volume = 100;
  let unmuted = null;  // while muted: the volume to go back to
  function setVolume(percent) {
    volume = Math.min(100, Math.max(0, percent));
    unmuted = null;
    $('volume').value = String(volume);
    send(kEvent.volume, volume);
    report('volume', {volume});
  }
  // M: silent and back, the volume kept.
  function toggleMute() {
    const back = unmuted;
    if (back !== null) {
      setVolume(back);
    } else {
      const was = volume;
      setVolume(0);
      unmuted = was;
    }
  }
  let seekTarget = null;  // show seconds of the latest seek asked for, until it is on screen
  function seek(where) {
    if (!where || body.dataset.state !== 'playing') return;
    seekTarget = showMap.secondsOf(where);
    report('seek', {where, to: seekTarget, from: figures.showSeconds});
    sendSeek(kEvent.seek, where);
  }

  // --- Fullscreen. ---
  // In full screen the page asks for Escape itself (where the browser lets it), so that a tap
  // reaches the show; holding Escape still leaves full screen.
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen()
          .then(() => navigator.keyboard && navigator.keyboard.lock(['Escape']))
          .catch(() => {});
    }
  }

  // --- Controls and figures. ---
  let controlsTimer = 0;
  function showControls() {
    body.classList.add('controls');
    clearTimeout(controlsTimer);
    controlsTimer = setTimeout(() => body.classList.remove('controls'), kControlsIdleMs);
  }
  function hideControls() {
    clearTimeout(controlsTimer);
    body.classList.remove('controls');
  }
  // O: the bar for good, or not at all (its clicks then go to the picture); O again turns it
  // round.
  function toggleDisplay() {
    const shownNow = body.dataset.display === 'shown' ||
                     (body.dataset.display !== 'hidden' && controlsShown());
    body.dataset.display = shownNow ? 'hidden' : 'shown';
    report('display', {display: body.dataset.display});
  }
  const controlsShown = () => body.dataset.display === 'shown' ||
                              (body.dataset.display !== 'hidden' &&
                               (body.classList.contains('controls') || 'paused' in body.dataset));
  function toggleFigures() {
    figuresBox.hidden = !figuresBox.hidden;
  }
  // A line over the picture for a few seconds (a link that names no point of the show).
  let noteTimer = 0;
  function note(text) {
    const box = $('note');
    box.textContent = text;
    box.hidden = false;
    clearTimeout(noteTimer);
    noteTimer = setTimeout(() => {
      box.hidden = true;
    }, kNoteMs);
    report('note', {text});
  }
  let lastFigures = {time: performance.now(), scannedOut: 0, drawn: 0, refreshes: 0, busyMs: 0};
  function updateFigures() {
    const now = performance.now();
    const seconds = (now - lastFigures.time) / 1000;
    if (seconds > 0) {
      figures.rates = {
        scanOut: (figures.scannedOut - lastFigures.scannedOut) / seconds,
        drawn: (figures.drawn - lastFigures.drawn) / seconds,
        refreshes: (figures.refreshes - lastFigures.refreshes) / seconds,
        busy: (figures.busyMs - lastFigures.busyMs) / 1000 / seconds,
      };
    }
    lastFigures = {time: now, scannedOut: figures.scannedOut, drawn: figures.drawn,
                   refreshes: figures.refreshes, busyMs: figures.busyMs};
    if (figuresBox.hidden) return;
    const f = figures;
    const ms = (s) => (s * 1000).toFixed(0) + ' ms';
    figuresBox.textContent = [
      `scene        ${f.scene}`,
      `show time    ${f.showSeconds.toFixed(2)} s, frame ${f.frameNumber}`,
      `music        position ${f.position}, row ${f.row}`,
      `frames       ${f.rates.scanOut.toFixed(1)}/s scanned out, ` +
          `${f.rates.drawn.toFixed(1)}/s drawn, ${f.rates.refreshes.toFixed(1)}/s refreshes`,
      `late frames  ${f.late} (not scanned out since the show was last started or sought)`,
      `pacing       ${f.pacing || '-'}${f.pacingReason ? ': ' + f.pacingReason : ''}`,
      `presents     ${f.presents.shown} shown, ${f.presents.dropped} passed over, ` +
          `${f.presents.blended} blended, ${f.presents.repeated} repeated; ` +
          `on the display ${ms(f.presents.shownAfter)} after the field`,
      `look         ${f.look.shown}${f.look.asked !== f.look.shown ? ` (${f.look.asked} asked)` : ''}` +
          ` at ${f.look.width} x ${f.look.height}`,
      `main thread  ${(f.rates.busy * 100).toFixed(1)} % held by the show`,
      `first picture ${f.firstPicture === null ? '-' : f.firstPicture.toFixed(0) + ' ms'}`,
      `sound        ${audio.kind}, queue ${ms(audio.queuedFrames() / kRate)}, ` +
          `output latency ${ms(audio.context ? audio.outputLatency() : 0)}, ` +
          `underruns ${audio.underruns()}`,
    ].join('\n');
  }
  setInterval(updateFigures, kFiguresEveryMs);

  // --- The show's map (show_map.js, from a headless run): its scenes and its length. ---
  const showMap = (() => {
    const summary = self.glimborShowMap;
    const chapters = [];
    let end = 0;
    if (summary && Array.isArray(summary.scenes)) {
      const calls = {};
      for (const scene of summary.scenes) {
        calls[scene.name] = (calls[scene.name] || 0) + 1;
        const call = calls[scene.name];
        chapters.push({
          point: call > 1 ? `${scene.name}:${call}` : scene.name,
          label: scene.name.replace(/_/g, ' ') + (call > 1 ? ` (${call})` : ''),
          start: scene.first_frame * kFieldSeconds,
        });
      }
      const last = summary.scenes[summary.scenes.length - 1];
      if (last) end = (last.last_frame + 1) * kFieldSeconds;
    }
    return {
      chapters,
      end,  // show seconds; 0: not known
      // The chapter playing at show time t.
      chapterAt(t) {
        let found = chapters[0];
        for (const c of chapters) {
          if (c.start <= t) found = c;
        }
        return found;
      },
      // The show time a point names ("cube", "100"), or null.
      secondsOf(where) {
        const c = chapters.find((c) => c.point === where);
        if (c) return c.start;
        const t = Number(where);
        return Number.isFinite(t) ? t : null;
      },
    };
  })();
  const clock = (t) => {
    const s = Math.max(0, Math.floor(t));
    return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
  };

  // --- The seek bar: the show's length with its scenes as chapters. Hovering tells the scene
  // and time under the pointer; a click seeks there, a drag seeks once where it is let go;
  // Left and Right step along it. ---
  const seekBar = (() => {
    const bar = $('seekbar');
    const played = $('played');
    const thumb = $('thumb');
    const tip = $('tip');
    const time = $('time');
    let dragging = false;
    let shown = 0;
    const fraction = (t) => (showMap.end > 0 ? Math.min(1, Math.max(0, t / showMap.end)) : 0);
    function place(t) {
      const f = fraction(t) * 100;
      played.style.width = `${f}%`;
      thumb.style.left = `${f}%`;
    }
    function timeAt(clientX) {
      const box = bar.getBoundingClientRect();
      return fraction(((clientX - box.left) / box.width) * showMap.end) * showMap.end;
    }
    function tell(clientX) {
      const t = timeAt(clientX);
      const box = bar.getBoundingClientRect();
      tip.textContent = `${showMap.chapterAt(t).label} \u00b7 ${clock(t)}`;
      tip.style.left = `${((clientX - box.left) / box.width) * 100}%`;
      tip.hidden = false;
      return t;
    }
    // A time within a few pixels of a scene's start seeks to the scene itself.
    function pointAt(t) {
      const box = bar.getBoundingClientRect();
      const near = (kSnapPixels / Math.max(1, box.width)) * showMap.end;
      const c = showMap.chapters.find((c) => Math.abs(c.start - t) <= near);
      return c ? c.point : t.toFixed(2);
    }
    if (showMap.end > 0) {
      for (const c of showMap.chapters) {
        const mark = document.createElement('span');
        mark.className = 'chapter';
        mark.style.left = `${fraction(c.start) * 100}%`;
        mark.title = c.label;
        $('chapters').appendChild(mark);
      }
      bar.setAttribute('aria-valuemax', showMap.end.toFixed(0));
    } else {
      bar.hidden = true;
    }
    bar.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      dragging = true;
      bar.setPointerCapture(e.pointerId);
      place(tell(e.clientX));
      e.preventDefault();
    });
    bar.addEventListener('pointermove', (e) => {
      const t = tell(e.clientX);
      if (dragging) place(t);
    });
    bar.addEventListener('pointerup', (e) => {
      if (!dragging) return;
      dragging = false;
      if (e.pointerType !== 'mouse') tip.hidden = true;
      seek(pointAt(timeAt(e.clientX)));
    });
    bar.addEventListener('pointercancel', () => {
      dragging = false;
      place(shown);
    });
    bar.addEventListener('pointerleave', () => {
      if (!dragging) tip.hidden = true;
    });
    return {
      // The picture on screen is from show time t.
      show(t) {
        shown = t;
        if (!dragging && seekTarget === null) place(t);
        bar.setAttribute('aria-valuenow', t.toFixed(0));
        const c = showMap.chapterAt(t);
        bar.setAttribute('aria-valuetext', `${clock(t)}${c ? ', ' + c.label : ''}`);
        time.textContent = showMap.end > 0 ? `${clock(t)} / ${clock(showMap.end)}` : clock(t);
      },
      // Left and Right (Down and Up: a minute): a step back or on from the latest point asked
      // for, or from the picture.
      step(direction, seconds = kSeekStep) {
        if (showMap.end <= 0) return;
        const from = seekTarget !== null ? seekTarget : shown;
        const to = Math.min(showMap.end - kSeekStep, Math.max(0, from + direction * seconds));
        seek(to.toFixed(2));
        place(to);
      },
    };
  })();

  // The text a function of the show's module returns for text and the numbers after it. Called
  // straight, not through ccall, which would take the show's own waits for its own while the
  // show runs.
  function callWithText(fn, text, ...numbers) {
    const bytes = module.lengthBytesUTF8(text) + 1;
    const at = module._malloc(bytes);
    module.stringToUTF8(text, at, bytes);
    const result = module.UTF8ToString(fn(at, ...numbers));
    module._free(at);
    return result;
  }
  // Why where names no point of the show, or ''.
  const pointError = (where) => callWithText(module._glimbor_web_point_error, where);

  // --- Where a link points: #title_fire (a scene, circle_transition:2 its second call),
  // #t=100 (seconds of show time; #100 as well), by the rule the window's --start follows. ---
  function pointOfFragment(hash) {
    const raw = hash.replace(/^#/, '');
    if (raw === '') return {where: ''};
    let text;
    try {
      text = decodeURIComponent(raw);
    } catch (e) {
      return {error: `The link #${raw} is not a valid address (a broken % escape).`};
    }
    let where = text;
    if (text.startsWith('t=')) {
      where = text.slice(2);
      if (!/^[0-9.]/.test(where)) return {error: `#${text}: not a show time in seconds.`};
    }
    const error = pointError(where);
    if (error) return {error: `#${text}: ${error}.`};
    const seconds = showMap.secondsOf(where);
    if (showMap.end > 0 && seconds !== null && seconds >= showMap.end) {
      return {error: `#${text}: the show ends at ${showMap.end.toFixed(1)} s.`};
    }
    return {where};
  }

  // --- Start and end. ---
  let module = null;
  function run(where) {
    setState('playing');
    figures.status = null;
    requestAnimationFrame(animationFrame);
    const pacing = new URLSearchParams(location.search).get('pacing') || 'auto';
    module.ccall('glimbor_web_run', 'number', ['string', 'string'], [where, pacing],
                 {async: true})
        .then(ended, (e) => ended(e && typeof e.status === 'number' ? e.status : 1));
  }
  async function start() {
    if (body.dataset.state !== 'ready') return;
    setState('starting');
    figures.startClick = performance.now();
    try {
      await audio.prepare();
    } catch (e) {
      audio.kind = 'none';  // the show plays silently
    }
    const link = pointOfFragment(location.hash);
    const where = link.where || '';
    report('prompt');
    run(where);
    if (where) {
      pendingSeeks.push(figures.startClick);
      seekTarget = showMap.secondsOf(where);
    }
  }
  function ended(status) {
    figures.status = status;
    figures.paused = false;
    const missed = pendingSeeks.length > 0;
    pendingSeeks.length = 0;
    awaitingPicture = false;
    seekTarget = null;
    delete body.dataset.paused;
    delete body.dataset.seeking;
    setState('ended');
    message.textContent = status !== 0 ? `The show stopped (status ${status}).` :
        missed ? 'The show ended before the point asked for.' : 'The show has ended.';
    updateFigures();
    report('ended', {status});
  }

  // The scene list: each step of the show's sequence, by the point a seek names.
  function fillSceneList() {
    const list = $('scene');
    const points = module.ccall('glimbor_web_scene_points', 'string', [], []).split(' ');
    for (const point of points) {
      const [name, call] = point.split(':');
      const option = document.createElement('option');
      option.value = point;
      option.textContent = name.replace(/_/g, ' ') + (call ? ` (${call})` : '');
      list.appendChild(option);
    }
  }

  const page = {
    wait,
    draw,
    drawScreen: paint,
    refreshTime: 0,
    pacing(pacing, reason) {
      figures.pacing = pacing;
      figures.pacingReason = reason;
    },
    presents(shown, dropped, blended, repeated, shownAfter) {
      figures.presents = {shown, dropped, blended, repeated, shownAfter};
    },
    nextEvent,
    event: page_event,
    audio,
    music(position, row) {
      figures.position = position;
      figures.row = row;
    },
    scene(name, step) {
      figures.scene = name;
      $('scene').selectedIndex = step;
      report('scene', {name, step});
    },
    paused(paused) {
      figures.paused = paused;
      if (paused) {
        body.dataset.paused = '1';
      } else {
        delete body.dataset.paused;
      }
      const button = $('pause');
      button.classList.toggle('paused', paused);
      button.setAttribute('aria-label', paused ? 'Go on' : 'Pause');
      button.title = paused ? 'Go on (Space)' : 'Pause (Space)';
      report(paused ? 'paused' : 'resumed');
    },
    silent() {
      figures.silent = true;
    },
    live() {
      awaitingPicture = true;
      if (pendingSeeks.length <= 1) seekTarget = null;
      report('live');
    },
    seeking(showSeconds) {
      if (pendingSeeks.length === 0) return;
      body.dataset.seeking = '1';
      $('seeking').textContent = `Finding the place\u2026 ${showSeconds.toFixed(0)} s`;
    },
  };

  // Paused while the page cannot be seen (timers and refreshes nearly stop there), going on
  // when it is seen again, unless the user had paused it.
  let pausedWhileHidden = false;
  document.addEventListener('visibilitychange', () => {
    if (body.dataset.state !== 'playing') return;
    if (document.hidden && !figures.paused) {
      pausedWhileHidden = true;
      send(kEvent.pause);
    } else if (!document.hidden && pausedWhileHidden) {
      pausedWhileHidden = false;
      send(kEvent.pause);
    }
  });
  window.addEventListener('hashchange', () => {
    if (body.dataset.state !== 'playing') return;
    const link = pointOfFragment(location.hash);
    if (link.error) {
      note(link.error);
    } else {
      seek(link.where || '0');
    }
  });

  // Keys a person presses to start the show: Enter, Space or a character (not Tab, Shift, F5).
  const startsShow = (e) =>
      !e.ctrlKey && !e.metaKey && !e.altKey && (e.key === 'Enter' || e.key.length === 1);
  // Keys that belong to the control under focus rather than to the show.
  const ownKey = (e) => e.target instanceof HTMLElement && e.target.closest('select, input') &&
                        ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown'].includes(e.key);
  document.addEventListener('keydown', (e) => {
    if (e.key === 'F11') {
      e.preventDefault();
      toggleFullscreen();
      return;
    }
    if (body.dataset.state === 'ready') {
      if (startsShow(e)) {
        e.preventDefault();
        start();
      }
      return;
    }
    if (body.dataset.state !== 'playing' || ownKey(e)) return;
    switch (e.key) {
      case 'Escape':
        if (!e.repeat) send(kEvent.escapeDown, e.timeStamp);
        break;
      case ' ':
        if (!e.repeat) send(kEvent.pause);
        break;
      case 'PageDown':
      case 'n':
      case 'N':
        send(kEvent.nextScene);
        break;
      case 'PageUp':
      case 'b':
      case 'B':
        pendingSeeks.push(performance.now());
        send(kEvent.back);
        break;
      case 'Home':
        seekTarget = 0;
        sendSeek(kEvent.fromTheStart);
        break;
      case 'ArrowLeft':
        seekBar.step(-1);
        break;
      case 'ArrowRight':
        seekBar.step(1);
        break;
      case 'ArrowDown':
        seekBar.step(-1, kSeekFar);
        break;
      case 'ArrowUp':
        seekBar.step(1, kSeekFar);
        break;
      case 'm':
      case 'M':
        toggleMute();
        break;
      case 'f':
      case 'F':
        toggleFullscreen();
        break;
      case 'q':
      case 'Q':
        send(kEvent.endShow);
        break;
      case 'o':
      case 'O':
        toggleDisplay();
        break;
      case '.':
        send(kEvent.stepOn);
        break;
      case ',':
        send(kEvent.stepBack);
        break;
      case 'i':
      case 'I':
        send(kEvent.overlay);
        break;
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
        send(kEvent.view, Number(e.key) - 1);
        break;
      case 's':
      case 'S':
        toggleFigures();
        break;
      case 'l':
      case 'L':
        setLook(kLooks[(kLooks.indexOf(look.asked) + 1) % kLooks.length]);
        break;
      case '+':
      case '=':
        setVolume(volume + kVolumeStep);
        break;
      case '-':
        setVolume(volume - kVolumeStep);
        break;
      default:
        return;
    }
    showControls();  // the bar (the page's on-screen display) shows a while after a key
    e.preventDefault();
  });
  document.addEventListener('keyup', (e) => {
    if (e.key === 'Escape') send(kEvent.escapeUp, e.timeStamp);
  });
  $('cover').addEventListener('click', start);  // the button, or anywhere on the start screen
  $('fullscreen').addEventListener('click', toggleFullscreen);
  $('stats').addEventListener('click', toggleFigures);
  $('look').addEventListener('change', (e) => setLook(e.target.value));
  $('volume').addEventListener('input', (e) => setVolume(Number(e.target.value)));
  $('pause').addEventListener('click', () => send(kEvent.pause));
  // A scene from the list becomes the page's link (#title_fire), which seeks there.
  $('scene').addEventListener('change', (e) => {
    if (location.hash === '#' + e.target.value) {
      seek(e.target.value);
    } else {
      location.hash = e.target.value;
    }
  });
  $('again').addEventListener('click', () => {
    if (body.dataset.state === 'ended') run('');
  });

  // The pointer on the picture. A mouse shows the controls as it moves and toggles full screen
  // with a double click; a finger's tap shows the controls, or pauses while they are shown,
  // and a double tap toggles full screen. Clicks on the controls are theirs alone.
  const onPicture = (e) => !(e.target instanceof Element && e.target.closest('#bar, #cover, #end'));
  let lastPointer = 'mouse';
  let tapTimer = 0;
  let lastTap = -Infinity;
  stage.addEventListener('pointermove', (e) => {
    if (e.pointerType === 'mouse') showControls();
  });
  stage.addEventListener('pointerdown', (e) => {
    lastPointer = e.pointerType;
    if (e.pointerType === 'mouse') showControls();
  });
  stage.addEventListener('pointerup', (e) => {
    if (e.pointerType !== 'touch' || !onPicture(e) || body.dataset.state !== 'playing') return;
    const now = e.timeStamp;
    if (now - lastTap < kDoubleTapMs) {
      clearTimeout(tapTimer);
      lastTap = -Infinity;
      toggleFullscreen();
      return;
    }
    lastTap = now;
    const shown = controlsShown();
    tapTimer = setTimeout(() => {
      if (!shown) {
        showControls();
      } else {
        send(kEvent.pause);
        showControls();
      }
    }, kDoubleTapMs);
  });
  stage.addEventListener('dblclick', (e) => {
    if (lastPointer === 'mouse' && onPicture(e)) toggleFullscreen();
  });
  // Keyboard focus in the bar keeps it shown.
  $('bar').addEventListener('focusin', showControls);
  $('bar').addEventListener('focusout', hideControls);

  setState('loading');
  createGlimbor({page}).then((m) => {
    module = m;
    fillSceneList();
    look.gl = startMonitor();
    monitor.addEventListener('webglcontextlost', (e) => {
      e.preventDefault();
      look.gl = null;
      applyLook();
    });
    monitor.addEventListener('webglcontextrestored', () => {
      look.gl = startMonitor();
      applyLook();
    });
    const asked = new URLSearchParams(location.search).get('look');
    if (asked !== null && !kLooks.includes(asked)) note(`?look=${asked}: not a look (sharp, vga, auto).`);
    setLook(asked || 'sharp', false);
    module.ccall('glimbor_web_prompt', null, [], []);
    const link = pointOfFragment(location.hash);
    if (link.error) note(`${link.error} The show starts from its beginning.`);
    setState('ready');
    report('ready');
  }, (e) => {
    setState('error');
    message.textContent = `The show cannot load here (${e}).`;
  });
})();
