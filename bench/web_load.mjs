// The page under load: Chromium's processor throttled (CDP Emulation.setCPUThrottlingRate)
// while the opening plays for 20 s. Prints, per rate, the show time against the wall time, the
// distinct pictures drawn in the sparsest second, the longest gap between pictures, the audio
// underruns and the share of the main thread the show held, beside the goals.
// First it prints the page's size, as served plain and gzipped.
// Usage: node bench/web_load.mjs PAGE_FOLDER CHROMIUM [RATE...]   (default rates: 1 4 6)
import {readdirSync, statSync} from 'node:fs';
import {join, resolve} from 'node:path';

import {chromium} from 'playwright-core';

import {serveFolder} from '../host/web/serve.mjs';

const [folder, executablePath, ...rateArgs] = process.argv.slice(2);
if (!folder || !executablePath) {
  console.error('usage: node bench/web_load.mjs PAGE_FOLDER CHROMIUM [RATE...]');
  process.exit(2);
}
const rates = rateArgs.length > 0 ? rateArgs.map(Number) : [1, 4, 6];
const kSeconds = 20;
const kGoal = {drift: 0.01, perSecond: 20, gapMs: 150, underruns: 0};

async function measure(browser, url, rate) {
  const page = await browser.newPage({viewport: {width: 800, height: 600}});
  try {
    await page.goto(url);
    await page.waitForFunction(() => document.body.dataset.state === 'ready', null,
                               {timeout: 120000});
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', {rate});
    await page.evaluate(() => {
      window.glimbor.trace = true;
    });
    await page.click('#start');
    await page.waitForFunction(() => window.glimbor.figures.firstPicture !== null, null,
                               {timeout: 60000});
    const before = await page.evaluate(() => ({
      at: performance.now(),
      underruns: window.glimbor.audioUnderruns(),
      busyMs: window.glimbor.figures.busyMs,
    }));
    // The wall time passes in the page's own clock, which the trace is stamped with.
    await page.waitForFunction((until) => performance.now() >= until, before.at + kSeconds * 1000,
                               {timeout: kSeconds * 1000 * 3, polling: 500});
    const after = await page.evaluate(() => ({
      at: performance.now(),
      underruns: window.glimbor.audioUnderruns(),
      busyMs: window.glimbor.figures.busyMs,
      pictures: window.glimbor.pictures,
      scene: window.glimbor.figures.scene,
    }));
    const pictures = after.pictures.filter((p) => p.at >= before.at && p.at <= after.at);
    const first = pictures[0];
    const last = pictures[pictures.length - 1];
    const wall = (last.at - first.at) / 1000;
    const show = last.showSeconds - first.showSeconds;
    let gap = 0;
    for (let i = 1; i < pictures.length; i++) gap = Math.max(gap, pictures[i].at - pictures[i - 1].at);
    const perSecond = [];
    for (let s = 0; s < kSeconds; s++) {
      const from = before.at + s * 1000;
      perSecond.push(pictures.filter((p) => p.at >= from && p.at < from + 1000).length);
    }
    return {
      rate,
      drift: Math.abs(show - wall) / wall,
      fewest: Math.min(...perSecond),
      mean: pictures.length / kSeconds,
      gap,
      underruns: after.underruns - before.underruns,
      busy: (after.busyMs - before.busyMs) / (after.at - before.at),
      scene: after.scene,
    };
  } finally {
    await page.close();
  }
}

// Whether the throttle reaches a Worker: the same loop timed on the main thread and in a worker,
// throttled and not. (It does not in Chromium: a show moved to a worker would escape the throttle
// rather than cope with a slow machine, so the measurement above is of the main thread.)
async function workerReach(browser) {
  const page = await browser.newPage();
  try {
    await page.setContent('<p>spin</p>');
    const cdp = await page.context().newCDPSession(page);
    const spin = 'function spin() { let x = 0; const t = performance.now();' +
                 ' for (let i = 0; i < 5e7; i++) x = (x + i * 7) % 1000003;' +
                 ' return performance.now() - t + x * 0; }';
    const times = {};
    for (const rate of [1, 6]) {
      await cdp.send('Emulation.setCPUThrottlingRate', {rate});
      times[rate] = await page.evaluate(async (spin) => {
        const main = new Function(`${spin}; return spin();`)();
        const code = new Blob([`${spin}; postMessage(spin());`], {type: 'text/javascript'});
        const worker = new Worker(URL.createObjectURL(code));
        const inWorker = await new Promise((done) => {
          worker.onmessage = (e) => done(e.data);
        });
        worker.terminate();
        return {main, worker: inWorker};
      }, spin);
    }
    return {main: times[6].main / times[1].main, worker: times[6].worker / times[1].worker};
  } finally {
    await page.close();
  }
}

// The page's files and their gzipped copies, in bytes.
function pageSize() {
  let plain = 0;
  let gzipped = 0;
  for (const name of readdirSync(folder)) {
    if (name.endsWith('.gz')) continue;
    plain += statSync(join(folder, name)).size;
    gzipped += statSync(join(folder, name + '.gz')).size;
  }
  return {plain, gzipped};
}

const {server, url} = await serveFolder(resolve(folder));
const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
args.push('--autoplay-policy=no-user-gesture-required');
const browser = await chromium.launch({executablePath, args});
let failed = false;
try {
  const size = pageSize();
  console.log(`The page: ${size.plain} bytes, ${size.gzipped} bytes gzipped`);
  const reach = await workerReach(browser);
  console.log(`Throttled 6x, a busy loop takes ${reach.main.toFixed(1)} x as long on the main ` +
              `thread and ${reach.worker.toFixed(1)} x in a worker`);
  console.log(`The page under load: ${kSeconds} s of the opening, the processor throttled`);
  console.log('| throttle | show time against wall time | pictures/s, sparsest second (mean) |' +
              ' longest gap | underruns | main thread held |');
  console.log('|---|---|---|---|---|---|');
  for (const rate of rates) {
    const r = await measure(browser, url, rate);
    const ok = r.drift <= kGoal.drift && r.fewest >= kGoal.perSecond && r.gap <= kGoal.gapMs &&
               r.underruns <= kGoal.underruns;
    console.log(`| ${rate}x | ${(r.drift * 100).toFixed(2)} % (goal <= 1 %) | ` +
                `${r.fewest} (${r.mean.toFixed(1)}) (goal >= ${kGoal.perSecond}) | ` +
                `${r.gap.toFixed(0)} ms (goal <= ${kGoal.gapMs}) | ${r.underruns} (goal 0) | ` +
                `${(r.busy * 100).toFixed(0)} % |${ok ? '' : ' MISSED'}`);
  }
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  await browser.close();
  server.close();
}
process.exit(failed ? 1 : 0);
