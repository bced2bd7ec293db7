// The README's picture of the web page: build-web served on 127.0.0.1, opened in headless
// Chromium at a link to a scene, started, and taken after a few seconds, controls showing.
//   node scripts/web_page_picture.mjs [FRAGMENT] [SECONDS]   (needs make web and npm ci)
import {resolve} from 'node:path';

import {chromium} from 'playwright-core';

import {serveFolder} from '../host/web/serve.mjs';

const [fragment = '', seconds = '6'] = process.argv.slice(2);
const root = resolve(new URL('..', import.meta.url).pathname);
const {server, url} = await serveFolder(resolve(root, 'build-web'));
const args = process.getuid() === 0 ? ['--no-sandbox'] : [];
const browser = await chromium.launch({executablePath: '/usr/bin/chromium', args});
try {
  const page = await browser.newPage({viewport: {width: 960, height: 720}});
  await page.goto(url + fragment);
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
  await page.click('#start');
  await page.waitForTimeout(Number(seconds) * 1000);
  await page.mouse.move(480, 700);  // shows the controls
  await page.waitForTimeout(400);
  await page.screenshot({path: resolve(root, 'docs/web_page.png')});
} finally {
  await browser.close();
  server.close();
}
