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
  };
  const kVolumeStep = 10;  // percent
  const kControlsIdleMs = 2500;
  const kFiguresEveryMs = 250;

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
    seeks: [],            // wall-clock ms from each seek request to the first picture after it
    status: null,         // the show's exit status once it has ended
    busyMs: 0,            // time the show has held the main thread
    pacing: '',           // the pacing in use, and why
    pacingReason: '',
    presents: {shown: 0, dropped: 0, blended: 0, repeated: 0, shownAfter: 0},
    rates: {scanOut: 0, drawn: 0, refreshes: 0, busy: 0},
  };
  window.glimbor = {figures};

  // --- Picture: the 320 x 200 frame, scaled up by a whole number with sharp pixels into the
  // canvas, which the browser scales to its 4:3 box with linear filtering. ---
  const frameCanvas = document.createElement('canvas');
  frameCanvas.width = kFrameWidth;
  frameCanvas.height = kFrameHeight;
  const frameContext = frameCanvas.getContext('2d', {alpha: false});
  const frameImage = frameContext.createImageData(kFrameWidth, kFrameHeight);
  const screenContext = screen.getContext('2d', {alpha: false});

  function blit() {
    screenContext.imageSmoothingEnabled = false;
    screenContext.drawImage(frameCanvas, 0, 0, screen.width, screen.height);
  }

  function fitCanvas() {
    const box = screen.getBoundingClientRect();
    const pixels = Math.max(box.width, box.height * kFrameWidth / kFrameHeight) *
                   (window.devicePixelRatio || 1);
    const scale = Math.min(kMaxIntegerScale, Math.max(1, Math.ceil(pixels / kFrameWidth)));
    if (screen.width !== kFrameWidth * scale) {
      screen.width = kFrameWidth * scale;
      screen.height = kFrameHeight * scale;
      blit();
    }
  }
  new ResizeObserver(fitCanvas).observe(screen);

  function draw(rgba, frameNumber, showSeconds, scannedOut) {
    frameImage.data.set(rgba);
    frameContext.putImageData(frameImage, 0, 0);
    blit();
    figures.drawn++;
    if (seekAskedAt !== null) {
      figures.seeks.push(performance.now() - seekAskedAt);
      seekAskedAt = null;
      delete body.dataset.seeking;
    }
    figures.frameNumber = frameNumber;
    figures.showSeconds = showSeconds;
    figures.scannedOut = scannedOut;
    if (figures.firstPicture === null && figures.startClick !== null) {
      figures.firstPicture = performance.now() - figures.startClick;
    }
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

  // --- What the user asks of the show, passed on at its next frame. ---
  const events = [];
  const page_event = {value: 0, text: ''};
  function send(kind, value = 0, text = '') {
    if (body.dataset.state === 'playing') events.push({kind, value, text});
  }
  function nextEvent() {
    const e = events.shift();
    if (e === undefined) return kEvent.none;
    page_event.value = e.value;
    page_event.text = e.text;
    return e.kind;
  }
  let volume = 100;
  function setVolume(percent) {
    volume = Math.min(100, Math.max(0, percent));
    $('volume').value = String(volume);
    send(kEvent.volume, volume);
  }
  let seekAskedAt = null;
  function seek(where) {
    if (!where || body.dataset.state !== 'playing') return;
    seekAskedAt = performance.now();
    send(kEvent.seek, 0, where);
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
  function toggleFigures() {
    figuresBox.hidden = !figuresBox.hidden;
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
      `late frames  ${Math.max(0, f.frameNumber + 1 - f.scannedOut)} (not scanned out)`,
      `pacing       ${f.pacing || '-'}${f.pacingReason ? ': ' + f.pacingReason : ''}`,
      `presents     ${f.presents.shown} shown, ${f.presents.dropped} passed over, ` +
          `${f.presents.blended} blended, ${f.presents.repeated} repeated; ` +
          `on the display ${ms(f.presents.shownAfter)} after the field`,
      `main thread  ${(f.rates.busy * 100).toFixed(1)} % held by the show`,
      `first picture ${f.firstPicture === null ? '-' : f.firstPicture.toFixed(0) + ' ms'}`,
      `sound        ${audio.kind}, queue ${ms(audio.queuedFrames() / kRate)}, ` +
          `output latency ${ms(audio.context ? audio.outputLatency() : 0)}, ` +
          `underruns ${audio.underruns()}`,
    ].join('\n');
  }
  setInterval(updateFigures, kFiguresEveryMs);

  // --- Where the show starts: #title_fire (a scene) or #t=100 (a show time in seconds). ---
  function startFromFragment() {
    const fragment = decodeURIComponent(location.hash.replace(/^#/, ''));
    const time = /^t=(\d+(?:\.\d+)?)$/.exec(fragment);
    if (time) return time[1];
    return /^[a-z_]+(?::\d+)?$/.test(fragment) ? fragment : '';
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
    const where = startFromFragment();
    if (where) seekAskedAt = figures.startClick;
    run(where);
  }
  function ended(status) {
    figures.status = status;
    figures.paused = false;
    delete body.dataset.paused;
    delete body.dataset.seeking;
    setState('ended');
    message.textContent = status === 0 ? 'The show has ended.' :
                                         `The show stopped (status ${status}).`;
    updateFigures();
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
    },
    paused(paused) {
      figures.paused = paused;
      if (paused) {
        body.dataset.paused = '1';
      } else {
        delete body.dataset.paused;
      }
      $('pause').textContent = paused ? 'Go on' : 'Pause';
    },
    silent() {
      figures.silent = true;
    },
    seeking(showSeconds) {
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
  window.addEventListener('hashchange', () => seek(startFromFragment() || '0'));

  document.addEventListener('keydown', (e) => {
    if (e.key === 'F11') {
      e.preventDefault();
      toggleFullscreen();
      return;
    }
    if (body.dataset.state === 'ready') {
      if (!e.ctrlKey && !e.metaKey && !e.altKey) {
        e.preventDefault();
        start();
      }
      return;
    }
    if (body.dataset.state !== 'playing') return;
    switch (e.key) {
      case 'Escape':
        if (!e.repeat) send(kEvent.escapeDown);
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
        seekAskedAt = performance.now();
        send(kEvent.back);
        break;
      case 'Home':
        seekAskedAt = performance.now();
        send(kEvent.fromTheStart);
        break;
      case 's':
      case 'S':
        toggleFigures();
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
    e.preventDefault();
  });
  document.addEventListener('keyup', (e) => {
    if (e.key === 'Escape') send(kEvent.escapeUp);
  });
  $('start').addEventListener('click', start);
  stage.addEventListener('dblclick', toggleFullscreen);
  $('fullscreen').addEventListener('click', toggleFullscreen);
  $('stats').addEventListener('click', toggleFigures);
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
  document.addEventListener('mousemove', showControls);
  $('again').addEventListener('click', () => {
    if (body.dataset.state === 'ended') run('');
  });

  setState('loading');
  createGlimbor({page}).then((m) => {
    module = m;
    fillSceneList();
    setState('ready');
  }, (e) => {
    setState('error');
    message.textContent = `The show cannot load here (${e}).`;
  });
})();
