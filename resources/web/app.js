'use strict';
// The control page: logs in, shows one card per installation, writes what the user
// changes and follows every change the program reports over Server-Sent Events. A card
// gets its controls when it comes near the screen and is updated in place after that.

const T = { red: 1, green: 2, blue: 3, white: 4, ct: 5, acv: 6, lightness: 7, x: 8, y: 9,
  startSequence: 10, sequenceName: 11 };
// How long after the user's last move a slider ignores the program's reports.
const MOVING_MS = 1500;
const CHANNELS = [[T.red, 'Red'], [T.green, 'Green'], [T.blue, 'Blue'], [T.white, 'White']];
// What a value is shown with (the channels and lightness are per cent of full).
const UNITS = {
  [T.ct]: ' K',
  [T.lightness]: ' %',
  [T.red]: ' %',
  [T.green]: ' %',
  [T.blue]: ' %',
  [T.white]: ' %'
};
// The level the switch brings a light back on at when the service knows none.
const FULL_LEVEL = 100;

// Without news for two heartbeats (the server says how often it sends one) the stream is
// taken as cut off, whatever the browser thinks: at most 30 s.
const SILENCE_LIMIT_MS = 30000;

const state = {
  session: null,
  byPoint: new Map(),
  cards: new Map(),
  events: null,
  connection: 1,
  silenceMs: SILENCE_LIMIT_MS,
  watchdog: null,
  structure: '',       // the installations and data points the cards were made for
  sequences: [],       // the names the sequence folder holds
  focusOnCards: false  // after a log-in, focus goes to the cards once they are there
};
const $ = (id) => document.getElementById(id);

async function api(path, body) {
  const options = body === undefined ? {} : {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) };
  const response = await fetch(path, { credentials: 'same-origin', ...options });
  let data = {};
  try { data = await response.json(); } catch (e) { data = {}; }
  if (response.status === 401 && path !== '/api/login') showLogin('');
  return { status: response.status, data, retryAfter: response.headers.get('Retry-After') };
}

function stopListening() {
  if (state.events) state.events.close();
  state.events = null;
  clearTimeout(state.watchdog);
}

function showLogin(message) {
  stopListening();
  state.session = null;
  $('project').hidden = true;
  $('login').hidden = false;
  $('login-error').textContent = message;
  $('user').focus();
}

async function start() {
  let answer = null;
  try {
    answer = await api('/api/session');
  } catch (e) {
    return showLogin('The service cannot be reached. Try again when the phone is on the network.');
  }
  if (answer.status === 200)
    enter(answer.data);
  else
    showLogin('');
}

$('login-form').addEventListener('submit', async (event) => {
  event.preventDefault();
  $('login-error').textContent = '';
  const { status, data, retryAfter } = await api('/api/login',
    { user: $('user').value, password: $('password').value });
  $('password').value = '';
  if (status === 200) {
    state.focusOnCards = true;
    return enter(data);
  }
  if (status === 429) return showLogin(`Too many failed log-ins. Try again in ${retryAfter || 'a few'} seconds.`);
  showLogin(data.error ? `Log-in refused: ${data.error}.` : 'Log-in refused.');
});

$('logout').addEventListener('click', async () => {
  await api('/api/logout', {});
  showLogin('Logged out.');
});

function enter(session) {
  state.session = session;
  $('login').hidden = true;
  $('project').hidden = false;
  $('who').textContent = session.user;
  state.structure = '';  // another user may see other rights: the cards are made anew
  $('view-only').hidden = session.mayEdit;
  for (const control of document.querySelectorAll('.tools [data-edit]')) control.disabled = !session.mayEdit;
  listen();
}

function showCutOff() {
  $('live').textContent = 'Reconnecting…';
  $('project').classList.add('stale');
}

// Every message of the stream says it is alive; a silence longer than the limit means
// a connection that stalled without closing: a new one brings the whole project again.
function heard() {
  clearTimeout(state.watchdog);
  state.watchdog = setTimeout(() => {
    showCutOff();
    listen();
  }, state.silenceMs);
}

function listen() {
  stopListening();
  const events = new EventSource('/api/events');
  state.events = events;
  heard();
  events.addEventListener('error', () => {
    // The browser reconnects by itself and the server sends the whole project again;
    // a stream the server closed for good means the session ended.
    showCutOff();
    if (events.readyState === EventSource.CLOSED) start();
  });
  events.addEventListener('heartbeat', (e) => {
    const every = Number(JSON.parse(e.data).everyMs);
    if (every > 0) state.silenceMs = Math.min(2 * every, SILENCE_LIMIT_MS);
    heard();
  });
  for (const kind of ['snapshot', 'value', 'availability', 'sequences', 'connection'])
    events.addEventListener(kind, heard);
  events.addEventListener('snapshot', (e) => {
    render(JSON.parse(e.data));
    $('live').textContent = 'Live';
    $('project').classList.remove('stale');
  });
  events.addEventListener('value', (e) => applyValue(JSON.parse(e.data)));
  events.addEventListener('availability', (e) => applyAvailability(JSON.parse(e.data)));
  events.addEventListener('sequences', (e) => applySequences(JSON.parse(e.data).sequences));
  events.addEventListener('connection', (e) => applyConnection(JSON.parse(e.data).connection));
  listenGroups(events);
}

// Sends writes; what was not taken is said on the card (or the tools) and `undo` puts the
// control back to what the service last confirmed. True when the service took them.
async function write(writes, errorElement, undo) {
  if (!writes.length) return false;
  let answer = null;
  try {
    answer = await api('/api/write', {writes});
  } catch (e) {
    answer = null;  // the request never got an answer: a dropped connection
  }
  if (answer && answer.status === 202) {
    const notSent = answer.data.notSent;
    errorElement.textContent = notSent ? `${notSent[0].toUpperCase()}${notSent.slice(1)}.` : '';
    return true;
  }
  errorElement.textContent = !answer ? 'Not changed: the service could not be reached.' :
                                       `Not changed: ${answer.data.error || `the service answered ${answer.status}`}.`;
  if (undo) undo();
  return false;
}

function point(card, type) { return card.points.get(type); }

function pointWrite(card, type, value) {
  const p = point(card, type);
  return p && p.writable ? [{ dataPoint: p.gid, value }] : [];
}

// The installations and their data points: while they stay the same, a new snapshot
// (a page that reconnects) updates the cards in place instead of making them again.
function structureOf(project) {
  return project.installations
      .map(
          (inst) => `${inst.gid}:${inst.name}:` +
              inst.dataPoints.map((p) => `${p.gid}/${p.type}/${p.min}/${p.max}/${p.writable}`).join(','))
      .join(';');
}

function render(project) {
  const structure = structureOf(project);
  if (structure === state.structure) {
    for (const inst of project.installations) updateCard(state.cards.get(inst.gid), inst);
  } else {
    state.structure = structure;
    state.byPoint.clear();
    state.cards.clear();
    cardBuilder.disconnect();
    const list = $('cards');
    const cards = project.installations.map((inst, index) => makeCard('installation', inst, index));
    for (const card of cards) state.cards.set(card.gid, card);
    list.replaceChildren(...cards.map((c) => c.element));
    // The first screenful at once, the others as they come near the screen.
    cards.forEach((card, index) => {
      if (index < BUILT_AT_ONCE)
        build(card);
      else
        cardBuilder.observe(card.element);
    });
  }
  applySequences(project.sequences);
  applyConnection(project.connection);
  applyFilter();
  if (state.focusOnCards) {
    state.focusOnCards = false;
    const first = shownCards()[0];
    if (first) build(first);
    (first ? first.element.querySelector('.name') : $('filter')).focus();
  }
}

// What each kind of card is made from: `make` gives the card with its name only, `build`
// its controls, once it comes near the screen.
const CARD_KINDS = {
  installation: {make: makeInstallationCard, build: buildInstallationCard}
};
// Cards built with the page: more than a phone's screen holds.
const BUILT_AT_ONCE = 24;
const cardBuilder = new IntersectionObserver((entries) => {
  for (const entry of entries) {
    const card = entry.isIntersecting && state.cards.get(entry.target.dataset.gid);
    if (card) build(card);
  }
}, {rootMargin: '100% 0px'});

function makeCard(kind, item, index) {
  const card = CARD_KINDS[kind].make(item, index);
  card.kind = kind;
  card.element.dataset.kind = kind;
  return card;
}

function build(card) {
  if (card.built) return;
  cardBuilder.unobserve(card.element);
  CARD_KINDS[card.kind].build(card);
  card.built = true;
  showCard(card);
}

function updateCard(card, inst) {
  for (const p of inst.dataPoints) showValue(card, p.type, p.value);
  if (inst.lastLevel > 0) card.lastLevel = inst.lastLevel;
  showSwatch(card, inst.swatch);
  showAvailability(card, inst.availability, inst.lastError, inst.lastErrorPast);
}

// A card just built shows what was kept for it meanwhile.
function showCard(card) {
  for (const p of card.points.values()) showValue(card, p.type, p.value);
  showSwatch(card, card.swatch);
  showAvailability(card, ...card.availability);
  card.element.querySelector('.unsent').hidden = state.connection === 1;
  card.element.querySelector('.select').checked = card.selected;
}

function labelled(element, label, id) {
  element.id = id;
  label.htmlFor = id;
}

function makeInstallationCard(inst, index) {
  const element = document.createElement('li');
  element.className = 'card';
  const name = document.createElement('h2');
  name.className = 'name';
  name.textContent = inst.name;
  element.append(name);
  const card = {
    gid: inst.gid,
    name: inst.name,
    index,
    element,
    built: false,
    selected: false,
    points: new Map(),
    controls: new Map(),
    movedAt: new Map(),
    lastLevel: FULL_LEVEL,
    swatch: '#000000',
    availability: ['not connected', '', false]
  };
  element.dataset.gid = inst.gid;
  element.setAttribute('aria-label', inst.name);
  for (const p of inst.dataPoints) {
    card.points.set(p.type, p);
    state.byPoint.set(p.gid, { card, type: p.type });
  }
  updateCard(card, inst);
  return card;
}

function buildInstallationCard(card) {
  const {element, index} = card;
  element.replaceChildren(...$('card-template').content.firstElementChild.cloneNode(true).childNodes);
  const q = (selector) => element.querySelector(selector);
  q('.name').textContent = card.name;
  q('.name').id = `name-${index}`;
  q('.switch').setAttribute('aria-labelledby', `name-${index}`);
  q('.select').setAttribute('aria-label', `Select ${card.name}`);
  const id = (kind) => `${kind}-${index}`;
  labelled(q('.lightness'), q('.lightness-label'), id('lightness'));
  labelled(q('.picker'), q('.picker-label'), id('picker'));
  labelled(q('.ct'), q('.ct-label'), id('ct'));
  labelled(q('.sequence'), q('.sequence-label'), id('sequence'));

  const slider = (input, output, type) => {
    const p = point(card, type);
    if (!p) { input.closest('.row').hidden = true; return; }
    input.min = p.min; input.max = p.max;
    input.dataset.point = p.gid;
    card.controls.set(type, { input, output });
    input.addEventListener('input', () => {
      output.textContent = `${input.value}${UNITS[type] || ''}`;
      card.movedAt.set(type, Date.now());
    });
    // While a finger, the mouse or the arrow keys move the slider, reports do not move it back.
    input.addEventListener('pointerdown', () => card.movedAt.set(type, Infinity));
    for (const end of ['pointerup', 'pointercancel']) input.addEventListener(end, () => card.movedAt.set(type, Date.now()));
    input.addEventListener('change', () => write(pointWrite(card, type, Number(input.value)), q('.write-error'), () => {
                                       card.movedAt.delete(type);
                                       showValue(card, type, point(card, type).value);
                                     }));
  };
  slider(q('.lightness'), q('.lightness-value'), T.lightness);
  slider(q('.ct'), q('.ct-value'), T.ct);

  const channels = q('.channels');
  for (const [type, name] of CHANNELS) {
    if (!point(card, type)) continue;
    const row = document.createElement('div');
    row.className = 'row';
    const label = document.createElement('label');
    label.textContent = name;
    const input = document.createElement('input');
    input.type = 'range'; input.step = 1; input.dataset.edit = ''; input.dataset.type = type;
    input.className = `channel-${name.toLowerCase()}`;
    labelled(input, label, id(name.toLowerCase()));
    const output = document.createElement('output');
    row.append(label, input, output);
    channels.appendChild(row);
    slider(input, output, type);
  }

  q('.picker').addEventListener('change', (e) => {
    const [r, g, b] = [1, 3, 5].map((i) => parseInt(e.target.value.substr(i, 2), 16) / 2.55);
    const w = q('.common').checked && point(card, T.white) ? Math.min(r, g, b) : 0;
    const values = [[T.red, r - w], [T.green, g - w], [T.blue, b - w], [T.white, w]];
    write(
        values.flatMap(([type, v]) => pointWrite(card, type, Math.round(v))), q('.write-error'),
        () => showPicker(card));
  });
  q('.start').addEventListener('click', async () => {
    const name = q('.sequence').value;
    if (!name) return;
    const taken = await write(
        [...pointWrite(card, T.sequenceName, name), ...pointWrite(card, T.startSequence, 1)], q('.write-error'));
    // The project holds the name once the write is taken, but no box reports it back.
    const named = point(card, T.sequenceName);
    if (taken && named) {
      named.value = name;
      showPlaying(card);
    }
  });
  q('.stop').addEventListener('click', () => write(pointWrite(card, T.startSequence, 0), q('.write-error')));
  q('.switch').addEventListener('click', () => toggle(card));
  q('details.sequences').addEventListener('toggle', (e) => {
    if (e.target.open) fillCardSequences(card);
  });
  if (!point(card, T.lightness)) q('.switch').hidden = true;
  q('.select').addEventListener('change', (e) => {
    card.selected = e.target.checked;
    updateSelectAll();
  });

  const mayEdit = state.session && state.session.mayEdit;
  for (const control of element.querySelectorAll('[data-edit]')) control.disabled = !mayEdit;
}

function isOn(card) { return Number((point(card, T.lightness) || {}).value) > 0; }
function isPlaying(card) {
  return Boolean(point(card, T.startSequence)) && Number(point(card, T.startSequence).value) !== 0;
}

// Off writes lightness 0 (and stops a sequence, which would light it again); on brings
// back the last level above 0, as Home Assistant's ON does. The switch shows the new
// state at once and goes back if the write is not taken.
function toggle(card) {
  const on = isOn(card);
  const writes = on ?
      [...(isPlaying(card) ? pointWrite(card, T.startSequence, 0) : []), ...pointWrite(card, T.lightness, 0)] :
      pointWrite(card, T.lightness, Math.round(card.lastLevel));
  card.element.querySelector('.switch').setAttribute('aria-checked', String(!on));
  write(writes, card.element.querySelector('.write-error'), () => showSwitch(card));
}

function showSwitch(card) { card.element.querySelector('.switch').setAttribute('aria-checked', String(isOn(card))); }

function showPlaying(card) {
  const line = card.element.querySelector('.playing-now');
  const playing = isPlaying(card);
  card.element.classList.toggle('playing', playing);
  line.hidden = !playing;
  line.textContent = playing ? `Playing ${(point(card, T.sequenceName) || {}).value || 'a sequence'}` : '';
}

function showValue(card, type, value) {
  const p = point(card, type);
  if (p) p.value = value;
  if (type === T.lightness && Number(value) > 0) card.lastLevel = Number(value);
  if (!card.built) return;
  const control = card.controls.get(type);
  // A slider the user is moving keeps the user's value; reports after that follow.
  if (control) {
    const waitMs = (card.movedAt.get(type) || 0) + MOVING_MS - Date.now();
    if (!(waitMs > 0)) {
      control.input.value = value;
    } else if (Number.isFinite(waitMs)) {
      // Shown once the user has let go, unless a newer report comes first.
      setTimeout(() => { if (point(card, type).value === value) showValue(card, type, value); }, waitMs + 10);
    }
    control.output.textContent = `${Math.round(value)}${UNITS[type] || ''}`;
  }
  if (type >= T.red && type <= T.white) showPicker(card);
  if (type === T.sequenceName && value && state.sequences.includes(value))
    card.element.querySelector('.sequence').value = value;
  if (type === T.lightness) showSwitch(card);
  if (type === T.startSequence || type === T.sequenceName) showPlaying(card);
}

// The picker shows the channels as they mix: white adds to each of the three.
function showPicker(card) {
  const v = (type) => Number(point(card, type) ? point(card, type).value : 0) || 0;
  const hex = [T.red, T.green, T.blue].map((t) => {
    const byte = Math.round(Math.min(100, v(t) + v(T.white)) * 2.55);
    return byte.toString(16).padStart(2, '0');
  });
  card.element.querySelector('.picker').value = `#${hex.join('')}`;
}

// A colour as a person names it: "warm white", "orange", "dark blue", "black" when off.
function colourWords(hex) {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.substr(i, 2), 16) / 255);
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const span = max - min;
  const light = (max + min) / 2;
  if (!(max >= 0.06)) return 'black';
  const saturation = span === 0 ? 0 : span / (1 - Math.abs(2 * light - 1));
  let hue = 0;
  if (span > 0) {
    hue = max === r ? ((g - b) / span) % 6 : max === g ? (b - r) / span + 2 : (r - g) / span + 4;
    hue = (hue * 60 + 360) % 360;
  }
  // Whites are bright and only a little coloured: how far from grey, against the brightest channel.
  const tint = span / max;
  if (saturation < 0.12 || tint < 0.06) return light > 0.85 ? 'white' : light > 0.3 ? 'grey' : 'dark grey';
  if (max > 0.7 && tint < 0.5 && hue >= 15 && hue < 65) return 'warm white';
  if (max > 0.7 && tint < 0.35 && hue >= 180 && hue < 260) return 'cool white';
  const names = [
    [12, 'red'], [40, 'orange'], [68, 'yellow'], [95, 'lime'], [155, 'green'], [195, 'cyan'], [255, 'blue'],
    [285, 'violet'], [320, 'purple'], [345, 'pink'], [361, 'red']
  ];
  const name = names.find(([end]) => hue < end)[1];
  return light < 0.3 ? `dark ${name}` : name;
}

function showSwatch(card, swatch) {
  card.swatch = swatch;
  if (!card.built) return;
  const s = card.element.querySelector('.swatch');
  s.style.background = swatch;
  const words = `Colour: ${colourWords(swatch)} (${swatch})`;
  s.setAttribute('aria-label', words);
  s.title = words;
}

function showAvailability(card, availability, lastError, past) {
  card.availability = [availability, lastError, past];
  if (!card.built) return;
  const a = card.element.querySelector('.availability');
  a.textContent = availability;
  a.className = `availability ${availability.replace(' ', '-')}`;
  // A box answering again shows its last failure as past, not as its state.
  const error = card.element.querySelector('.error');
  error.textContent = lastError ? (past ? `Earlier: ${lastError}` : lastError) : '';
  error.classList.toggle('past', Boolean(past));
}

function applyValue(event) {
  const found = state.byPoint.get(event.dataPoint);
  if (!found) return;
  showValue(found.card, found.type, event.value);
  showSwatch(found.card, event.swatch);
}

function applyAvailability(event) {
  const card = state.cards.get(event.installation);
  if (card) showAvailability(card, event.availability, event.lastError, event.lastErrorPast);
}

function fillSequences(select, names) {
  const chosen = select.value;
  select.replaceChildren(...names.map((n) => new Option(n, n)));
  if (names.includes(chosen)) select.value = chosen;
}

// A card's sequence picker is filled when it is opened: a thousand cards do not each
// hold every sequence of the folder.
function fillCardSequences(card) {
  const select = card.element.querySelector('.sequence');
  fillSequences(select, state.sequences);
  const current = point(card, T.sequenceName);
  if (current && state.sequences.includes(current.value)) select.value = current.value;
}

function applySequences(names) {
  state.sequences = names;
  fillSequences($('all-sequence'), names);
  for (const card of state.cards.values())
    if (card.built && card.element.querySelector('details.sequences').open) fillCardSequences(card);
}

// Not connected, the program keeps what is written in the project and sends no box
// anything: every card says so.
function applyConnection(connection) {
  state.connection = connection;
  $('project-title').textContent = connection === 1 ? 'Lights' : 'Lights (not connected)';
  for (const card of state.cards.values())
    if (card.built) card.element.querySelector('.unsent').hidden = connection === 1;
}

function shownCards() { return [...state.cards.values()].filter((c) => !c.element.hidden); }
function selectedCards() { return shownCards().filter((c) => c.selected); }

function applyFilter() {
  const text = $('filter').value.trim().toLowerCase();
  for (const card of state.cards.values()) card.element.hidden = !card.name.toLowerCase().includes(text);
  updateSelectAll();
}

function updateSelectAll() {
  const shown = shownCards();
  const all = $('select-all');
  all.checked = shown.length > 0 && shown.every((c) => c.selected);
}

$('filter').addEventListener('input', applyFilter);
$('select-all').addEventListener('change', (e) => {
  for (const card of shownCards()) {
    card.selected = e.target.checked;
    if (card.built) card.element.querySelector('.select').checked = card.selected;
  }
});
$('all-off').addEventListener('click', () => {
  const writes = selectedCards().flatMap((card) => {
    const playing = point(card, T.startSequence) && Number(point(card, T.startSequence).value) !== 0;
    return [...(playing ? pointWrite(card, T.startSequence, 0) : []), ...pointWrite(card, T.lightness, 0)];
  });
  $('tools-error').textContent = writes.length ? '' : 'Select the lights first.';
  write(writes, $('tools-error'));
});
$('all-start').addEventListener('click', () => {
  const name = $('all-sequence').value;
  const writes = selectedCards().flatMap((card) =>
    [...pointWrite(card, T.sequenceName, name), ...pointWrite(card, T.startSequence, 1)]);
  $('tools-error').textContent = name && writes.length ? '' : 'Select the lights and a sequence first.';
  if (name) write(writes, $('tools-error'));
});

// --- Groups: a card per group above the installations, which opens to its members. Its
// state follows the program's group rule; acting on it needs the edit right.

const groupCards = new Map();

function listenGroups(events) {
  // After the installations' cards, whose names the group cards show.
  events.addEventListener('snapshot', loadGroups);
  events.addEventListener('groups', (e) => renderGroups(JSON.parse(e.data).groups));
  events.addEventListener('group', (e) => applyGroupState(JSON.parse(e.data)));
}

async function loadGroups() {
  const {status, data} = await api('/api/groups');
  if (status === 200) renderGroups(data.groups);
}

function renderGroups(groups) {
  groupCards.clear();
  const list = $('group-cards');
  list.replaceChildren();
  groups.forEach((group, index) => {
    const card = makeGroupCard(group, index);
    card.fillChoices(groups);
    const mayEdit = state.session && state.session.mayEdit;
    for (const control of card.element.querySelectorAll('[data-edit]')) control.disabled = !mayEdit;
    groupCards.set(group.gid, card);
    list.appendChild(card.element);
  });
}

async function groupEdit(card, edit) {
  const {status, data} = await api('/api/groups/edit', edit);
  const error = card ? card.element.querySelector('.error') : $('group-error');
  error.textContent = status === 200 ? '' : (data.error || `The change was refused (${status}).`);
  return status === 200;
}

$('group-add').addEventListener('submit', async (event) => {
  event.preventDefault();
  const name = $('group-name').value.trim();
  if (!name) return;
  if (await groupEdit(null, {action: 'add', name})) $('group-name').value = '';
});

async function groupCommand(card, command) {
  const {status, data} = await api('/api/group', {group: card.gid, ...command});
  card.element.querySelector('.error').textContent =
      status === 202 ? '' : (data.error || `The change was refused (${status}).`);
}

function makeGroupCard(group, index) {
  const element = $('group-template').content.firstElementChild.cloneNode(true);
  const q = (selector) => element.querySelector(selector);
  const card = {gid: group.gid, element};
  element.dataset.gid = group.gid;
  element.setAttribute('aria-label', `Group ${group.name}`);
  q('.name').textContent = group.name;
  labelled(q('.group-lightness'), q('.group-lightness-label'), `group-lightness-${index}`);
  q('.group-lightness').addEventListener('input', (e) => {
    q('.group-lightness-value').textContent = e.target.value;
  });
  q('.group-lightness').addEventListener('change', (e) => groupCommand(card, {lightness: Number(e.target.value)}));
  q('.group-on').addEventListener('click', () => groupCommand(card, {lightness: 100}));
  q('.group-off').addEventListener('click', () => groupCommand(card, {lightness: 0}));
  q('.group-on').setAttribute('aria-label', `${group.name} on`);
  q('.group-off').setAttribute('aria-label', `${group.name} off`);
  for (const scene of group.scenes) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'scene';
    button.dataset.edit = '';
    button.textContent = scene;
    button.addEventListener('click', () => groupCommand(card, {scene}));
    q('.scenes').appendChild(button);
  }
  for (const gid of group.installations) {
    const item = document.createElement('li');
    const member = state.cards.get(gid);
    item.textContent = member ? member.name : gid;
    q('.member-list').appendChild(item);
  }
  q('.group-rename').setAttribute('aria-label', `Rename ${group.name}`);
  q('.group-delete').setAttribute('aria-label', `Delete ${group.name}`);
  q('.group-rename').addEventListener('click', () => {
    const name = prompt(`New name of the group ${group.name}`, group.name);
    if (name && name !== group.name) groupEdit(card, {action: 'rename', group: group.gid, name});
  });
  q('.group-delete').addEventListener('click', () => {
    if (confirm(`Delete the group ${group.name}?`)) groupEdit(card, {action: 'remove', group: group.gid});
  });
  q('.member-edit').hidden = !(state.session && state.session.mayEdit);
  q('.group-save').addEventListener('click', () => {
    const chosen = (kind) => [...q('.member-choices').querySelectorAll(`input[data-kind=${kind}]:checked`)].map(
        (box) => box.value);
    groupEdit(
        card, {action: 'members', group: group.gid, installations: chosen('installation'), groups: chosen('group')});
  });
  card.fillChoices = (groups) => {
    const choices = q('.member-choices');
    choices.replaceChildren();
    const choice = (kind, gid, name, checked) => {
      const label = document.createElement('label');
      label.className = 'check';
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.value = gid;
      box.dataset.kind = kind;
      box.dataset.edit = '';
      box.checked = checked;
      label.append(box, ` ${name}`);
      choices.appendChild(label);
    };
    for (const member of state.cards.values())
      choice('installation', member.gid, member.name, group.own.installations.includes(member.gid));
    for (const other of groups)
      if (other.gid !== group.gid)
        choice('group', other.gid, `Group ${other.name}`, group.own.groups.includes(other.gid));
  };
  const mayEdit = state.session && state.session.mayEdit;
  for (const control of element.querySelectorAll('[data-edit]')) control.disabled = !mayEdit;
  showGroupState(card, group.state);
  return card;
}

// "On, 40 %", "On, mixed", "Off", "Unavailable".
function showGroupState(card, groupState) {
  const q = (selector) => card.element.querySelector(selector);
  let text = 'Unavailable';
  if (groupState.available) {
    text = !groupState.on             ? 'Off' :
        groupState.lightness === null ? 'On, mixed' :
                                        `On, ${Math.round(groupState.lightness)} %`;
  }
  q('.group-state').textContent = text;
  card.element.classList.toggle('mixed', groupState.lightness === null);
  if (groupState.lightness !== null) {
    q('.group-lightness').value = groupState.lightness;
    q('.group-lightness-value').textContent = Math.round(groupState.lightness);
  } else {
    q('.group-lightness-value').textContent = '–';
  }
  const swatch = q('.swatch');
  swatch.style.background = groupState.colour || 'repeating-linear-gradient(45deg, #8886 0 4px, transparent 4px 8px)';
  swatch.setAttribute('aria-label', groupState.colour ? `Colour ${groupState.colour}` : 'Colours differ');
}

function applyGroupState(event) {
  const card = groupCards.get(event.gid);
  if (card) showGroupState(card, event);
}

// Installed on a phone's home screen, the page's own files come from the phone when the
// network is slow; the service worker never keeps the lights or the log-in.
if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('/sw.js').catch(
      (e) => console.warn(`The page cannot be kept for off-line start: ${e}`));
}
start();
