// The control page in Debian's chromium, driven by puppeteer-core against the real
// service. Run by ControlPageBrowserTest with one scenario and the rig's addresses in
// CONTROL_PAGE (JSON); prints what it checked and ends with status 0 when all held.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import { createRequire } from 'node:module';
import puppeteer from 'puppeteer-core';

const axeScript = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

const rig = JSON.parse(process.env.CONTROL_PAGE);
const scenario = process.argv[2];
// The whole run, whatever hangs; a large building on a throttled CPU takes longer.
const deadline = Date.now() + (scenario === 'building' ? 90000 : 60000);

function check(condition, what) {
  if (!condition) throw new Error(`failed: ${what}`);
  console.log(`ok: ${what}`);
}

// Polls (bounded) until the probe gives a truthy value.
async function until(probe, what, timeoutMs = 15000) {
  const end = Math.min(Date.now() + timeoutMs, deadline);
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out: ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function simRoom(room) {
  const state = await (await fetch(rig.simState)).json();
  return state.rooms[room];
}

async function logIn(page, user, password, url = rig.url) {
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForSelector('#user', { visible: true });
  await page.type('#user', user);
  await page.type('#password', password);
  await page.click('#login-form button[type=submit]');
}

async function cardsShown(page) {
  return page.$$eval('#cards > li.card:not([hidden])', (cards) => cards.map((c) => c.querySelector('.name').textContent));
}

// The phone's network: a TCP relay on loopback between the browser and the service that
// the scenario can cut (every connection reset, new ones refused) and mend.
async function relayTo(url) {
  const target = new URL(url);
  const sockets = new Set();
  let cut = false;
  const server = net.createServer((browserSide) => {
    if (cut) return browserSide.destroy();
    const serviceSide = net.connect(Number(target.port), target.hostname);
    for (const [a, b] of [[browserSide, serviceSide], [serviceSide, browserSide]]) {
      sockets.add(a);
      a.pipe(b);
      a.on('error', () => b.destroy());
      a.on('close', () => { sockets.delete(a); b.destroy(); });
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    cut() { cut = true; for (const s of sockets) s.resetAndDestroy(); },
    mend() { cut = false; },
    close() { server.close(); },
  };
}

// Whether a process has ended (a child of the test that is not reaped yet counts as ended).
function ended(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].startsWith('Z');
  } catch (e) {
    return true;
  }
}

async function enterAsEditor(page, timeoutMs = 15000) {
  await logIn(page, rig.edit.user, rig.edit.password);
  await until(async () => (await cardsShown(page)).length === rig.installations.length, 'one card per installation',
    timeoutMs);
  await until(() => page.$eval('#live', (e) => e.textContent === 'Live'), 'the page is live', timeoutMs);
}

// axe-core's findings that make the page hard or impossible to use for someone.
async function seriousFindings(page) {
  if (!(await page.evaluate(() => typeof axe !== 'undefined'))) await page.addScriptTag({ path: axeScript });
  const result = await page.evaluate(() => axe.run(document, { resultTypes: ['violations'] }));
  return result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

// Controls a finger cannot hit: smaller than 44 x 44 CSS pixels (a check box counts with
// its label, which takes the tap).
async function smallTargets(page) {
  return page.$$eval('button, input, select, summary, a[href]', (controls) => controls.flatMap((c) => {
    const target = c.closest('label.check') || c;
    const box = target.getBoundingClientRect();
    if (box.width === 0 || box.height === 0 || getComputedStyle(c).visibility === 'hidden') return [];
    return box.width < 43.5 || box.height < 43.5 ? [`${c.className || c.id || c.tagName} ${Math.round(box.width)}x${Math.round(box.height)}`] : [];
  }));
}

async function pageIsWiderThanTheScreen(page) {
  return page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
}

const scenarios = {
  // An operator: sees the project, moves a slider, follows an MQTT write.
  async operate(page) {
    await logIn(page, rig.edit.user, rig.edit.password);
    await page.waitForSelector('#cards > li.card');
    await until(async () => (await cardsShown(page)).length === rig.installations.length, 'one card per installation');
    check(JSON.stringify(await cardsShown(page)) === JSON.stringify(rig.installations.map((i) => i.name)),
      'the cards show the project\'s installations by name');
    await until(() => page.$eval('#live', (e) => e.textContent === 'Live'), 'the page is live');

    const foyer = rig.installations[0];
    const slider = `li.card[data-gid="${foyer.gid}"] input.lightness`;
    check(await page.$eval(slider, (e) => e.labels.length === 1 && e.labels[0].textContent === 'Lightness'),
      'the lightness slider has its label');
    // Keyboard: Home moves the slider to 0, each arrow a step; the change is sent on release.
    await page.focus(slider);
    await page.keyboard.press('Home');
    for (let i = 0; i < 30; ++i) await page.keyboard.press('ArrowRight');
    await page.$eval(slider, (e) => e.dispatchEvent(new Event('change')));
    await until(async () => (await simRoom(foyer.room)).Lightness === 30, 'the box simulator got lightness 30');
    check(true, 'moving the lightness slider reached the box');

    const hall = rig.installations[1];
    execFileSync('mosquitto_pub', ['-h', '127.0.0.1', '-p', String(rig.mqtt.port), '-q', '1',
      '-t', `luvento/${rig.mqtt.project}/${hall.lightness}/set`, '-m', '60']);
    const hallSlider = `li.card[data-gid="${hall.gid}"] input.lightness`;
    await until(() => page.$eval(hallSlider, (e) => e.value === '60'), 'the MQTT write appears on the page');
    check(true, 'a value written over MQTT appears without a reload');
    if (rig.screenshot) {
      await page.$eval(`li.card[data-gid="${foyer.gid}"] details`, (d) => { d.open = true; });
      await page.screenshot({ path: rig.screenshot, fullPage: true });
    }

    await page.type('#filter', hall.name.toLowerCase());
    check(JSON.stringify(await cardsShown(page)) === JSON.stringify([hall.name]), 'the filter shows the matching card');
  },

  // A user without the edit right: sees, cannot change, and a forged write changes nothing.
  // An operator turns a filtered selection off and mixes a colour for a light outside it.
  async selection(page) {
    await logIn(page, rig.edit.user, rig.edit.password);
    await until(async () => (await cardsShown(page)).length === rig.installations.length, 'one card per installation');
    await until(() => page.$eval('#live', (e) => e.textContent === 'Live'), 'the page is live');
    const [foyer, hall] = rig.installations;

    await page.click('#all-off');
    await until(() => page.$eval('#tools-error', (e) => e.textContent === 'Select the lights first.'),
      '"All off" without a selection asks for one');
    await page.type('#filter', hall.name.toLowerCase());
    await page.click('#select-all');
    await page.click('#all-off');
    await until(async () => (await simRoom(hall.room)).Lightness === 0, 'the selected light is off at the box');
    await until(() => page.$eval(`li.card[data-gid="${hall.gid}"] input.lightness`, (e) => e.value === '0'),
      'its card shows it off');

    // The foyer was not selected. Its requests leave in the order they were made, so once
    // the colour picked now is at the box, an "off" for it would have been there too.
    await page.$eval('#filter', (e) => { e.value = ''; e.dispatchEvent(new Event('input')); });
    await page.$eval(`li.card[data-gid="${foyer.gid}"] details`, (d) => { d.open = true; });
    await page.$eval(`li.card[data-gid="${foyer.gid}"] input.picker`, (e) => {
      e.value = '#ff8000';
      e.dispatchEvent(new Event('change'));
    });
    await until(async () => {
      const room = await simRoom(foyer.room);
      return room.R === 100 && room.G === 50 && room.B === 0 && room.W === 0;
    }, 'the picked colour reached the box as its channels (orange: no common white)');
    check((await simRoom(foyer.room)).Lightness !== 0, 'the light outside the selection stays on');
  },

  // A phone that loses its connection: back on line, the page reconnects by itself and
  // shows what was written meanwhile (a page that returns gets the whole project again).
  async returns(page) {
    const network = await relayTo(rig.url);
    await logIn(page, rig.edit.user, rig.edit.password, network.url);
    await until(async () => (await cardsShown(page)).length === rig.installations.length, 'one card per installation');
    await until(() => page.$eval('#live', (e) => e.textContent === 'Live'), 'the page is live');
    const hall = rig.installations[1];
    const hallSlider = `li.card[data-gid="${hall.gid}"] input.lightness`;

    network.cut();
    await until(() => page.$eval('#live', (e) => e.textContent !== 'Live'), 'the page sees its stream gone');
    execFileSync('mosquitto_pub', ['-h', '127.0.0.1', '-p', String(rig.mqtt.port), '-q', '1',
      '-t', `luvento/${rig.mqtt.project}/${hall.lightness}/set`, '-m', '25']);
    await until(async () => (await simRoom(hall.room)).Lightness === 25, 'the write reached the box meanwhile');
    check(await page.$eval(hallSlider, (e) => e.value !== '25'), 'the page off line does not have it');

    network.mend();
    await until(() => page.$eval('#live', (e) => e.textContent === 'Live'), 'the page is live again by itself');
    await until(() => page.$eval(hallSlider, (e) => e.value === '25'), 'the value written meanwhile');
    check(true, 'back on line, the page shows what was written while it was away');
    network.close();
  },

  // Writes that do not get through (a dropped request, a refusal): the reason is on the
  // card and the slider goes back to what the service last confirmed.
  async refused(page) {
    await enterAsEditor(page);
    const foyer = rig.installations[0];
    const card = `li.card[data-gid="${foyer.gid}"]`;
    const confirmed = await page.$eval(`${card} input.lightness`, (e) => e.value);
    let answer = 'drop';
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (!request.url().endsWith('/api/write')) return request.continue();
      if (answer === 'drop') return request.abort('failed');
      return request.respond({ status: 503, contentType: 'application/json',
        body: JSON.stringify({ error: 'the program does not take writes now; try again shortly' }) });
    });
    for (const [kind, text] of [['drop', 'Not changed: the service could not be reached.'],
      ['refuse', 'Not changed: the program does not take writes now; try again shortly.']]) {
      answer = kind;
      await page.$eval(`${card} input.lightness`, (e) => {
        e.value = '5';
        e.dispatchEvent(new Event('input'));
        e.dispatchEvent(new Event('change'));
      });
      await until(() => page.$eval(`${card} .write-error`, (e, t) => e.textContent === t, text), `the card says "${text}"`);
      await until(() => page.$eval(`${card} input.lightness`, (e, v) => e.value === v, confirmed),
        `after a ${kind}, the slider is back at the confirmed value`);
    }
    check((await simRoom(foyer.room)).Lightness !== 5, 'the box was not changed');
  },

  // A stream that stalls without closing (the service stopped, its connections open): the
  // page says so within two heartbeats, marks its values as old, and is live again with
  // the whole project once the service answers.
  async stalled(page) {
    await enterAsEditor(page);
    process.kill(rig.servicePid, 'SIGSTOP');
    try {
      await until(() => page.$eval('#live', (e) => e.textContent === 'Reconnecting…'), 'the page says it is cut off',
        10000);
      check(await page.$eval('#project', (e) => e.classList.contains('stale')), 'its values are marked as old');
    } finally {
      process.kill(rig.servicePid, 'SIGCONT');
    }
    await until(() => page.$eval('#live', (e) => e.textContent === 'Live'), 'live again once the service answers');
    check(await page.$eval('#project', (e) => !e.classList.contains('stale')), 'the values are current again');
  },

  // The service restarted under an open page: the page stays logged in and may still write.
  async restart(page) {
    await enterAsEditor(page);
    process.kill(rig.servicePid, 'SIGTERM');
    await until(() => ended(rig.servicePid), 'the service has ended', 30000);
    const log = (name) => fs.openSync(`${rig.service.out}.${name}`, 'a');
    const next = spawn(rig.service.path, rig.service.args,
      { env: { ...process.env, ...rig.service.env }, stdio: ['ignore', log('out'), log('err')] });
    const exited = new Promise((resolve) => next.on('exit', resolve));
    try {
      await until(() => page.$eval('#live', (e) => e.textContent === 'Live'), 'live again after the restart', 30000);
      check(await page.$eval('#login', (e) => e.hidden), 'the page is still logged in');
      const foyer = rig.installations[0];
      await page.$eval(`li.card[data-gid="${foyer.gid}"] input.lightness`, (e) => {
        e.value = '33';
        e.dispatchEvent(new Event('change'));
      });
      await until(async () => (await simRoom(foyer.room)).Lightness === 33, 'a write after the restart reaches the box');
      check(true, 'the session outlived the restart');
    } finally {
      next.kill('SIGTERM');
      await exited;
    }
  },

  // The boxes not connected: every card says that changes stay in the project, and a
  // write is answered with what happened to it.
  async unconnected(page) {
    await enterAsEditor(page);
    check(await page.$$eval('li.card .unsent', (notes) => notes.every((n) => !n.hidden)), 'every card says it');
    const foyer = rig.installations[0];
    const before = await simRoom(foyer.room);
    await page.$eval(`li.card[data-gid="${foyer.gid}"] input.lightness`, (e) => {
      e.value = '7';
      e.dispatchEvent(new Event('change'));
    });
    await until(() => page.$eval(`li.card[data-gid="${foyer.gid}"] .write-error`,
      (e) => e.textContent === 'Kept, not sent: the boxes are not connected.'), 'the write says it was kept, not sent');
    check(JSON.stringify(await simRoom(foyer.room)) === JSON.stringify(before), 'the box was not changed');
  },

  // The switch of a card: off writes lightness 0, on brings back the level it had.
  async switches(page) {
    await enterAsEditor(page);
    const foyer = rig.installations[0];
    const card = `li.card[data-gid="${foyer.gid}"]`;
    const level = Number(await page.$eval(`${card} input.lightness`, (e) => e.value));
    check(level > 0 && await page.$eval(`${card} .switch`, (e) => e.getAttribute('aria-checked') === 'true'),
      'a light that is on shows its switch on');
    check(await page.$eval(`${card} .lightness-value`, (e, l) => e.textContent === `${l} %`, level),
      'the lightness is shown in per cent');
    await page.click(`${card} .switch`);
    await until(async () => (await simRoom(foyer.room)).Lightness === 0, 'the switch turned the light off at the box');
    await until(() => page.$eval(`${card} .switch`, (e) => e.getAttribute('aria-checked') === 'false'), 'the switch shows off');
    await page.click(`${card} .switch`);
    await until(async () => (await simRoom(foyer.room)).Lightness === level, `on again at its level ${level} at the box`);
    await until(() => page.$eval(`${card} input.lightness`, (e, l) => e.value === String(l), level), 'the slider shows it');
  },

  // A sequence started on a card is shown as playing until it is stopped.
  async plays(page) {
    await enterAsEditor(page);
    const hall = rig.installations[1];
    const card = `li.card[data-gid="${hall.gid}"]`;
    check(await page.$eval(`${card} .playing-now`, (e) => e.hidden), 'nothing plays at first');
    await page.click(`${card} details.sequences summary`);
    await until(() => page.$eval(`${card} select.sequence`, (e) => e.options.length > 0), 'the opened picker offers the sequences');
    await page.select(`${card} select.sequence`, 'ColourWheel');
    await page.click(`${card} button.start`);
    await until(() => page.$eval(`${card} .playing-now`, (e) => !e.hidden && e.textContent === 'Playing ColourWheel'),
      'the card says "Playing ColourWheel"');
    await page.click(`${card} button.stop`);
    await until(() => page.$eval(`${card} .playing-now`, (e) => e.hidden), 'the line goes once the sequence is stopped');
  },

  // A phone in the hand: readable and usable in light and dark, at large text, by touch
  // and by keyboard.
  async phone(page) {
    await page.setBypassCSP(true);  // axe-core is put into the page for the checks
    for (const theme of ['light', 'dark']) {
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: theme }]);
      await page.goto(rig.url, { waitUntil: 'load' });
      await page.waitForSelector('#user', { visible: true });
      const findings = await seriousFindings(page);
      check(findings.length === 0, `axe-core finds nothing serious on the log-in page (${theme}): ${findings}`);
    }
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
    await enterAsEditor(page);
    const foyer = rig.installations[0];
    check(await page.evaluate((gid) => document.activeElement === document.querySelector(`li.card[data-gid="${gid}"] .name`),
      foyer.gid), 'after the log-in the focus is on the first card');
    await page.keyboard.press('Tab');
    check(await page.evaluate(() => document.activeElement.classList.contains('switch')), 'the first Tab reaches its switch');

    for (const d of await page.$$('li.card details')) await d.evaluate((e) => { e.open = true; });
    for (const theme of ['light', 'dark']) {
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: theme }]);
      const findings = await seriousFindings(page);
      check(findings.length === 0, `axe-core finds nothing serious on the lights (${theme}): ${findings}`);
    }
    const small = await smallTargets(page);
    check(small.length === 0, `every control is at least 44 x 44 px: ${small}`);
    check(await page.$eval(`li.card[data-gid="${foyer.gid}"] .ct-value`, (e) => / K$/.test(e.textContent)),
      'the colour temperature is shown in K');

    // The swatch is named in words, with its value.
    check(await page.$eval(`li.card[data-gid="${foyer.gid}"] .swatch`,
      (e) => /^Colour: [a-z]+( [a-z]+)? \(#[0-9a-f]{6}\)$/.test(e.getAttribute('aria-label'))), 'the swatch is named in words');
    const named = await page.evaluate(() => ['#ffffff', '#ffd9a0', '#ff8000', '#8c8c00', '#000000', '#0000ff', '#00c000',
      '#ff0000', '#c8e0ff', '#808080'].map(colourWords).join(','));
    check(named === 'white,warm white,orange,dark yellow,black,blue,green,red,cool white,grey', `colours in words: ${named}`);

    // The header stays where it is when the status changes.
    const header = () => page.$$eval('.bar > *', (items) => JSON.stringify(items.map((i) => {
      const b = i.getBoundingClientRect();
      return [b.x, b.y, b.width, b.height];
    })));
    const before = await header();
    await page.$eval('#live', (e) => { e.textContent = 'Reconnecting…'; });
    check(await header() === before, 'the header does not move when "Reconnecting…" appears');
    await page.$eval('#live', (e) => { e.textContent = 'Live'; });

    check(!(await pageIsWiderThanTheScreen(page)), 'no sideways scrolling at normal text');
    await page.evaluate(() => { document.documentElement.style.fontSize = '200%'; });
    check(!(await pageIsWiderThanTheScreen(page)), 'no sideways scrolling at 200 % text on a 390 px screen');
  },

  // The page can be kept on a home screen; its service worker keeps its own files only,
  // and a load of the page after the session ended shows the log-in.
  async installable(page) {
    const manifestUrl = new URL('manifest.webmanifest', rig.url);
    const manifest = await (await fetch(manifestUrl)).json();
    check(manifest.display === 'standalone' && manifest.start_url === '/', 'the manifest opens the page on its own');
    for (const icon of manifest.icons) {
      const answer = await fetch(new URL(icon.src, rig.url));
      const png = Buffer.from(await answer.arrayBuffer());
      const size = `${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`;
      check(answer.status === 200 && answer.headers.get('content-type') === 'image/png' && size === icon.sizes,
        `the icon ${icon.src} is a ${icon.sizes} PNG`);
    }
    await enterAsEditor(page);
    check(await page.$eval('link[rel=manifest]', (l) => l.getAttribute('href')) === '/manifest.webmanifest',
      'the page names its manifest');
    check(await until(() => page.evaluate(() => navigator.serviceWorker.ready.then((r) => Boolean(r.active)))),
      'the service worker is active');
    const kept = await until(() => page.evaluate(async () => {
      const paths = [];
      for (const name of await caches.keys())
        for (const request of await (await caches.open(name)).keys()) paths.push(new URL(request.url).pathname);
      return paths.length ? paths : null;
    }), 'the service worker keeps the page\'s files');
    const ownFiles = ['/app.js', '/app.css', '/manifest.webmanifest', '/icon-192.png', '/icon-512.png'];
    check(kept.every((p) => ownFiles.includes(p)) && kept.includes('/app.js'), `only the page's own files are kept: ${kept}`);

    await page.click('#logout');
    await page.waitForSelector('#user', { visible: true });
    await page.reload({ waitUntil: 'load' });
    await until(() => page.$eval('#login', (e) => !e.hidden), 'after the session ended a load shows the log-in');
    check(await page.$eval('#project', (e) => e.hidden), 'and not the lights');
    check(await page.evaluate(async () => (await fetch('/api/session')).status) === 401, 'the session is not answered from a cache');
  },

  // A large building: every installation gets its card and a tap on the last reaches its box.
  async building(page) {
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    const began = Date.now();
    await enterAsEditor(page, 60000);
    console.log(`measured: ${rig.installations.length} cards live in ${Date.now() - began} ms (4x CPU throttling)`);
    await cdp.send('Performance.enable');
    const { metrics } = await cdp.send('Performance.getMetrics');
    const heap = metrics.find((m) => m.name === 'JSHeapUsedSize').value;
    console.log(`measured: the page's script heap ${(heap / 1048576).toFixed(1)} MB`);
    const last = rig.installations[rig.installations.length - 1];
    const card = `li.card[data-gid="${last.gid}"]`;
    await page.$eval(card, (e) => e.scrollIntoView());
    await page.waitForSelector(`${card} .switch`, { visible: true, timeout: 30000 });
    check(await page.$$eval('#cards > li.card', (cards) => cards.filter((c) => c.querySelector('.switch')).length) < 1000,
      'the cards far from the screen are not built');
    const tapped = Date.now();
    await page.click(`${card} .switch`);
    await until(async () => (await simRoom(last.room)).Lightness === 0, 'a tap on the last card reached its box', 30000);
    console.log(`measured: tap to box ${Date.now() - tapped} ms`);
  },

  async view(page) {
    const hall = rig.installations[1];
    const before = await simRoom(hall.room);
    await logIn(page, rig.view.user, rig.view.password);
    await page.waitForSelector('#cards > li.card');
    const enabled = await page.$$eval('[data-edit]', (controls) => controls.filter((c) => !c.disabled).length);
    check(enabled === 0, 'every control that changes a light is disabled');
    check(await page.$eval('#view-only', (e) => !e.hidden), 'the page says why');
    const status = await page.evaluate(async (point) => {
      const r = await fetch('/api/write', { method: 'POST', headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ writes: [{ dataPoint: point, value: 5 }] }) });
      return r.status;
    }, hall.lightness);
    check(status === 403, 'a forged write is refused with 403');
    const shown = await page.$eval(`li.card[data-gid="${hall.gid}"] input.lightness`, (e) => e.value);
    check(JSON.stringify(await simRoom(hall.room)) === JSON.stringify(before), 'the box was not changed');
    check(shown !== '5', 'the page shows no change');
  },

  // A group's card above the installations: its state by the group rule, acting on every
  // member, following a member changed on its own, a scene recalled; a viewer only sees it.
  async groups(page) {
    const [foyer, hall] = rig.installations;
    const card = `#group-cards > li.group-card[data-gid="${rig.group.gid}"]`;
    const groupState = () => page.$eval(`${card} .group-state`, (e) => e.textContent);
    await logIn(page, rig.edit.user, rig.edit.password);
    await page.waitForSelector(card);
    check(await page.$eval(`${card} .name`, (e) => e.textContent) === rig.group.name, 'the group has a card');
    check(await page.$eval('#group-cards', (e) => e.compareDocumentPosition(document.getElementById('cards')) ===
      Node.DOCUMENT_POSITION_FOLLOWING), 'the group cards come before the installations');
    await page.$eval(`${card} details.members`, (d) => { d.open = true; });
    check(JSON.stringify(await page.$$eval(`${card} .member-list li`, (items) => items.map((i) => i.textContent))) ===
      JSON.stringify([foyer.name, hall.name]), 'the card opens to its members');
    await until(async () => (await groupState()) === 'On, mixed', 'the members differ: mixed');

    await page.click(`${card} .group-on`);
    await until(async () => (await simRoom(foyer.room)).Lightness === 100 && (await simRoom(hall.room)).Lightness === 100,
      'both boxes got lightness 100');
    await until(async () => (await groupState()) === 'On, 100 %', 'the card shows the group at 100 %');
    check(true, '"On" reached every member\'s box');

    // One member changed on its own, over MQTT.
    execFileSync('mosquitto_pub', ['-h', '127.0.0.1', '-p', String(rig.mqtt.port), '-q', '1',
      '-t', `luvento/${rig.mqtt.project}/${hall.lightness}/set`, '-m', '50']);
    await until(async () => (await groupState()) === 'On, mixed', 'a member changed on its own makes it mixed');
    check(true, 'the card follows a member changed on its own');

    await page.click(`${card} button.scene`);
    await until(async () => (await simRoom(foyer.room)).Lightness === 20 && (await simRoom(hall.room)).Lightness === 40,
      'the scene reached both boxes');
    check(true, 'the scene is recalled from the card');

    // Made, filled, renamed and deleted on the page; a cycle is refused with the reason.
    const cardNamed = (name) => page.evaluate((n) => {
      const found = [...document.querySelectorAll('#group-cards > li.group-card')]
        .find((c) => c.querySelector('.name').textContent === n);
      return found ? found.dataset.gid : null;
    }, name);
    await page.type('#group-name', 'Top floor');
    await page.click('#group-add button[type=submit]');
    const top = `#group-cards > li.group-card[data-gid="${await until(() => cardNamed('Top floor'), 'the new group has a card')}"]`;
    await page.$eval(`${top} details.members`, (d) => { d.open = true; });
    await page.$eval(`${top} input[data-kind=group][value="${rig.group.gid}"]`, (box) => box.click());
    await page.click(`${top} .group-save`);
    await until(async () => JSON.stringify(await page.$$eval(
      `#group-cards > li.group-card:nth-child(2) .member-list li`, (items) => items.map((i) => i.textContent))) ===
      JSON.stringify([foyer.name, hall.name]), 'the new group holds the first one and so its members');
    check(true, 'a group holding a group shows the members at every depth');
    const topGid = await cardNamed('Top floor');
    await page.$eval(`${card} details.members`, (d) => { d.open = true; });
    await page.$eval(`${card} input[data-kind=group][value="${topGid}"]`, (box) => box.click());
    await page.click(`${card} .group-save`);
    await until(() => page.$eval(`${card} .error`, (e) => e.textContent.includes('would hold itself')),
      'the cycle is refused with the reason');
    check(true, 'a cycle is refused on the page with the reason');
    page.once('dialog', (dialog) => dialog.accept('Upstairs'));
    await page.click(`#group-cards > li.group-card[data-gid="${topGid}"] .group-rename`);
    await until(() => cardNamed('Upstairs'), 'the group is renamed');
    page.once('dialog', (dialog) => dialog.accept());
    await page.click(`#group-cards > li.group-card[data-gid="${topGid}"] .group-delete`);
    await until(async () => !(await cardNamed('Upstairs')), 'the group is deleted');
    check(true, 'a group is renamed and deleted on the page');

    await page.click('#logout');
    await logIn(page, rig.view.user, rig.view.password);
    await page.waitForSelector(card);
    check(await page.$$eval(`${card} [data-edit]`, (controls) => controls.every((c) => c.disabled)),
      'a viewer sees the group with its controls disabled');
    const status = await page.evaluate(async (gid) => {
      const r = await fetch('/api/group', { method: 'POST', headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ group: gid, lightness: 5 }) });
      return r.status;
    }, rig.group.gid);
    check(status === 403, 'a forged group command is refused with 403');
  },

  // Wrong passwords: each refused, the tenth in a row made to wait.
  async guess(page) {
    for (let i = 1; i <= 10; ++i) {
      // The guesses follow each other on the form as a person retyping would, without
      // reloading the page: the tenth comes well within the wait that the ninth began.
      if (i === 1) {
        await logIn(page, rig.edit.user, `wrong-${i}`);
      } else {
        await page.$eval('#login-error', (e) => { e.textContent = ''; });
        await page.$eval('#password', (e) => { e.value = ''; });
        await page.type('#password', `wrong-${i}`);
        await page.click('#login-form button[type=submit]');
      }
      const text = await until(() => page.$eval('#login-error', (e) => e.textContent), `answer to guess ${i}`);
      if (i < 10) check(text.startsWith('Log-in refused'), `guess ${i} is refused`);
      else check(text.startsWith('Too many failed log-ins. Try again in 1 seconds'), 'the tenth guess has to wait');
    }
  },

  // A page of another origin (the simulator's) that tries to log in and to write.
  async foreign(page) {
    await page.goto(rig.otherOrigin, { waitUntil: 'load' });
    const outcome = await page.evaluate(async (url) => {
      try {
        // A "simple" request, which a browser sends without asking first: only the
        // server's own check stands between it and a log-in.
        const r = await fetch(`${url}/api/login`, { method: 'POST', credentials: 'include',
          headers: { 'Content-Type': 'text/plain' }, body: '{"user":"x","password":"y"}' });
        return `status ${r.status}`;
      } catch (e) {
        return 'blocked';
      }
    }, rig.url.replace(/\/$/, ''));
    // The browser hides the answer from the other page; the service reports the refusal.
    check(outcome === 'blocked', 'the other page gets no answer');
  },
};

const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-sync'],
});
let failed = false;
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  page.on('console', (m) => console.log(`page: ${m.text()}`));
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  await scenarios[scenario](page);
} catch (e) {
  console.error(e.stack || String(e));
  failed = true;
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
