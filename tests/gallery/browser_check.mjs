// Opens a page in headless Chromium over the DevTools protocol (a pipe, no network), waits for its
// load event, then runs a check script in it and prints what the script returns, line by line.
//   node browser_check.mjs CHROMIUM PAGE_FILE CHECK_SCRIPT SETTINGS_JSON PROFILE_DIR [SCREENSHOT_PNG]
// SETTINGS_JSON's "width", when given, is the width of the screen in CSS pixels (800 high, a phone's).
import { spawn } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

const [chromium, page, checkScript, settings, profile, screenshot] = process.argv.slice(2);
const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--window-size=1280,900', `--user-data-dir=${profile}`,
  '--remote-debugging-pipe', 'about:blank'];
if (process.getuid && process.getuid() === 0) flags.unshift('--no-sandbox');
const browser = spawn(chromium, flags, { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });
const toBrowser = browser.stdio[3];
const fromBrowser = browser.stdio[4];

let nextId = 1;
const waiting = new Map();
const listeners = [];
let pending = '';
fromBrowser.on('data', (chunk) => {
  pending += chunk.toString('utf8');
  let end;
  while ((end = pending.indexOf('\0')) >= 0) {
    const message = JSON.parse(pending.slice(0, end));
    pending = pending.slice(end + 1);
    if (message.id && waiting.has(message.id)) {
      const { resolve, reject } = waiting.get(message.id);
      waiting.delete(message.id);
      if (message.error) reject(new Error(JSON.stringify(message.error))); else resolve(message.result);
    } else if (message.method) {
      for (const listener of listeners) listener(message);
    }
  }
});
const send = (method, params = {}, sessionId) => new Promise((resolve, reject) => {
  const id = nextId++;
  waiting.set(id, { resolve, reject });
  toBrowser.write(JSON.stringify({ id, method, params, sessionId }) + '\0');
});
const event = (name, sessionId) => new Promise((resolve) => {
  listeners.push(function listener(message) {
    if (message.method === name && message.sessionId === sessionId) {
      listeners.splice(listeners.indexOf(listener), 1);
      resolve(message.params);
    }
  });
});

const timer = setTimeout(() => { console.log('FAIL the browser did not finish in 120 s'); browser.kill(); process.exit(1); },
  120000);
try {
  const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
  await send('Page.enable', {}, sessionId);
  // A narrow screen when the settings ask for one: { "width": 360 }.
  const { width } = JSON.parse(settings);
  if (width) await send('Emulation.setDeviceMetricsOverride', { width, height: 800, deviceScaleFactor: 1, mobile: true },
    sessionId);
  const loaded = event('Page.loadEventFired', sessionId);
  await send('Page.navigate', { url: pathToFileURL(page).href }, sessionId);
  await loaded;
  const expression = `window.GALLERY_CHECK = ${settings};\n${readFileSync(checkScript, 'utf8')}`;
  const { result, exceptionDetails } = await send('Runtime.evaluate',
    { expression, awaitPromise: true, returnByValue: true }, sessionId);
  if (exceptionDetails) console.log('FAIL the check script threw: ' + JSON.stringify(exceptionDetails));
  else console.log(result.value);
  if (screenshot) {
    const { data } = await send('Page.captureScreenshot', { format: 'png' }, sessionId);
    writeFileSync(screenshot, Buffer.from(data, 'base64'));
  }
} catch (error) {
  console.log('FAIL ' + error.message);
}
clearTimeout(timer);
browser.kill();
