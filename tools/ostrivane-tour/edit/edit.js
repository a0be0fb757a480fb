// The editor's page: reads the description from the server, sends each edit as a PATCH the
// moment it is made (with the undo the server gives for it), and follows the file and the builds
// through /events. The file on disk is the truth: the page only ever shows what the server read.
import { drawPlan, listenForDrops, planNumber } from "./plan.js";
import { panoramaView, horizonView, wholeDegrees, addressHeading } from "./panorama.js";

const $ = (selector) => document.querySelector(selector);
const state = {
  version: null,
  description: null,
  findings: [],       // what build would say of the description
  built: null,        // the last `built` event: version, findings
  build: { state: "idle" },
  room: 0,
  point: 0,
  choices: 0,         // the author's choices of room or point, each counted
  asked: 0,           // requests for the description (GET or PATCH), numbered as sent
  answered: 0,        // the number of the latest whose description was taken
  undo: [],           // {edits, label, room, point}: the server's undo of each step
  redo: [],
  saved: null,        // the version the last PATCH wrote
  pending: new Map(), // a key's latest edit not sent yet (quick presses), by what it changes
  buildEvents: 0,     // build events heard, so that an older reply does not undo a newer one
  linking: false,
  linkFrom: null,
  photos: null,       // the photos beside the description (GET /api/photos), or null for none
  buildCount: 0,
  pictures: new Map(),  // room folder -> the built panorama's name of each point
  preview: false,
};
// What a benchmark or a test reads: when the last PATCH was sent and answered and the last
// build was heard of (ms since the epoch).
window.ostrivaneEdit = { lastSentAt: 0, lastReplyAt: 0, builtAt: 0 };

// The one status line: saved, building, built (with the build's time) or failed.
const say = (words, kind = "") => {
  const status = $("[data-status]");
  status.textContent = words;
  status.className = kind;
};
function notice(words) {
  const n = $("[data-notice]");
  n.textContent = words;
  n.hidden = !words;
}

// ---- The server ----

async function load() {
  const heard = state.buildEvents;
  const asked = ++state.asked;
  const reply = await fetch("/api/description", { cache: "no-store" });
  const body = await reply.json().catch(() => ({}));
  if (!reply.ok) {
    notice(`The description cannot be read: ${body.error || reply.status}`);
    return;
  }
  // A reading overtaken by the reply to a later request may hold the description before
  // that request's edit: taken, it would send the next edit against an old version.
  if (asked < state.answered) return;
  take(body, asked);
  // The build's state in the reply is older than any build event heard while it was on its way.
  if (body.build && heard === state.buildEvents) showBuild(body.build);
  else showStatus();  // the build heard of may be of the version just read
  render();
}

function take(body, asked) {
  state.answered = asked;
  state.version = body.version;
  state.description = body.description;
  state.findings = body.findings || [];
  for (const edit of state.pending.values()) applyHere(edit);
  const rooms = state.description.rooms;
  state.room = Math.max(0, Math.min(state.room, rooms.length - 1));
  const points = rooms[state.room] ? rooms[state.room].points.length : 0;
  state.point = Math.max(0, Math.min(state.point, points - 1));
  // The build of this version may have been heard of before this reply came: the preview
  // was then placed from the older description, and now faces what this one says.
  if (state.built && state.built.version === state.version) reloadPreview();
}

// An edit made on the page's copy of the description at once, before the server has it, so
// that the next quick press builds on it.
function applyHere(e) {
  const room = state.description.rooms[e.room];
  const point = room && room.points[e.point];
  if (!point) return;
  if (e.op === "move") point.at = e.at;
  else if (e.op === "heading" || e.op === "horizon" || e.op === "turn") point[e.op] = e[e.op];
}

// What a step is called on the Undo and Redo buttons.
function labelOf(edits) {
  const e = edits[0] || {};
  const point = `point ${e.point}`;
  const names = {
    move: `move ${point}`, heading: `heading of ${point}`, horizon: `horizon of ${point}`,
    turn: `turn of ${point}`, north: "north", title: "title", subtitle: "subtitle",
    link: `link ${e.a}–${e.b}`, unlink: `unlink ${e.a}–${e.b}`, "add-point": "add a point",
    "remove-point": `remove ${point}`, "add-room": `add room ${e.name || ""}`.trim(),
    "remove-room": "remove a room", "rename-room": "rename a room", "move-room": "move a room",
    view: `${e.view} view`, "floor-plan": "floor plan",
  };
  return names[e.op] || e.op;
}

// Edits go out one PATCH at a time, each against the version the last one left.
let queue = Promise.resolve();
function send(edits, options = {}) {
  const step = { into: "undo", keepRedo: false, select: null, label: labelOf(edits),
                 room: state.room, point: state.point, choices: state.choices, ...options };
  queue = queue.then(() => patch(edits, step)).catch((e) => notice(String(e)));
  return queue;
}

// A quick press: made here at once, and sent once the presses stop (one PATCH for a burst),
// each from the latest value rather than the one last drawn.
const kBurstMs = 250;
const timers = new Map();
function soon(key, edit) {
  state.pending.set(key, edit);
  applyHere(edit);
  render();
  clearTimeout(timers.get(key));
  timers.set(key, setTimeout(() => flush(key), kBurstMs));
}
function flush(key) {
  clearTimeout(timers.get(key));
  timers.delete(key);
  const edit = state.pending.get(key);
  if (!edit) return;
  state.pending.delete(key);
  send([edit], { room: edit.room, point: edit.point });
}
const flushAll = () => [...state.pending.keys()].forEach(flush);

async function patch(edits, step) {
  window.ostrivaneEdit.lastSentAt = performance.timeOrigin + performance.now();
  const asked = ++state.asked;
  const reply = await fetch("/api/description", {
    method: "PATCH",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ version: state.version, edits }),
  });
  const body = await reply.json().catch(() => ({}));
  window.ostrivaneEdit.lastReplyAt = performance.timeOrigin + performance.now();
  if (reply.status === 409) {
    notice("The description changed on disk; showing it");
    await load();
    return false;
  }
  if (!reply.ok) {
    notice(`Not saved: ${body.error || reply.status}`);
    await load();
    return false;
  }
  notice("");
  // What the edit selects (a point added, a room moved) is selected only where the author
  // has not chosen another room or point while the reply was on its way.
  const stayed = state.choices === step.choices;
  if (asked > state.answered) take(body, asked);
  if (step.select && stayed) step.select();
  if (body.undo && body.undo.length)
    state[step.into].push({ edits: body.undo, label: step.label, room: step.room, point: step.point });
  if (!step.keepRedo) state.redo = [];
  state.saved = state.version;
  showStatus();
  render();
  return true;
}

// Taken from its stack only when its turn in the queue comes, so that an undo pressed just
// after an edit undoes that edit. The room and point of the step are shown again.
function undoOrRedo(from, into) {
  flushAll();
  queue = queue.then(() => {
    const step = state[from].pop();
    if (!step) return;
    if (step.room < state.description.rooms.length) state.room = step.room;
    state.point = step.point;
    return patch(step.edits, { into, keepRedo: true, label: step.label, room: step.room,
                               point: step.point, select: null }).then((ok) => {
      if (!ok) state[from].length = 0;  // its text changed since: the steps before it too
      render();
      loadPictures().then(() => { renderPoint(); reloadPreview(); });
    });
  }).catch((e) => notice(String(e)));
}

function listen() {
  const events = new EventSource("/events");
  events.onmessage = (message) => {
    const e = JSON.parse(message.data);
    if (["state", "building", "built", "failed"].includes(e.event)) state.buildEvents += 1;
    if (e.event === "state") showBuild(e.build);
    else if ((e.event === "changed" || e.event === "saved") && e.version !== state.version) load();
    else if (e.event === "building") showBuild({ state: "building" });
    else if (e.event === "built") built(e);
    else if (e.event === "failed") showBuild({ state: "failed", ...e });
    else if (e.event === "photos") loadPhotos();
  };
}

async function built(e) {
  window.ostrivaneEdit.builtAt = performance.timeOrigin + performance.now();
  state.built = e;
  state.pictures.clear();
  state.buildCount += 1;
  showBuild({ state: "built", ...e });
  await loadPictures();
  render();
  reloadPreview();
}

// ---- The built tour: its panoramas' names and the preview ----

// The panorama each point of the selected room was built as, from the room's info.rm (its
// pictures, then x, y and picture for each point).
async function loadPictures() {
  const room = state.description && state.description.rooms[state.room];
  if (!room || state.pictures.has(room.folder)) return;
  const reply = await fetch(`/tour/data/${encodeURIComponent(room.folder)}/info.rm`, { cache: "no-store" });
  if (!reply.ok) return;
  const lines = (await reply.text()).split(/\r?\n/);
  const end = lines.indexOf("-");
  const pictures = lines.slice(0, end), names = [];
  for (let at = end + 1; at + 2 < lines.length && lines[at] !== "-"; at += 3)
    names.push(pictures[parseInt(lines[at + 2], 10)]);
  state.pictures.set(room.folder, names);
}

function previewAddress() {
  const room = state.description.rooms[state.room];
  const point = room && room.points[state.point];
  if (!point) return `/tour/?build=${state.buildCount}`;
  return `/tour/?build=${state.buildCount}#room=${encodeURIComponent(room.folder)}` +
    `&point=${state.point}&heading=${addressHeading(point.heading)}`;
}

function reloadPreview() {
  if (!state.preview || !state.built) return;
  const frame = $("[data-preview]");
  const address = previewAddress();
  if (frame.getAttribute("src") !== address) frame.src = address;
}

// The web edition takes the focus for its canvas as it starts; in the preview that would pull
// a keyboard user out of the plan after every build. Focus that goes into the frame without a
// press, a key inside it or Tab from the page goes back to where it was (the same point,
// redrawn or not); focus brought in on purpose stays until it leaves for the page again.
function keepFocusOutOfPreview() {
  const frame = $("[data-preview]");
  let last = null, pointFocused, meant = false, tabbedAt = 0;
  document.addEventListener("keydown", (event) => {
    if (event.key === "Tab") tabbedAt = Date.now();
  }, true);
  document.addEventListener("focusin", (event) => {
    if (event.target === frame) {
      if (Date.now() - tabbedAt < 1000) meant = true;
      return;
    }
    meant = false;
    last = event.target;
    pointFocused = event.target.dataset ? event.target.dataset.point : undefined;
  });
  const giveBack = () => {
    if (document.activeElement === frame && Date.now() - tabbedAt < 1000) meant = true;
    if (document.activeElement !== frame || meant) return;
    const again = pointFocused !== undefined ? $(`[data-plan] [data-point="${pointFocused}"]`)
      : last && last.isConnected ? last : null;
    if (again) again.focus({ preventScroll: true });
    else frame.blur();
  };
  document.addEventListener("focusout", () => setTimeout(giveBack, 0));
  frame.addEventListener("load", () => {
    const w = frame.contentWindow;
    for (const kind of ["pointerdown", "keydown"])
      w.addEventListener(kind, () => { meant = true; }, true);
    w.addEventListener("focus", () => setTimeout(giveBack, 0), true);
    for (const ms of [0, 200, 1000, 3000]) setTimeout(giveBack, ms);
  });
}

async function findPreview() {
  const reply = await fetch("/tour/index.html", { method: "HEAD" }).catch(() => null);
  state.preview = Boolean(reply && reply.ok);
  $("[data-preview-missing]").hidden = state.preview;
  $("[data-preview]").hidden = !state.preview;
}

// ---- Photos beside the description (GET /api/photos) ----

const photoPath = (item) => (typeof item === "string" ? item : item.path || item.photo || "");
const folderOf = (path) => path.slice(0, Math.max(0, path.lastIndexOf("/")));
const photoAddress = (path, thumb = false) =>
  "/photos/" + path.split("/").map(encodeURIComponent).join("/") + (thumb ? "?thumb=1" : "");

async function loadPhotos() {
  const reply = await fetch("/api/photos", { cache: "no-store" }).catch(() => null);
  if (!reply || !reply.ok) return;
  const body = await reply.json().catch(() => null);
  // {"folders": [{"folder", "photos": [{"path", "width", "height"} or {"path", "error"}]}]}:
  // a photo the server could not read is left out of the strip.
  const folders = body && Array.isArray(body.folders) ? body.folders : null;
  if (!folders) return;
  state.photos = folders
    .flatMap((folder) => (Array.isArray(folder.photos) ? folder.photos : []))
    .filter((item) => item && !item.error)
    .map(photoPath)
    .filter(Boolean);
  render();
}

// ---- Drawing the page from state ----

function render() {
  const d = state.description;
  if (!d) return;
  for (const field of ["title", "subtitle"]) {
    const input = $(`#${field}`);
    if (document.activeElement !== input) input.value = d[field];
  }
  renderRooms();
  renderPlan();
  renderPoint();
  renderFindings();
  renderStrip();
  for (const [which, stack] of [["undo", state.undo], ["redo", state.redo]]) {
    const button = $(`[data-${which}]`);
    const top = stack[stack.length - 1];
    const name = which === "undo" ? "Undo" : "Redo";
    button.disabled = !top;
    button.textContent = top ? `${name}: ${top.label}` : name;
  }
  $("[data-link-mode]").setAttribute("aria-pressed", String(state.linking));
}

function renderRooms() {
  const list = $("[data-rooms]");
  list.replaceChildren();
  state.description.rooms.forEach((room, r) => {
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = room.name;
    button.dataset.roomIndex = r;
    button.setAttribute("aria-current", String(r === state.room));
    button.addEventListener("click", () => selectRoom(r));
    item.appendChild(button);
    list.appendChild(item);
  });
  const room = state.description.rooms[state.room];
  const name = $("[data-room-name]");
  if (document.activeElement !== name) name.value = room ? room.name : "";
  const plan = $("[data-floor-plan]");
  if (document.activeElement !== plan) plan.value = room && room.floorPlan ? room.floorPlan.picture : "";
  plan.disabled = !room;
  const view = $("[data-room-view]");
  view.disabled = !room;
  view.checked = Boolean(room && room.view === "sphere");
  view.setAttribute("aria-checked", String(view.checked));
  // Only the folders no room takes its photos from yet: one folder, one room.
  const used = new Set(state.description.rooms.flatMap((room) => room.points.map((p) => folderOf(p.photo))));
  const all = [...new Set((state.photos || []).map(folderOf))].sort();
  const folders = all.filter((f) => !used.has(f));
  $("[data-add-room]").hidden = !state.photos || !all.length;
  $("[data-add-room-button]").disabled = !folders.length;
  $("[data-folders-used]").textContent = !folders.length && all.length
    ? "Every folder of photos here is a room already." : "";
  const select = $("[data-folder]");
  if (select.options.length !== folders.length || [...select.options].some((o, i) => o.value !== folders[i]))
    select.replaceChildren(...folders.map((f) => new Option(f || "(the top folder)", f)));
}

// The author's own choice of a room and point. An edit's reply on its way selects nothing
// after one (see patch).
function choose(room, point) {
  state.choices += 1;
  state.room = room;
  state.point = point;
}

function selectRoom(r) {
  choose(r, 0);
  state.linkFrom = null;
  render();
  loadPictures().then(() => { renderPoint(); reloadPreview(); });
}

// The words of the findings that say a point can never be shown, by point of room r.
function unreachable(r) {
  const found = new Map();
  for (const f of allFindings()) {
    const at = findingPoint(f);
    if (at && at.room === r && f.code === "unreachable") found.set(at.point, f.message);
  }
  return found;
}

function focusPoint(p) {
  const e = $(`[data-plan] [data-point="${p}"]`);
  if (e) e.focus({ preventScroll: true });
}

function renderPlan() {
  const svg = $("[data-plan]");
  const had = document.activeElement && document.activeElement.closest && document.activeElement.closest("[data-point]");
  const room = state.description.rooms[state.room];
  drawPlan(svg, { room, r: state.room, selected: state.point, unreachable: unreachable(state.room),
                  linkFrom: state.linkFrom, linking: state.linking,
                  floorPlan: room && floorPlanView(room) }, planHandlers);
  if (had) {
    const again = svg.querySelector(`[data-point="${state.point}"]`);
    if (again) again.focus({ preventScroll: true });
  }
}

// The room's floor plan as the plan draws it, its picture's proportion once it has loaded.
const aspects = new Map();
function floorPlanView(room) {
  const plan = room.floorPlan;
  if (!plan) return null;
  const src = photoAddress(plan.picture);
  if (!aspects.has(src)) {
    aspects.set(src, null);
    const image = new Image();
    image.onload = () => {
      aspects.set(src, image.naturalHeight / image.naturalWidth);
      renderPlan();
    };
    image.src = src;
  }
  return { src, at: plan.at, width: plan.width, aspect: aspects.get(src) };
}

const planHandlers = {
  placePlan(at, width) {
    send([{ op: "floor-plan", room: state.room, at, width }]);
  },
  select(p) {
    if (p === state.point) return;
    flushAll();
    choose(state.room, p);
    render();
    reloadPreview();
  },
  click(p, shift) {
    if (!state.linking && !shift) {
      planHandlers.select(p);
      focusPoint(p);
      return;
    }
    if (state.linkFrom === null || state.linkFrom === p) {
      state.linkFrom = state.linkFrom === p ? null : p;
      state.point = p;
      render();
      return;
    }
    const a = state.linkFrom, b = p;
    const linked = state.description.rooms[state.room].links.some(
      ([x, y]) => (x === a && y === b) || (x === b && y === a));
    state.linkFrom = null;
    send([{ op: linked ? "unlink" : "link", room: state.room, a, b }]);
  },
  move(p, at) {
    flushAll();
    if (p !== state.point) choose(state.room, p);
    send([{ op: "move", room: state.room, point: p, at }]);
  },
  // An arrow key: from the latest place, the page's own included, sent once the presses stop.
  nudge(p, dx, dy) {
    const point = state.description.rooms[state.room].points[p];
    if (p !== state.point) choose(state.room, p);
    const at = [point.at[0] + dx, point.at[1] + dy].map((v) => Math.round(v * 1000) / 1000);
    soon(`move ${state.room} ${p}`, { op: "move", room: state.room, point: p, at });
  },
  remove(p) {
    flushAll();
    send([{ op: "remove-point", room: state.room, point: p }]);
  },
  // Tab from the selected point goes on to its panel.
  next(p) {
    if (p !== state.point) return false;
    $("[data-panorama]").focus();
    return true;
  },
};

function renderPoint() {
  const room = state.description.rooms[state.room];
  const point = room && room.points[state.point];
  $("[data-point-label]").textContent = point
    ? `Point ${state.point} of ${room.name}: ${point.photo}, at ${planNumber(point.at[0])}, ${planNumber(point.at[1])}`
    : "No point selected";
  for (const control of ["[data-heading]", "[data-turn]", "[data-set-north]", "[data-remove-point]", "[data-panorama]"])
    $(control).disabled = !point;
  if (!point) return;
  const heading = $("[data-heading]"), turn = $("[data-turn]");
  if (document.activeElement !== heading) heading.value = wholeDegrees(point.heading);
  if (document.activeElement !== turn) turn.value = point.turn;
  $("[data-set-north]").hidden = point.compass === undefined;
  const names = state.pictures.get(room.folder);
  const fresh = state.built && state.built.version === state.version && names && names[state.point];
  panorama.show(fresh
    ? { src: `/tour/data/${encodeURIComponent(room.folder)}/${encodeURIComponent(names[state.point])}?b=${state.buildCount}`,
        kind: "built", heading: point.heading, turn: point.turn, horizon: point.horizon }
    : { src: photoAddress(point.photo), kind: "photo", heading: point.heading, turn: point.turn,
        horizon: point.horizon });
  horizon.show(photoAddress(point.photo), point.horizon);
}

function renderStrip() {
  const strip = $("[data-strip]");
  const room = state.description.rooms[state.room];
  const folder = room && room.points.length ? folderOf(room.points[0].photo) : null;
  strip.hidden = !state.photos || folder === null;
  if (strip.hidden) return;
  const used = new Set(room.points.map((p) => p.photo));
  strip.replaceChildren(...state.photos.filter((p) => folderOf(p) === folder).map((photo) => {
    const button = document.createElement("button");
    button.type = "button";
    button.draggable = true;
    button.dataset.photo = photo;
    const placed = used.has(photo);
    button.className = placed ? "used" : "";
    const name = photo.slice(photo.lastIndexOf("/") + 1);
    button.setAttribute("aria-label", `${name}, ${placed ? "placed" : "not placed"}: add a point with it`);
    const img = document.createElement("img");
    img.alt = "";
    img.src = photoAddress(photo, true);
    const words = document.createElement("span");
    words.className = "photo-name";
    words.textContent = name;
    const mark = document.createElement("span");
    mark.className = "photo-state";
    mark.textContent = placed ? "placed" : "not placed";
    button.append(img, words, mark);
    button.addEventListener("dragstart", (e) => e.dataTransfer.setData(dropType, photo));
    // Pressed rather than dragged: the new point goes two units right of the room's last.
    button.addEventListener("click", () => {
      const last = room.points[room.points.length - 1];
      addPoint(photo, last ? [last.at[0] + 2, last.at[1]] : [0, 0]);
    });
    return button;
  }));
}

function addPoint(photo, at) {
  const room = state.description.rooms[state.room];
  const added = room.points.length;
  send([{ op: "add-point", room: state.room, photo, at }], { select: () => { state.point = added; } });
}

// ---- Findings ----

const allFindings = () => [...state.findings, ...(state.built && state.built.version === state.version ? state.built.findings || [] : [])];

// The room and point a finding is about: a built room's info.rm names its folder, the
// description's findings name the room; both say "point N".
function findingPoint(f) {
  const rooms = state.description.rooms;
  const point = /point (\d+)/.exec(f.message);
  if (!point) return null;
  let r = -1;
  const file = /(?:^|\/)data\/([^/]+)\/info\.rm$/.exec(f.path || "");
  if (file) r = rooms.findIndex((room) => room.folder === file[1]);
  const named = /room ['"]([^'"]*)['"]/.exec(f.message);
  if (r < 0 && named) r = rooms.findIndex((room) => room.name === named[1]);
  const numbered = /room (\d+)/.exec(f.message);
  if (r < 0 && numbered) r = Number(numbered[1]);
  return r >= 0 && r < rooms.length ? { room: r, point: Number(point[1]) } : null;
}

// A finding as one line: where, then what.
const findingWords = (f) => `${f.path}${f.line ? `:${f.line}` : ""}: ${f.message}`;

function findingItem(f) {
  const item = document.createElement("li");
  item.className = f.severity;
  const at = findingPoint(f);
  if (!at) {
    item.textContent = findingWords(f);
    return item;
  }
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = findingWords(f);
  button.dataset.findingRoom = at.room;
  button.dataset.findingPoint = at.point;
  button.addEventListener("click", () => {
    choose(at.room, at.point);
    render();
    loadPictures().then(() => { renderPoint(); reloadPreview(); });
    const p = $(`[data-plan] [data-point="${at.point}"]`);
    if (p) p.focus();
  });
  item.appendChild(button);
  return item;
}

// What a group of findings of a kind is called, where its kind's own words would be long.
const kGroupNames = {
  "enlarged-photo": "photos shown enlarged",
  "unreachable": "points no visitor can reach",
  "bad-photo": "photos build cannot use",
  "description": "mistakes in the description",
  "missing-file": "missing files",
  "transparent-photo": "photos with transparent pixels",
  "turn-against-metadata": "turns unlike their photos' metadata",
  "same-place": "points in the same place",
  "covered-point": "points covered by others",
  "exif-orientation": "photos turned by their EXIF orientation",
};

// The findings grouped by kind, errors first, each group a count that opens to its findings.
function renderFindings() {
  const list = $("[data-findings]");
  const findings = allFindings();
  const groups = new Map();
  for (const f of findings) {
    const key = `${f.severity} ${f.code || f.message}`;
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push(f);
  }
  const rank = { error: 0, warning: 1 };
  const ordered = [...groups.values()].sort((a, b) =>
    (rank[a[0].severity] ?? 2) - (rank[b[0].severity] ?? 2) || b.length - a.length);
  list.replaceChildren(...ordered.map((group) => {
    const f = group[0];
    const item = document.createElement("li");
    item.className = `group ${f.severity}`;
    item.dataset.findingGroup = f.code || "";
    const details = document.createElement("details");
    details.open = group.length === 1 || f.severity === "error";
    const summary = document.createElement("summary");
    const kind = kGroupNames[f.code] || `${f.severity}s: ${f.about || f.code}`;
    summary.textContent = group.length === 1 ? `${f.severity}: ${f.message}`
      : `${group.length} ${kind}: which?`;
    if (f.about) summary.title = f.about;
    summary.dataset.count = group.length;
    const inner = document.createElement("ul");
    inner.append(...group.map(findingItem));
    details.append(summary, inner);
    item.appendChild(details);
    return item;
  }));
  const errors = findings.filter((f) => f.severity === "error").length;
  const warnings = findings.filter((f) => f.severity === "warning").length;
  const e = $("[data-errors]"), w = $("[data-warnings]");
  e.textContent = `${errors} ${errors === 1 ? "error" : "errors"}`;
  w.textContent = `${warnings} ${warnings === 1 ? "warning" : "warnings"}`;
  e.classList.toggle("some", errors > 0);
  w.classList.toggle("some", warnings > 0);
}

function showBuild(build) {
  state.build = build;
  const lines = $("[data-build-lines]");
  lines.hidden = build.state !== "failed";
  lines.textContent = build.state === "failed" ? (build.lines || []).join("\n") : "";
  if (build.state === "built" && !state.built) state.built = build;
  showStatus();
}

// One status, from the latest of what was heard: a build under way; else the last build, when
// it was of the description as it is now; else the save that made it so.
function showStatus() {
  const build = state.build;
  const current = build.version === undefined || build.version === state.version;
  const took = typeof build.ms === "number" ? ` in ${(build.ms / 1000).toFixed(1)} s` : "";
  if (build.state === "building") say("Building…", "building");
  else if (build.state === "built" && current) say(`Built${took}`, "built");
  else if (build.state === "failed" && current) say("The build failed: see below", "failed");
  else if (state.saved === state.version) say("Saved", "saved");
  else if (build.state === "idle") say("Not built yet", "");
}

// ---- Controls ----

// A field's value as an edit, or words that say what is wrong with it: shown beside the
// field, which is outlined and given back the file's value.
function onChange(selector, edit, fileValue) {
  const input = $(selector);
  const error = document.createElement("span");
  error.className = "field-error";
  error.id = `${input.id}-error`;
  error.setAttribute("role", "alert");
  error.hidden = true;
  input.closest("label").after(error);
  input.addEventListener("change", () => {
    const made = edit(input.value.trim(), input);
    const wrong = typeof made === "string";
    input.setAttribute("aria-invalid", String(wrong));
    error.hidden = !wrong;
    error.textContent = wrong ? made : "";
    if (wrong) input.setAttribute("aria-describedby", error.id);
    else input.removeAttribute("aria-describedby");
    if (wrong) input.value = fileValue();
    else if (made) send(made);
  });
}

function wireControls() {
  const d = () => state.description;
  const selected = () => d().rooms[state.room] && d().rooms[state.room].points[state.point];
  onChange("#title", (title) => (title ? [{ op: "title", title }] : "A tour needs a title"),
           () => d().title);
  onChange("#subtitle", (subtitle) => [{ op: "subtitle", subtitle }], () => d().subtitle);
  onChange("[data-room-name]", (name) => (name ? [{ op: "rename-room", room: state.room, name }]
                                                : "A room needs a name"),
           () => (d().rooms[state.room] ? d().rooms[state.room].name : ""));
  const point = () => ({ room: state.room, point: state.point });
  onChange("[data-heading]", (v, input) => (v === "" || !Number.isFinite(Number(v)) || input.validity.badInput
    ? "Heading is a number of degrees, counterclockwise from the plan's +x"
    : [{ op: "heading", ...point(), heading: wholeDegrees(Number(v)) }]),
           () => (selected() ? wholeDegrees(selected().heading) : ""));
  onChange("[data-turn]", (v, input) => {
    const turn = Number(v);
    return v === "" || input.validity.badInput || !(turn > 0 && turn <= 360)
      ? "Turn is the photo's angle across: more than 0, at most 360 degrees"
      : [{ op: "turn", ...point(), turn }];
  }, () => (selected() ? selected().turn : ""));
  const moveRoom = (by) => {
    const to = state.room + by;
    if (to < 0 || to >= state.description.rooms.length) return;
    send([{ op: "move-room", room: state.room, to }], { select: () => { state.room = to; } });
  };
  $("[data-room-up]").addEventListener("click", () => moveRoom(-1));
  $("[data-room-down]").addEventListener("click", () => moveRoom(1));
  $("[data-room-remove]").addEventListener("click", () => {
    if (state.description.rooms.length) send([{ op: "remove-room", room: state.room }]);
  });
  $("[data-add-room-button]").addEventListener("click", addRoomFromFolder);
  // A floor plan's picture: where the room had one, in its place; else laid over the room's
  // points with a margin, to be placed by its corners.
  onChange("[data-floor-plan]", (picture) => {
    const room = state.description.rooms[state.room];
    if (!room) return null;
    if (!picture) return "A floor plan is a picture beside the description, such as plans/ground.png";
    const had = room.floorPlan;
    const xs = room.points.map((p) => p.at[0]), ys = room.points.map((p) => p.at[1]);
    const round = (v) => Math.round(v * 100) / 100;
    const at = had ? had.at : xs.length ? [Math.min(...xs) - 2, Math.min(...ys) - 2].map(round) : [0, 0];
    const width = had ? had.width : xs.length ? round(Math.max(...xs) - Math.min(...xs) + 4) : 20;
    return [{ op: "floor-plan", room: state.room, picture, at, width }];
  }, () => {
    const room = state.description.rooms[state.room];
    return room && room.floorPlan ? room.floorPlan.picture : "";
  });
  $("[data-room-view]").addEventListener("change", (event) => {
    if (!state.description.rooms[state.room]) return;
    send([{ op: "view", room: state.room, view: event.target.checked ? "sphere" : "band" }]);
  });
  $("[data-link-mode]").addEventListener("click", () => {
    state.linking = !state.linking;
    state.linkFrom = null;
    render();
  });
  $("[data-remove-point]").addEventListener("click", () => planHandlers.remove(state.point));
  $("[data-set-north]").addEventListener("click", setNorth);
  // Shift+Tab from the point's panel goes back to the point, as Tab from it came here.
  $("[data-panorama]").addEventListener("keydown", (event) => {
    if (event.key !== "Tab" || !event.shiftKey) return;
    const p = $(`[data-plan] [data-point="${state.point}"]`);
    if (!p) return;
    event.preventDefault();
    p.focus();
  });
  $("[data-undo]").addEventListener("click", () => undoOrRedo("undo", "redo"));
  $("[data-redo]").addEventListener("click", () => undoOrRedo("redo", "undo"));
  document.addEventListener("keydown", (event) => {
    if (!(event.ctrlKey || event.metaKey) || event.key.toLowerCase() !== "z") return;
    if (event.target.matches && event.target.matches("input")) return;  // the field's own undo
    event.preventDefault();
    if (event.shiftKey) undoOrRedo("redo", "undo");
    else undoOrRedo("undo", "redo");
  });
}

// A room from a folder of photos, as init makes one: named after the folder, a point per
// photo in name order, two units apart in a row.
function addRoomFromFolder() {
  const folder = $("[data-folder]").value;
  const photos = state.photos.filter((p) => folderOf(p) === folder).sort();
  if (!photos.length) return;
  const name = folder.split("/").pop() || "Photos";
  const room = state.description.rooms.length;
  const edits = [{ op: "add-room", name }];
  photos.forEach((photo, i) => edits.push({ op: "add-point", room, photo, at: [2 * i, 0] }));
  send(edits, { select: () => { state.room = room; state.point = 0; } });
}

// The heading just set and the photo's compass (the bearing of its centre column, clockwise
// from north) put north at heading + compass, counterclockwise from +x as heading is.
function setNorth() {
  const room = state.description.rooms[state.room];
  const point = room && room.points[state.point];
  if (!point || point.compass === undefined) return;
  send([{ op: "north", room: state.room, north: wholeDegrees(point.heading + point.compass) }]);
}

// A drag is sent at its end; a key press at once here and with the next ones after a pause.
const panorama = panoramaView($("[data-panorama]"), (heading, byKey) => {
  const edit = { op: "heading", room: state.room, point: state.point, heading };
  if (byKey) soon(`heading ${state.room} ${state.point}`, edit);
  else send([edit]);
});
const horizon = horizonView($("[data-photo]"), $("[data-horizon]"), (h, byKey) => {
  const edit = { op: "horizon", room: state.room, point: state.point, horizon: h };
  if (byKey) soon(`horizon ${state.room} ${state.point}`, edit);
  else send([edit]);
});
const dropType = listenForDrops($("[data-plan]"), addPoint);

wireControls();
keepFocusOutOfPreview();
listen();
findPreview();
load().then(loadPictures).then(() => { render(); reloadPreview(); });
loadPhotos();
