// The web page in headless Chromium, waiting only on what the page reports (its data-state,
// window.glimbor.figures and the entries of window.glimbor.log) and measuring the time that
// passes where time must pass. Covered: the start screen over the DOS prompt and the keys that
// do not start the show; the opening's picture, music and sound; Escape tapped and held; a link
// into the show and the links that name no point of it; pause; the seeks (scene list, links,
// Home, the seek bar's click and drag, Left and Right) and their note; keyboard focus in the
// bar; double clicks; the keys of the video players (Up and Down, M, F, Q, O); frame steps both
// ways and the views, pixel for pixel against the native program's --frames; the study
// overlay; the looks (the choice, L, ?look=, the vga look's WebGL2 picture against the
// processor's, the fallback without WebGL2); a small page; a phone with touch; the script
// processor; gzip.
// Usage: node page_test.mjs PAGE_FOLDER CHROMIUM GLIMBOR
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {mkdtempSync, readdirSync, readFileSync, rmSync} from 'node:fs';
import {get} from 'node:http';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {inflateSync} from 'node:zlib';

import {chromium} from 'playwright-core';

import {serveFolder} from '../../host/web/serve.mjs';

const [folder, executablePath, glimbor] = process.argv.slice(2);
if (!folder || !executablePath || !glimbor) {
  console.error('usage: node page_test.mjs PAGE_FOLDER CHROMIUM GLIMBOR');
  process.exit(2);
}

// A palette PNG as --frames writes it (8-bit indices), as 320 x 200 RGB.
function readPng(path) {
  const file = readFileSync(path);
  let at = 8;
  let width = 0;
  let palette = null;
  const data = [];
  while (at < file.length) {
    const length = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') width = body.readUInt32BE(0);
    if (type === 'PLTE') palette = body;
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const rows = raw.length / (width + 1);
  const indices = Buffer.alloc(width * rows);
  for (let y = 0; y < rows; y++) {
    const filter = raw[y * (width + 1)];
    for (let x = 0; x < width; x++) {
      const v = raw[y * (width + 1) + 1 + x];
      const left = x > 0 ? indices[y * width + x - 1] : 0;
      const up = y > 0 ? indices[(y - 1) * width + x] : 0;
      const corner = x > 0 && y > 0 ? indices[(y - 1) * width + x - 1] : 0;
      const paeth = () => {
        const p = left + up - corner;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
        return a <= b && a <= c ? left : b <= c ? up : corner;
      };
      const add = [0, left, up, (left + up) >> 1, filter === 4 ? paeth() : 0][filter];
      indices[y * width + x] = (v + add) & 0xff;
    }
  }
  const rgb = [];
  for (const i of indices) rgb.push(palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]);
  return rgb;
}

// The native program's headless pictures of the frames from start to until, in a view.
function headlessFrames(start, until, view) {
  const dir = mkdtempSync(join(tmpdir(), 'glimbor-page-'));
  const run = spawnSync(glimbor, ['--headless', '--start', start, '--until', until, '--frames',
                                  dir, '--view', view]);
  assert.equal(run.status, 0, `glimbor --view ${view}: ${run.stderr}`);
  const frames = new Map();
  for (const name of readdirSync(dir)) {
    frames.set(Number(name.match(/\d+/)[0]), readPng(join(dir, name)));
  }
  rmSync(dir, {recursive: true});
  return frames;
}

// The canvas's RGBA as RGB.
const rgbOf = (rgba) => rgba.filter((_, i) => i % 4 !== 3);

// Rows per second at the module's speed 6 and tempo 125: 50 ticks a second, 6 ticks a row.
const kRowsPerSecond = 50 / 6;
const kRowsPerPosition = 64;
// Generous: a loaded machine or two cores take longer, and nothing here is a speed check.
const kTimeout = 60000;
const kWatchdogMs = 280000;
// The show times of two scenes' first frames (1649 and 4651 fields of 800 x 449 at 25.175 MHz).
const kCubeStart = 23.528;
const kCreditsStart = 66.36;

// The canvas read back as 320 x 200 RGB, one sample per frame pixel.
function readPicture(page) {
  return page.evaluate(() => {
    const screen = document.getElementById('screen');
    const small = document.createElement('canvas');
    small.width = 320;
    small.height = 200;
    const context = small.getContext('2d');
    context.imageSmoothingEnabled = false;
    context.drawImage(screen, 0, 0, 320, 200);
    return Array.from(context.getImageData(0, 0, 320, 200).data);
  });
}

// Shares of the picture's pixels for which test(r, g, b, x, y) holds.
function share(rgba, test) {
  let n = 0;
  for (let i = 0; i < rgba.length; i += 4) {
    const p = i / 4;
    if (test(rgba[i], rgba[i + 1], rgba[i + 2], p % 320, Math.floor(p / 320))) n++;
  }
  return n / (rgba.length / 4);
}

const figures = (page) => page.evaluate(() => ({...window.glimbor.figures}));
const musicRows = (f) => f.position * kRowsPerPosition + f.row;
const until = (page, fn, arg = null) =>
  page.waitForFunction(fn, arg, {timeout: kTimeout, polling: 20});
const state = (page) => page.evaluate(() => document.body.dataset.state);

// The log entries of one kind so far.
const entries = (page, what) =>
  page.evaluate((w) => window.glimbor.log.filter((e) => e.what === w), what);
// Waits for the count-th entry of a kind and returns it.
async function nth(page, what, count) {
  await until(page, ([w, n]) => window.glimbor.log.filter((e) => e.what === w).length >= n,
              [what, count]);
  return (await entries(page, what))[count - 1];
}
// Lets ms of the page's own time pass; returns the time that passed.
async function letTimePass(page, ms) {
  const from = await page.evaluate(() => performance.now());
  await until(page, (t) => performance.now() >= t, from + ms);
  return (await page.evaluate(() => performance.now())) - from;
}
// Waits until n more pictures have been drawn.
async function morePictures(page, n) {
  const drawn = (await figures(page)).drawn;
  await until(page, (d) => window.glimbor.figures.drawn >= d, drawn + n);
}

async function openPage(context, base, fragment, setUp = null) {
  const page = await context.newPage();
  if (setUp !== null) await page.addInitScript(setUp);
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(base + fragment);
  await until(page, () => document.body.dataset.state === 'ready');
  assert.ok(await page.isVisible('#start'), 'the start screen offers a start button');
  return {page, errors};
}

// Counts the page's requests for full screen, which headless Chromium may not grant.
function countFullscreen() {
  window.fullscreenRequests = 0;
  Element.prototype.requestFullscreen = function() {
    window.fullscreenRequests++;
    return Promise.reject(new Error('not here'));
  };
}

async function startShow(page) {
  await page.click('#start');
  return nth(page, 'picture', 1);
}

// After a seek: the picture of the point is on screen and no note is left over it, then or a
// few pictures later.
async function seekDone(page, count, label) {
  const done = await nth(page, 'seek-done', count);
  const noNote = () => page.evaluate(() => !('seeking' in document.body.dataset) &&
      getComputedStyle(document.getElementById('seeking')).display === 'none');
  assert.ok(await noNote(), `${label}: no note once the picture of the point is on screen`);
  await morePictures(page, 10);
  assert.ok(await noNote(), `${label}: no note after the next pictures`);
  return done;
}

const {server, url} = await serveFolder(resolve(folder));
const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
// WebGL2 without a graphics card: SwiftShader, the software renderer Chromium carries.
args.push('--use-angle=swiftshader', '--enable-unsafe-swiftshader');
// A fresh temporary profile, removed when the browser closes.
const browser = await chromium.launch({executablePath, args});
let closing = null;
function cleanUp() {
  if (closing === null) closing = Promise.allSettled([browser.close(), new Promise((r) => server.close(r))]);
  return closing;
}
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => cleanUp().then(() => process.exit(1)));
}
const watchdog = setTimeout(() => {
  console.error(`the page test took over ${kWatchdogMs / 1000} s`);
  cleanUp().then(() => process.exit(1));
}, kWatchdogMs);

let failed = false;
try {
  const desk = await browser.newContext({viewport: {width: 800, height: 600}});

  // --- The start screen over the DOS prompt; keys that do not start the show; the opening,
  // its music and its sound; Escape tapped, then held. ---
  {
    const {page, errors} = await openPage(desk, url, '');
    const prompt = await readPicture(page);
    assert.ok(share(prompt, (r, g, b) => r + g + b === 0) > 0.95, 'the prompt is black');
    assert.ok(share(prompt, (r, g, b, x, y) => y < 8 && r === 170 && g === 170 && b === 170) >
                  0.001, 'the prompt shows its command in grey on the first line');
    for (const key of ['Tab', 'Shift', 'Control']) await page.keyboard.press(key);
    const f5 = await page.evaluate(() => {
      const e = new KeyboardEvent('keydown', {key: 'F5', bubbles: true, cancelable: true});
      document.dispatchEvent(e);
      return e.defaultPrevented;
    });
    assert.equal(f5, false, 'F5 is left to the browser (it reloads)');
    assert.equal(await state(page), 'ready', 'Tab, Shift, Control and F5 do not start the show');

    await page.click('#start');
    const promptShown = await nth(page, 'prompt', 1);
    const first = await nth(page, 'picture', 1);
    assert.ok(first.at - promptShown.at >= 900,
              `the prompt stands a second before the show (${first.at - promptShown.at} ms)`);
    await until(page, () => window.glimbor.figures.showSeconds >= 2);
    const picture = await readPicture(page);
    // The sky ramp: every colour is a light blue or a near white.
    assert.ok(share(picture, (r, g, b) => b >= 200 && b >= g && b >= r) > 0.97,
              'the opening shows its sky palette');
    assert.ok(share(picture, (r, g, b) => r < 20 && g > 140 && b > 220) > 0.05,
              'the opening shows its light blue background');
    // The discs run on a circle of radius 40 about (160, 99), spread into near-white streams.
    const ring = (x, y) => Math.hypot(x - 160, y - 99) > 23 && Math.hypot(x - 160, y - 99) < 57;
    assert.ok(share(picture, (r, g, b, x, y) => ring(x, y) && r > 180 && g > 200) > 0.02,
              'the opening shows the discs');

    // The music and the show's clock follow real time: about 8.3 rows a second.
    const before = await figures(page);
    const t0 = await page.evaluate(() => performance.now());
    await until(page, (s) => window.glimbor.figures.showSeconds >= s, before.showSeconds + 3);
    const after = await figures(page);
    const seconds = ((await page.evaluate(() => performance.now())) - t0) / 1000;
    const rows = musicRows(after) - musicRows(before);
    assert.ok(rows > 0.6 * kRowsPerSecond * seconds && rows < 1.4 * kRowsPerSecond * seconds,
              `the music moved ${rows} rows in ${seconds.toFixed(2)} s`);
    const showSeconds = after.showSeconds - before.showSeconds;
    assert.ok(showSeconds > 0.6 * seconds && showSeconds < 1.4 * seconds,
              `the show's clock moved ${showSeconds.toFixed(2)} s in ${seconds.toFixed(2)} s`);

    // The pacing chose for the display and presented the fields by it.
    assert.ok(['exact', 'vsync', 'blend'].includes(after.pacing), `pacing ${after.pacing}`);
    assert.ok(after.presents.shown > 30, `${after.presents.shown} fields shown`);
    assert.equal(after.presents.blended > 0, after.pacing === 'blend');

    // The sound is heard: an analyser on the output sees a signal.
    assert.equal(await page.evaluate(() => window.glimbor.audioKind()), 'worklet');
    await until(page, () => window.glimbor.audioLevel() > 0.01);

    // A tap of Escape ends the opening only: the cube plays on.
    await page.keyboard.press('Escape', {delay: 60});
    const cube = await nth(page, 'scene', 2);
    assert.equal(cube.name, 'cube');
    await morePictures(page, 30);
    assert.equal(await state(page), 'playing');
    assert.equal((await figures(page)).scene, 'cube');

    // Escape held: the show skips the rest and ends on the text screen it restored.
    await page.keyboard.down('Escape');
    await until(page, () => document.body.dataset.state === 'ended');
    await page.keyboard.up('Escape');
    assert.equal((await figures(page)).status, 0);
    assert.ok(await page.isVisible('#end'), 'the end screen shows');
    assert.match(await page.textContent('#message'), /has ended/);
    const end = await readPicture(page);
    assert.ok(share(end, (r, g, b) => r + g + b === 0) > 0.9, 'the text screen is black');
    assert.ok(share(end, (r, g, b) => r === 170 && g === 170 && b === 170) > 0.001,
              'the text screen shows its grey text');
    assert.deepEqual(errors, []);
    console.log('opening:', JSON.stringify(after));
    await page.close();
  }

  // --- Links that name no point of the show, at load: the start screen says why and the show
  // starts from its beginning. ---
  for (const [fragment, reason] of [
           ['#%ZZ', /broken % escape/],
           ['#t=99999', /ends at 19\d\.\d s/],
           ['#t=abc', /not a show time/],
           ['#T=100', /no scene called T=100/],
           ['#cube:9', /calls cube once/],
           ['#nonsense', /no scene called nonsense/],
         ]) {
    const {page, errors} = await openPage(desk, url, fragment);
    assert.ok(await page.isVisible('#note'), `${fragment}: a note`);
    assert.match(await page.textContent('#note'), reason, fragment);
    if (fragment === '#nonsense') {
      const first = await startShow(page);
      assert.ok(first.showSeconds < 1, `${fragment}: the show starts at ${first.showSeconds} s`);
      assert.equal((await figures(page)).scene, 'opening');
    }
    assert.deepEqual(errors, [], fragment);
    await page.close();
  }

  // --- A link into the show: #title_fire opens in the title fire, with its green-cyan
  // flames; Space pauses the clock, the music and the picture, and goes on; links typed on the
  // open page seek, or say why they cannot. ---
  {
    const {page, errors} = await openPage(desk, url, '#title_fire');
    const first = await startShow(page);
    await seekDone(page, 1, '#title_fire');
    assert.ok(first.showSeconds > 155 && first.showSeconds < 156.5,
              `the first picture is from ${first.showSeconds} s into the show`);
    await until(page, (s) => window.glimbor.figures.showSeconds >= s, first.showSeconds + 3);  // the flames grow from the rings
    const f = await figures(page);
    assert.equal(f.scene, 'title_fire');
    const picture = await readPicture(page);
    assert.ok(share(picture, (r, g, b) => r <= g && b <= g) > 0.97,
              'the title fire shows its green-cyan palette');
    assert.ok(share(picture, (r, g, b) => g > 100) > 0.05, 'the flames burn');
    assert.equal(await page.evaluate(() => document.getElementById('scene').value), 'title_fire');

    await page.keyboard.press(' ');
    await nth(page, 'paused', 1);
    const paused = await figures(page);
    const still = await readPicture(page);
    const waited = await letTimePass(page, 1000);
    const later = await figures(page);
    assert.equal(later.frameNumber, paused.frameNumber,
                 `the picture stands still for ${waited.toFixed(0)} ms`);
    assert.equal(musicRows(later), musicRows(paused), 'the music stands still');
    assert.deepEqual(await readPicture(page), still);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('bar')).opacity),
                 '1', 'the bar shows while paused');
    await page.keyboard.press(' ');
    await nth(page, 'resumed', 1);
    await until(page, (s) => window.glimbor.figures.showSeconds > s, later.showSeconds + 0.5);
    await until(page, (r) => window.glimbor.figures.position * 64 + window.glimbor.figures.row > r,
                musicRows(later));

    // Past the end, or no point at all: a note, and the show plays on.
    for (const [hash, reason] of [['t=99999', /ends at/], ['t=abc', /not a show time/]]) {
      const notes = (await entries(page, 'note')).length;
      const at = (await figures(page)).showSeconds;
      await page.evaluate((h) => {
        location.hash = h;
      }, hash);
      const note = await nth(page, 'note', notes + 1);
      assert.match(note.text, reason, hash);
      await until(page, (s) => window.glimbor.figures.showSeconds > s, at + 0.5);
      assert.equal(await state(page), 'playing', `${hash} leaves the show playing`);
    }
    assert.equal((await entries(page, 'seek-done')).length, 1, 'no seek for them');

    // A show time with a trailing point reads as --start reads it: #t=100. plays on from 100 s.
    await page.evaluate(() => {
      location.hash = 't=100.';
    });
    const at = await seekDone(page, 2, '#t=100.');
    assert.ok(at.showSeconds >= 100 && at.showSeconds < 100.5, `the show is at ${at.showSeconds} s`);
    assert.equal((await figures(page)).scene, 'credits');
    assert.deepEqual(errors, []);
    console.log('seeks (ms from the request to the picture of the point):',
                JSON.stringify((await figures(page)).seeks));
    await page.close();
  }

  // --- Paused, '.' and ',' step frames both ways; each is the frame the native program's
  // --frames writes, and so is each view of it (1-5); I draws the overlay over it and takes it
  // away again. ---
  {
    const refs = {};
    for (const view of ['screen', 'buffer-a', 'distortion-map']) {
      refs[view] = headlessFrames('8', '12', view);
    }
    const {page, errors} = await openPage(desk, url, '#t=8');
    await startShow(page);
    await seekDone(page, 1, '#t=8');
    await page.keyboard.press(' ');
    await nth(page, 'paused', 1);
    const k = (await figures(page)).frameNumber;
    let pauses = 1;
    const expectFrame = async (n, view, label) => {
      const f = await figures(page);
      assert.equal(f.frameNumber, n, label);
      assert.ok(refs[view].has(n), `no headless picture of frame ${n}`);
      assert.deepEqual(rgbOf(await readPicture(page)), refs[view].get(n), `${label}: ${view}`);
    };
    for (const [key, n] of [['.', k + 1], ['.', k + 2], ['.', k + 3], [',', k + 2], [',', k + 1]]) {
      await page.keyboard.press(key);
      await nth(page, 'paused', ++pauses);
      await until(page, (m) => window.glimbor.figures.frameNumber === m, n);
      await expectFrame(n, 'screen', `${key} to frame ${n}`);
    }
    const redrawn = async (key) => {
      const drawn = (await figures(page)).drawn;
      await page.keyboard.press(key);
      await until(page, (d) => window.glimbor.figures.drawn > d, drawn);
    };
    for (const [key, view] of [['2', 'buffer-a'], ['5', 'distortion-map'], ['1', 'screen']]) {
      await redrawn(key);
      await expectFrame(k + 1, view, `view ${key}`);
    }
    const plain = await readPicture(page);
    await redrawn('i');
    assert.notDeepEqual(await readPicture(page), plain, 'I draws the overlay');
    await redrawn('i');
    assert.deepEqual(await readPicture(page), plain, 'I again takes it away');
    await page.keyboard.press(' ');
    await nth(page, 'resumed', 1);
    await until(page, (m) => window.glimbor.figures.frameNumber > m, k + 10);
    assert.deepEqual(errors, []);
    await page.close();
  }

  // --- Seeks from the scene list, Home, the seek bar and the arrow keys; the note and the late
  // frames after them; keyboard focus in the bar; double clicks. ---
  {
    const {page, errors} = await openPage(desk, url, '', countFullscreen);
    await startShow(page);
    let seeks = 0;
    // The late frames count the seen part only, not the fields a seek passed over.
    const lateAfter = async (label, from) => {
      const f = await figures(page);
      assert.ok(f.late <= f.frameNumber - from, `${label}: ${f.late} late frames`);
    };

    await page.selectOption('#scene', 'credits');
    let done = await seekDone(page, ++seeks, 'scene list, credits');
    assert.ok(Math.abs(done.showSeconds - kCreditsStart) < 0.5, `credits at ${done.showSeconds}`);
    assert.equal(await page.evaluate(() => location.hash), '#credits');
    await page.selectOption('#scene', 'cube');
    done = await seekDone(page, ++seeks, 'scene list, cube');
    assert.ok(Math.abs(done.showSeconds - kCubeStart) < 0.5, `cube at ${done.showSeconds}`);
    await lateAfter('after #cube', 1649);
    await page.keyboard.press('Home');
    done = await seekDone(page, ++seeks, 'Home');
    assert.ok(done.showSeconds < 0.5, `Home: ${done.showSeconds} s`);

    // The seek bar: the six scenes and the second transition as chapters.
    assert.equal(await page.locator('#chapters .chapter').count(), 7);
    await page.mouse.move(400, 300);  // the bar shows
    await until(page, () => getComputedStyle(document.getElementById('bar')).opacity === '1');
    const bar = await page.locator('#seekbar').boundingBox();
    const end = await page.evaluate(() => self.glimborShowMap.scenes.at(-1).last_frame * 800 * 449 /
                                          25175000);
    const xAt = (t) => bar.x + (bar.width * t) / end;
    const y = bar.y + bar.height / 2;
    // Hovering tells the scene and the time there.
    await page.mouse.move(xAt(40), y);
    assert.ok(await page.isVisible('#tip'));
    assert.match(await page.textContent('#tip'), /^cube · 0:(39|40|41)$/);
    // A click seeks there.
    await page.mouse.click(xAt(120), y);
    done = await seekDone(page, ++seeks, 'seek bar click');
    assert.ok(Math.abs(done.showSeconds - 120) < 1.5, `click: ${done.showSeconds} s`);
    assert.equal((await figures(page)).scene, 'credits');
    // A drag seeks once, where it is let go.
    const lives = (await entries(page, 'live')).length;
    await page.mouse.move(xAt(30), y);
    await page.mouse.down();
    for (const t of [60, 90, 130, 170]) await page.mouse.move(xAt(t), y, {steps: 3});
    await page.mouse.up();
    done = await seekDone(page, ++seeks, 'seek bar drag');
    assert.ok(Math.abs(done.showSeconds - 170) < 1.5, `drag: ${done.showSeconds} s`);
    await morePictures(page, 20);
    assert.equal((await entries(page, 'live')).length, lives + 1, 'the drag sought once');
    // Right and Left: 5 s on and back from the picture on screen; Down and Up a minute.
    for (const [key, step] of [['ArrowRight', 5], ['ArrowLeft', -5], ['ArrowDown', -60],
                               ['ArrowUp', 60]]) {
      const asked = (await entries(page, 'seek')).length;
      await page.keyboard.press(key);
      const seek = await nth(page, 'seek', asked + 1);
      assert.ok(Math.abs(seek.to - seek.from - step) < 0.01, `${key}: ${seek.from} s to ${seek.to} s`);
      const at = await seekDone(page, ++seeks, key);
      assert.ok(at.showSeconds >= seek.to && at.showSeconds < seek.to + 0.5,
                `${key}: at ${at.showSeconds} s for ${seek.to} s`);
    }

    // Keyboard focus in the bar shows the bar, however long ago the mouse moved.
    await page.mouse.move(400, 100);
    await page.evaluate(() => {
      document.activeElement.blur();
      document.body.classList.remove('controls');
    });
    await until(page, () => getComputedStyle(document.getElementById('bar')).opacity === '0');
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press('Tab');
      assert.ok(await page.evaluate(() => document.getElementById('bar')
                                              .contains(document.activeElement)),
                `Tab ${i + 1} stays in the bar`);
      await until(page, () => getComputedStyle(document.getElementById('bar')).opacity === '1');
    }

    // A double click on a bar button is two clicks there; on the picture it is full screen.
    await page.mouse.move(400, 300);
    const pauses = (await entries(page, 'paused')).length;
    await page.dblclick('#pause');
    await nth(page, 'resumed', pauses + 1);
    assert.equal(await page.evaluate(() => window.fullscreenRequests), 0,
                 'a double click on Pause is no full screen');
    await page.dblclick('#screen');
    assert.equal(await page.evaluate(() => window.fullscreenRequests), 1);
    // F as F11.
    await page.keyboard.press('f');
    assert.equal(await page.evaluate(() => window.fullscreenRequests), 2, 'F asks for full screen');

    // M mutes and unmutes, the volume kept; the volume keys unmute.
    const volumes = async (n) => (await nth(page, 'volume', n)).volume;
    let told = (await entries(page, 'volume')).length;
    await page.keyboard.press('-');
    assert.equal(await volumes(++told), 90);
    await page.keyboard.press('m');
    assert.equal(await volumes(++told), 0, 'M mutes');
    assert.equal(await page.evaluate(() => document.getElementById('volume').value), '0');
    await page.keyboard.press('m');
    assert.equal(await volumes(++told), 90, 'M again: the volume it had');
    await page.keyboard.press('m');
    await page.keyboard.press('+');
    assert.equal(await volumes(told + 2), 10, '+ after M: up from silence');

    // O: the bar for good, whatever the mouse does, or not at all; O again turns it round.
    const opacity = () => page.evaluate(() => getComputedStyle(document.getElementById('bar')).opacity);
    await page.mouse.move(400, 300);
    await until(page, () => getComputedStyle(document.getElementById('bar')).opacity === '1');
    await page.keyboard.press('o');
    await nth(page, 'display', 1);
    await until(page, () => getComputedStyle(document.getElementById('bar')).opacity === '0');
    await page.mouse.move(420, 320);
    await letTimePass(page, 400);
    assert.equal(await opacity(), '0', 'hidden for good, the mouse moving');
    await page.keyboard.press('o');
    await nth(page, 'display', 2);
    await until(page, () => getComputedStyle(document.getElementById('bar')).opacity === '1');
    await letTimePass(page, 3000);  // longer than the bar stays after the mouse moved
    assert.equal(await opacity(), '1', 'shown for good');

    // Q ends the show as a held Escape does.
    await page.keyboard.press('q');
    const ended = await nth(page, 'ended', 1);
    assert.equal(ended.status, 0);
    assert.deepEqual(errors, []);
    await page.close();
  }
  // --- The looks: ?look=, the choice in the bar and L switch the drawing (auto: vga from 1000
  // device pixels tall); the vga look's WebGL2 picture agrees with the processor's. ---
  {
    const look = (page) => page.evaluate(() => window.glimbor.figures.look);
    const lookShown = (page, shown) =>
        until(page, (s) => window.glimbor.figures.look.shown === s, shown);
    const canvasShown = (page) => page.evaluate(
        () => ['screen', 'monitor'].filter((id) => document.getElementById(id).offsetWidth > 0));
    const {page, errors} = await openPage(desk, url, '?look=vga');
    assert.deepEqual(await look(page), {asked: 'vga', shown: 'vga', width: 800, height: 600});
    assert.deepEqual(await canvasShown(page), ['monitor']);
    assert.equal(await page.inputValue('#look'), 'vga');
    await startShow(page);
    await until(page, () => window.glimbor.figures.showSeconds >= 2);
    // One frame, drawn by WebGL2 and read back, and computed on the processor, in one task.
    const agreement = await page.evaluate(() => {
      const gpu = window.glimbor.readMonitor();
      const cpu = window.glimbor.monitorOnProcessor();
      let max = 0;
      let sum = 0;
      let light = 0;
      let n = 0;
      for (let i = 0; i < gpu.pixels.length; i++) {
        if (i % 4 === 3) continue;
        const d = Math.abs(gpu.pixels[i] - cpu.pixels[i]);
        max = Math.max(max, d);
        sum += d;
        light += gpu.pixels[i];
        n++;
      }
      return {width: gpu.width, height: gpu.height, max, mean: sum / n, level: light / n};
    });
    console.log(`the vga look, WebGL2 against the processor: ${JSON.stringify(agreement)}`);
    assert.equal(agreement.width, 800);
    assert.equal(agreement.height, 600);
    assert.ok(agreement.level > 100, `the vga picture is drawn (mean level ${agreement.level})`);
    assert.ok(agreement.max <= 2 && agreement.mean <= 0.2,
              `WebGL2 against the processor: at most ${agreement.max} levels, ` +
                  `${agreement.mean.toFixed(3)} on average`);

    // The choice in the bar, then L: sharp, vga, auto (sharp at 600 pixels tall).
    await page.selectOption('#look', 'sharp');
    await lookShown(page, 'sharp');
    assert.deepEqual(await canvasShown(page), ['screen']);
    assert.ok(share(await readPicture(page), (r, g, b) => b >= 200 && b >= g && b >= r) > 0.9,
              'the sharp look shows the opening again');
    assert.equal(new URL(page.url()).searchParams.get('look'), 'sharp');
    const asked = (await entries(page, 'look-asked')).length;
    await page.keyboard.press('l');
    await lookShown(page, 'vga');
    await page.keyboard.press('L');
    await nth(page, 'look-asked', asked + 2);
    assert.deepEqual(await look(page), {asked: 'auto', shown: 'sharp', width: 800, height: 600});
    assert.equal(await page.inputValue('#look'), 'auto');
    assert.equal(new URL(page.url()).searchParams.get('look'), 'auto');
    // auto on a picture 1050 device pixels tall: vga.
    await page.setViewportSize({width: 1400, height: 1050});
    await lookShown(page, 'vga');
    assert.deepEqual(await look(page), {asked: 'auto', shown: 'vga', width: 1400, height: 1050});
    await morePictures(page, 5);
    assert.deepEqual(errors, []);
    await page.close();
  }
  // A look the page does not know: said so, and sharp.
  {
    const {page, errors} = await openPage(desk, url, '?look=bright');
    assert.match((await entries(page, 'note'))[0].text, /look=bright: not a look/);
    assert.equal((await page.evaluate(() => window.glimbor.figures.look)).shown, 'sharp');
    assert.deepEqual(errors, []);
    await page.close();
  }
  // Without WebGL2: the sharp look, and a note once.
  {
    const bare = await browser.newContext({viewport: {width: 800, height: 600}});
    const {page, errors} = await openPage(bare, url, '?look=vga', () => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function(kind, ...rest) {
        return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
      };
    });
    assert.deepEqual(await page.evaluate(() => window.glimbor.figures.look),
                     {asked: 'vga', shown: 'sharp', width: 800, height: 600});
    await startShow(page);
    await until(page, () => window.glimbor.figures.showSeconds >= 2);
    assert.ok(share(await readPicture(page), (r, g, b) => b >= 200 && b >= g && b >= r) > 0.9,
              'without WebGL2 the opening is drawn sharp');
    for (const key of ['l', 'l', 'l']) await page.keyboard.press(key);  // auto, sharp, vga
    await until(page, () => window.glimbor.figures.look.asked === 'vga');
    const notes = (await entries(page, 'note')).filter((e) => /WebGL2/.test(e.text));
    assert.equal(notes.length, 1, 'the missing WebGL2 is told once');
    assert.equal((await page.evaluate(() => window.glimbor.figures.look)).shown, 'sharp');
    assert.deepEqual(errors, []);
    await bare.close();
  }

  await desk.close();

  // --- A small page: the bar fits and leaves most of the picture free. ---
  {
    const small = await browser.newContext({viewport: {width: 200, height: 150}});
    const {page, errors} = await openPage(small, url, '');
    await startShow(page);
    await page.mouse.move(100, 75);
    await until(page, () => getComputedStyle(document.getElementById('bar')).opacity === '1');
    const fit = await page.evaluate(() => {
      const buttons = document.getElementById('buttons');
      const box = document.getElementById('bar').getBoundingClientRect();
      const inside = [...document.querySelectorAll('#bar button, #bar select, #seekbar')]
                         .filter((e) => e.getClientRects().length > 0)
                         .every((e) => {
                           const r = e.getBoundingClientRect();
                           return r.left >= 0 && r.right <= innerWidth;
                         });
      return {overflow: buttons.scrollWidth - buttons.clientWidth, height: box.height, inside};
    });
    assert.ok(fit.overflow <= 0, `the bar's controls overflow by ${fit.overflow} px`);
    assert.ok(fit.inside, 'every control is on the page');
    assert.ok(fit.height <= 150 / 3, `the bar is ${fit.height} px of 150`);
    assert.deepEqual(errors, []);
    await small.close();
  }

  // --- A phone, in portrait and landscape, with touch. ---
  {
    const phone = await browser.newContext({viewport: {width: 390, height: 844}, isMobile: true,
                                            hasTouch: true, deviceScaleFactor: 2});
    const {page, errors} = await openPage(phone, url, '', countFullscreen);
    const aspect = async () => {
      const box = await page.locator('#screen').boundingBox();
      return {ratio: box.width / box.height, box};
    };
    let shape = await aspect();
    assert.ok(Math.abs(shape.ratio - 4 / 3) < 0.01 && Math.abs(shape.box.width - 390) < 1,
              `portrait: the picture is ${JSON.stringify(shape.box)}`);
    await page.tap('#start');
    await nth(page, 'picture', 1);
    const centre = {x: shape.box.x + shape.box.width / 2, y: shape.box.y + shape.box.height / 2};
    const cdp = await phone.newCDPSession(page);
    // A tap, stamped with its own time so that two taps are told apart by when they were made.
    const tap = async (at) => {
      for (const type of ['touchStart', 'touchEnd']) {
        await cdp.send('Input.dispatchTouchEvent', {
          type,
          touchPoints: type === 'touchStart' ? [{x: centre.x, y: centre.y}] : [],
          timestamp: at,
        });
      }
    };
    const now = () => Date.now() / 1000;
    // Controls hidden: a tap shows them; shown, a tap pauses.
    assert.equal(await page.evaluate(() => document.body.classList.contains('controls')), false);
    await tap(now());
    await until(page, () => document.body.classList.contains('controls'));
    assert.equal((await entries(page, 'paused')).length, 0, 'the first tap only shows the bar');
    await tap(now());
    await nth(page, 'paused', 1);
    // Finger-sized controls.
    const sizes = await page.evaluate(() => [...document.querySelectorAll('#bar button, #bar select')]
                                                .filter((e) => e.getClientRects().length > 0)
                                                .map((e) => e.getBoundingClientRect().height));
    assert.ok(sizes.length >= 3 && sizes.every((h) => h >= 44), `control heights ${sizes}`);
    // A double tap: full screen, and no pause.
    const t = now();
    await tap(t);
    await tap(t + 0.1);
    await until(page, () => window.fullscreenRequests === 1);
    await letTimePass(page, 400);
    assert.equal((await entries(page, 'resumed')).length, 0, 'a double tap does not pause');

    await page.setViewportSize({width: 844, height: 390});
    await until(page, () => document.getElementById('screen').getBoundingClientRect().height === 390);
    shape = await aspect();
    assert.ok(Math.abs(shape.ratio - 4 / 3) < 0.01, `landscape: ${JSON.stringify(shape.box)}`);
    const seekBar = await page.locator('#seekbar').boundingBox();
    assert.ok(seekBar.width > 600 && seekBar.height >= 30, `the seek bar ${JSON.stringify(seekBar)}`);
    assert.deepEqual(errors, []);
    await phone.close();
  }

  // --- Without audio worklets (a page served over plain HTTP from another host), the script
  // processor plays the music. ---
  {
    const plain = await browser.newContext({viewport: {width: 800, height: 600}});
    const {page, errors} = await openPage(plain, url, '', () => {
      Object.defineProperty(BaseAudioContext.prototype, 'audioWorklet', {get: () => undefined});
    });
    await startShow(page);
    assert.equal(await page.evaluate(() => window.glimbor.audioKind()), 'script');
    await until(page, () => window.glimbor.audioLevel() > 0.01);
    await until(page, () => window.glimbor.figures.position * 64 + window.glimbor.figures.row > 8);
    assert.deepEqual(errors, []);
    await plain.close();
  }

  // --- The files go out gzipped to a browser that takes gzip; a broken address is refused and
  // the server goes on. ---
  const fetchFile = (name, encoding) => new Promise((done, fail) => {
    get(url + name, {headers: {'Accept-Encoding': encoding}}, (r) => {
      let bytes = 0;
      r.on('data', (d) => {
        bytes += d.length;
      });
      r.on('end', () => done({status: r.statusCode, encoding: r.headers['content-encoding'], bytes}));
    }).on('error', fail);
  });
  assert.equal((await fetchFile('%ZZ', '')).status, 400);
  for (const encoding of ['gzip', '']) {
    const response = await fetchFile('glimbor.wasm', encoding);
    assert.equal(response.status, 200);
    assert.equal(response.encoding, encoding || undefined, `asked for "${encoding}"`);
    if (encoding) assert.ok(response.bytes < 600000, `gzipped, ${response.bytes} bytes`);
  }
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  clearTimeout(watchdog);
  await cleanUp();
}
process.exit(failed ? 1 : 0);
