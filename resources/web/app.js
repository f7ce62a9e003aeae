'use strict';
// The control page: logs in, shows one card per installation, writes what the user
// changes and follows every change the program reports over Server-Sent Events.

const T = { red: 1, green: 2, blue: 3, white: 4, ct: 5, acv: 6, lightness: 7, x: 8, y: 9,
  startSequence: 10, sequenceName: 11 };
// How long after the user's last move a slider ignores the program's reports.
const MOVING_MS = 1500;
const CHANNELS = [[T.red, 'Red'], [T.green, 'Green'], [T.blue, 'Blue'], [T.white, 'White']];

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
  watchdog: null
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
  const { status, data } = await api('/api/session');
  if (status === 200) enter(data); else showLogin('');
}

$('login-form').addEventListener('submit', async (event) => {
  event.preventDefault();
  $('login-error').textContent = '';
  const { status, data, retryAfter } = await api('/api/login',
    { user: $('user').value, password: $('password').value });
  $('password').value = '';
  if (status === 200) return enter(data);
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
// control back to what the service last confirmed.
async function write(writes, errorElement, undo) {
  if (!writes.length) return;
  let answer = null;
  try {
    answer = await api('/api/write', {writes});
  } catch (e) {
    answer = null;  // the request never got an answer: a dropped connection
  }
  if (answer && answer.status === 202) {
    const notSent = answer.data.notSent;
    errorElement.textContent = notSent ? `${notSent[0].toUpperCase()}${notSent.slice(1)}.` : '';
    return;
  }
  errorElement.textContent = !answer ? 'Not changed: the service could not be reached.' :
                                       `Not changed: ${answer.data.error || `the service answered ${answer.status}`}.`;
  if (undo) undo();
}

function point(card, type) { return card.points.get(type); }

function pointWrite(card, type, value) {
  const p = point(card, type);
  return p && p.writable ? [{ dataPoint: p.gid, value }] : [];
}

function render(project) {
  state.byPoint.clear();
  state.cards.clear();
  const list = $('cards');
  list.replaceChildren();
  project.installations.forEach((inst, index) => {
    const card = makeCard(inst, index);
    state.cards.set(inst.gid, card);
    list.appendChild(card.element);
  });
  applySequences(project.sequences);
  applyConnection(project.connection);
  applyFilter();
}

function labelled(element, label, id) {
  element.id = id;
  label.htmlFor = id;
}

function makeCard(inst, index) {
  const element = $('card-template').content.firstElementChild.cloneNode(true);
  const q = (selector) => element.querySelector(selector);
  const card = { gid: inst.gid, name: inst.name, element, points: new Map(), controls: new Map(), movedAt: new Map() };
  element.dataset.gid = inst.gid;
  element.setAttribute('aria-label', inst.name);
  q('.name').textContent = inst.name;
  q('.select').setAttribute('aria-label', `Select ${inst.name}`);
  for (const p of inst.dataPoints) {
    card.points.set(p.type, p);
    state.byPoint.set(p.gid, { card, type: p.type });
  }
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
      output.textContent = input.value;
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
  q('.start').addEventListener('click', () => {
    const name = q('.sequence').value;
    if (name)
      write([...pointWrite(card, T.sequenceName, name), ...pointWrite(card, T.startSequence, 1)], q('.write-error'));
  });
  q('.stop').addEventListener('click', () => write(pointWrite(card, T.startSequence, 0), q('.write-error')));
  q('.select').addEventListener('change', updateSelectAll);

  const mayEdit = state.session && state.session.mayEdit;
  for (const control of element.querySelectorAll('[data-edit]')) control.disabled = !mayEdit;
  for (const p of inst.dataPoints) showValue(card, p.type, p.value);
  showSwatch(card, inst.swatch);
  showAvailability(card, inst.availability, inst.lastError, inst.lastErrorPast);
  return card;
}

function showValue(card, type, value) {
  const p = point(card, type);
  if (p) p.value = value;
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
    control.output.textContent = Math.round(value);
  }
  if (type >= T.red && type <= T.white) showPicker(card);
  if (type === T.sequenceName && value) card.element.querySelector('.sequence').value = value;
  if (type === T.startSequence) card.element.classList.toggle('playing', Number(value) !== 0);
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

function showSwatch(card, swatch) {
  const s = card.element.querySelector('.swatch');
  s.style.background = swatch;
  s.setAttribute('aria-label', `Colour ${swatch}`);
}

function showAvailability(card, availability, lastError, past) {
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

function applySequences(names) {
  const fill = (select) => {
    const chosen = select.value;
    select.replaceChildren(...names.map((n) => new Option(n, n)));
    if (names.includes(chosen)) select.value = chosen;
  };
  fill($('all-sequence'));
  for (const card of state.cards.values()) {
    const select = card.element.querySelector('.sequence');
    fill(select);
    const current = point(card, T.sequenceName);
    if (current && names.includes(current.value)) select.value = current.value;
  }
}

// Not connected, the program keeps what is written in the project and sends no box
// anything: every card says so.
function applyConnection(connection) {
  state.connection = connection;
  $('project-title').textContent = connection === 1 ? 'Lights' : 'Lights (not connected)';
  for (const card of state.cards.values()) card.element.querySelector('.unsent').hidden = connection === 1;
}

function shownCards() { return [...state.cards.values()].filter((c) => !c.element.hidden); }
function selectedCards() { return shownCards().filter((c) => c.element.querySelector('.select').checked); }

function applyFilter() {
  const text = $('filter').value.trim().toLowerCase();
  for (const card of state.cards.values()) card.element.hidden = !card.name.toLowerCase().includes(text);
  updateSelectAll();
}

function updateSelectAll() {
  const shown = shownCards();
  const all = $('select-all');
  all.checked = shown.length > 0 && shown.every((c) => c.element.querySelector('.select').checked);
}

$('filter').addEventListener('input', applyFilter);
$('select-all').addEventListener('change', (e) => {
  for (const card of shownCards()) card.element.querySelector('.select').checked = e.target.checked;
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

start();
