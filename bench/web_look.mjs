// The page's vga look at 1920 x 1080 (a 1440 x 1080 picture) in headless Chromium: pictures
// drawn and display refreshes a second over 10 s of the opening, in the vga look and in the
// sharp one, and the time the WebGL2 renderer takes for one vga picture (drawn and read back,
// so that the drawing has ended). Headless Chromium draws WebGL2 in software (SwiftShader): a
// graphics card is much faster.
// Usage: node bench/web_look.mjs PAGE_FOLDER CHROMIUM
import {resolve} from 'node:path';

import {chromium} from 'playwright-core';

import {serveFolder} from '../host/web/serve.mjs';

const [folder, executablePath] = process.argv.slice(2);
if (!folder || !executablePath) {
  console.error('usage: node bench/web_look.mjs PAGE_FOLDER CHROMIUM');
  process.exit(2);
}
const kSeconds = 10;
const kGoal = 60;  // pictures a second
const kTimedPictures = 20;

async function measure(browser, url, look) {
  const page = await browser.newPage({viewport: {width: 1920, height: 1080}});
  try {
    await page.goto(`${url}?look=${look}`);
    await page.waitForFunction(() => document.body.dataset.state === 'ready', null,
                               {timeout: 120000});
    await page.click('#start');
    await page.waitForFunction(() => window.glimbor.figures.firstPicture !== null, null,
                               {timeout: 60000});
    const count = () => page.evaluate(() => ({
      at: performance.now(),
      drawn: window.glimbor.figures.drawn,
      refreshes: window.glimbor.figures.refreshes,
      look: window.glimbor.figures.look,
    }));
    const before = await count();
    await page.waitForFunction((until) => performance.now() >= until, before.at + kSeconds * 1000,
                               {timeout: kSeconds * 1000 * 3, polling: 500});
    const after = await count();
    const seconds = (after.at - before.at) / 1000;
    const result = {
      look: after.look,
      drawn: (after.drawn - before.drawn) / seconds,
      refreshes: (after.refreshes - before.refreshes) / seconds,
    };
    if (look === 'vga') {
      result.pictureMs = await page.evaluate((n) => {
        const times = [];
        for (let i = 0; i < n; i++) {
          const t = performance.now();
          window.glimbor.readMonitor();
          times.push(performance.now() - t);
        }
        times.sort((a, b) => a - b);
        return times[Math.floor(n / 2)];
      }, kTimedPictures);
    }
    return result;
  } finally {
    await page.close();
  }
}

const {server, url} = await serveFolder(resolve(folder));
const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
args.push('--autoplay-policy=no-user-gesture-required', '--use-angle=swiftshader',
          '--enable-unsafe-swiftshader');
const browser = await chromium.launch({executablePath, args});
let failed = false;
try {
  const renderer = await (await browser.newPage()).evaluate(() => {
    const gl = document.createElement('canvas').getContext('webgl2');
    const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
    return gl ? (info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : 'WebGL2') : 'no WebGL2';
  });
  console.log(`The page's look at 1920 x 1080, ${kSeconds} s of the opening (${renderer})`);
  console.log('| look | picture | pictures drawn/s | refreshes/s | one vga picture |');
  console.log('|---|---|---|---|---|');
  for (const look of ['sharp', 'vga']) {
    const r = await measure(browser, url, look);
    const ok = look !== 'vga' || r.drawn >= kGoal * 0.97;  // the goal is the vga look's
    console.log(`| ${look} (${r.look.shown}) | ${r.look.width} x ${r.look.height} | ` +
                `${r.drawn.toFixed(1)}${look === 'vga' ? ` (goal ${kGoal})` : ''} | ${r.refreshes.toFixed(1)} | ` +
                `${r.pictureMs === undefined ? '-' : r.pictureMs.toFixed(1) + ' ms'} |` +
                `${ok ? '' : ' MISSED'}`);
  }
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  await browser.close();
  server.close();
}
process.exit(failed ? 1 : 0);
