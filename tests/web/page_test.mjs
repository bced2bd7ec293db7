// The web page in headless Chromium: started with a click it shows the opening (its palette
// and discs), its music follows real time and is heard, a tap of Escape goes on to the cube,
// Escape held ends the show on the end screen, a link with #title_fire opens in the title fire,
// and Space pauses it.
// Usage: node page_test.mjs PAGE_FOLDER CHROMIUM
import assert from 'node:assert/strict';
import {resolve} from 'node:path';

import {chromium} from 'playwright-core';

import {serveFolder} from '../../host/web/serve.mjs';

const [folder, executablePath] = process.argv.slice(2);
if (!folder || !executablePath) {
  console.error('usage: node page_test.mjs PAGE_FOLDER CHROMIUM');
  process.exit(2);
}

// Rows per second at the module's speed 6 and tempo 125: 50 ticks a second, 6 ticks a row.
const kRowsPerSecond = 50 / 6;
const kRowsPerPosition = 64;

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

// The loudest output level seen over half a second.
async function loudest(page) {
  let level = 0;
  for (let i = 0; i < 10; i++) {
    level = Math.max(level, await page.evaluate(() => window.glimbor.audioLevel()));
    await page.waitForTimeout(50);
  }
  return level;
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

async function openPage(browser, base, fragment, setUp = null) {
  const page = await browser.newPage({viewport: {width: 800, height: 600}});
  if (setUp !== null) await page.addInitScript(setUp);
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(base + fragment);
  await page.waitForFunction(() => document.body.dataset.state === 'ready', null,
                             {timeout: 30000});
  assert.ok(await page.isVisible('#start'), 'the start screen offers a start button');
  return {page, errors};
}

async function startAndWaitForPicture(page) {
  await page.click('#start');
  await page.waitForFunction(() => window.glimbor.figures.firstPicture !== null, null,
                             {timeout: 10000});
}

const {server, url} = await serveFolder(resolve(folder));
const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
const browser = await chromium.launch({executablePath, args});
let failed = false;
try {
  // --- The opening, its music and its sound; then Escape held. ---
  {
    const {page, errors} = await openPage(browser, url, '');
    await startAndWaitForPicture(page);
    await page.waitForTimeout(1000);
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

    // The music follows real time: about 8.3 rows a second.
    const before = await figures(page);
    const t0 = Date.now();
    await page.waitForTimeout(3000);
    const after = await figures(page);
    const seconds = (Date.now() - t0) / 1000;
    const rows = musicRows(after) - musicRows(before);
    assert.ok(rows > 0.6 * kRowsPerSecond * seconds && rows < 1.4 * kRowsPerSecond * seconds,
              `the music moved ${rows} rows in ${seconds.toFixed(2)} s`);
    const showSeconds = after.showSeconds - before.showSeconds;
    assert.ok(showSeconds > 0.6 * seconds && showSeconds < 1.4 * seconds,
              `the show's clock moved ${showSeconds.toFixed(2)} s in ${seconds.toFixed(2)} s`);

    // The pacing chose for the display and presented the fields by it.
    assert.ok(['exact', 'vsync', 'blend'].includes(after.pacing), `pacing ${after.pacing}`);
    assert.ok(after.presents.shown > 100, `${after.presents.shown} fields shown`);
    assert.equal(after.presents.blended > 0, after.pacing === 'blend');

    // The sound is heard: an analyser on the output sees a signal.
    assert.equal(await page.evaluate(() => window.glimbor.audioKind()), 'worklet');
    const level = await loudest(page);
    assert.ok(level > 0.01, `the output is silent (level ${level})`);

    // A tap of Escape ends the opening only: the cube plays on.
    await page.keyboard.down('Escape');
    await page.waitForTimeout(60);
    await page.keyboard.up('Escape');
    await page.waitForFunction(() => window.glimbor.figures.scene === 'cube', null,
                               {timeout: 5000});
    await page.waitForTimeout(500);
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'playing');

    // Escape held: the show skips the rest and ends on the text screen it restored.
    await page.keyboard.down('Escape');
    await page.waitForFunction(() => document.body.dataset.state === 'ended', null,
                               {timeout: 10000});
    await page.keyboard.up('Escape');
    assert.equal((await figures(page)).status, 0);
    assert.ok(await page.isVisible('#end'), 'the end screen shows');
    assert.match(await page.textContent('#message'), /ended/);
    const end = await readPicture(page);
    assert.ok(share(end, (r, g, b) => r + g + b === 0) > 0.9, 'the text screen is black');
    assert.ok(share(end, (r, g, b) => r === 170 && g === 170 && b === 170) > 0.001,
              'the text screen shows its grey text');
    assert.deepEqual(errors, []);
    console.log('opening:', JSON.stringify(after));
    await page.close();
  }

  // --- A link into the show: #title_fire opens in the title fire, with its green-cyan
  // flames; Space pauses the clock, the music and the picture, and goes on. ---
  {
    const {page, errors} = await openPage(browser, url, '#title_fire');
    await startAndWaitForPicture(page);
    await page.waitForTimeout(2000);  // the flames grow from the rings
    const f = await figures(page);
    assert.equal(f.scene, 'title_fire');
    assert.ok(f.showSeconds > 150, `the picture is from ${f.showSeconds} s into the show`);
    const picture = await readPicture(page);
    assert.ok(share(picture, (r, g, b) => r <= g && b <= g) > 0.97,
              'the title fire shows its green-cyan palette');
    assert.ok(share(picture, (r, g, b) => g > 100) > 0.1, 'the flames burn');
    assert.equal(await page.evaluate(() => document.getElementById('scene').value), 'title_fire');

    await page.keyboard.press(' ');
    await page.waitForFunction(() => window.glimbor.figures.paused, null, {timeout: 5000});
    await page.waitForTimeout(300);  // the frame under way when the pause came is drawn
    const paused = await figures(page);
    const still = await readPicture(page);
    await page.waitForTimeout(1000);
    const later = await figures(page);
    assert.equal(later.frameNumber, paused.frameNumber, 'the picture stands still');
    assert.equal(musicRows(later), musicRows(paused), 'the music stands still');
    assert.deepEqual(await readPicture(page), still);
    await page.keyboard.press(' ');
    await page.waitForTimeout(1000);
    const resumed = await figures(page);
    assert.ok(resumed.showSeconds > later.showSeconds + 0.5, 'the show goes on');
    assert.ok(musicRows(resumed) > musicRows(later), 'the music goes on');

    // A link to a show time, followed on the open page: #t=100 plays on from 100 s.
    await page.evaluate(() => {
      location.hash = 't=100';
    });
    await page.waitForFunction(() => window.glimbor.figures.seeks.length === 2, null,
                               {timeout: 10000});
    await page.waitForTimeout(500);
    const at = await figures(page);
    assert.ok(at.showSeconds >= 100 && at.showSeconds < 102, `the show is at ${at.showSeconds} s`);
    assert.equal(at.scene, 'credits');
    assert.deepEqual(errors, []);
    console.log('title fire:', JSON.stringify(resumed));
    console.log('seeks (ms from the request to the first picture):', JSON.stringify(at.seeks));
    await page.close();
  }

  // --- Without audio worklets (a page served over plain HTTP from another host), the script
  // processor plays the music. ---
  {
    const {page, errors} = await openPage(browser, url, '', () => {
      Object.defineProperty(BaseAudioContext.prototype, 'audioWorklet', {get: () => undefined});
    });
    await startAndWaitForPicture(page);
    await page.waitForTimeout(1500);
    assert.equal(await page.evaluate(() => window.glimbor.audioKind()), 'script');
    const level = await loudest(page);
    assert.ok(level > 0.01, `the script processor's output is silent (level ${level})`);
    assert.ok(musicRows(await figures(page)) > 0, 'the music plays on the script processor');
    assert.deepEqual(errors, []);
    await page.close();
  }
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  await browser.close();
  server.close();
}
process.exit(failed ? 1 : 0);
