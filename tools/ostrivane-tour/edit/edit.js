// The editor's page: reads the description from the server, sends each edit as a PATCH the
// moment it is made (with its inverse kept for undo), and follows the file and the builds
// through /events. The file on disk is the truth: the page only ever shows what the server read.
import { drawPlan, listenForDrops, planNumber } from "./plan.js";
import { panoramaView, horizonView, wholeDegrees } from "./panorama.js";
import { inverseOf } from "./inverse.js";

const $ = (selector) => document.querySelector(selector);
const state = {
  version: null,
  description: null,
  findings: [],       // what build would say of the description
  built: null,        // the last `built` event: version, findings
  build: { state: "idle" },
  room: 0,
  point: 0,
  undo: [],
  redo: [],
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

const say = (words) => { $("[data-status]").textContent = words; };
function notice(words) {
  const n = $("[data-notice]");
  n.textContent = words;
  n.hidden = !words;
}

// ---- The server ----

async function load() {
  const reply = await fetch("/api/description", { cache: "no-store" });
  const body = await reply.json().catch(() => ({}));
  if (!reply.ok) {
    notice(`The description cannot be read: ${body.error || reply.status}`);
    return;
  }
  take(body);
  if (body.build) showBuild(body.build);
  render();
}

function take(body) {
  state.version = body.version;
  state.description = body.description;
  state.findings = body.findings || [];
  const rooms = state.description.rooms;
  state.room = Math.max(0, Math.min(state.room, rooms.length - 1));
  const points = rooms[state.room] ? rooms[state.room].points.length : 0;
  state.point = Math.max(0, Math.min(state.point, points - 1));
}

// Edits go out one PATCH at a time, each against the version the last one left.
let queue = Promise.resolve();
function send(edits, { into = "undo", keepRedo = false, select = null } = {}) {
  queue = queue.then(() => patch(edits, into, keepRedo, select)).catch((e) => notice(String(e)));
  return queue;
}

async function patch(edits, into, keepRedo, select) {
  const inverse = inverseOf(edits, state.description);
  window.ostrivaneEdit.lastSentAt = performance.timeOrigin + performance.now();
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
    return;
  }
  if (!reply.ok) {
    notice(`Not saved: ${body.error || reply.status}`);
    render();
    return;
  }
  notice("");
  take(body);
  if (select) select();
  state[into].push(inverse);
  if (!keepRedo) state.redo = [];
  say("Saved");
  render();
}

// Taken from its stack only when its turn in the queue comes, so that an undo pressed just
// after an edit undoes that edit.
function undoOrRedo(from, into) {
  queue = queue.then(() => {
    const edits = state[from].pop();
    if (edits) return patch(edits, into, true, null);
  }).catch((e) => notice(String(e)));
}

function listen() {
  const events = new EventSource("/events");
  events.onmessage = (message) => {
    const e = JSON.parse(message.data);
    if (e.event === "state") showBuild(e.build);
    else if ((e.event === "changed" || e.event === "saved") && e.version !== state.version) load();
    else if (e.event === "building") showBuild({ state: "building" });
    else if (e.event === "built") built(e);
    else if (e.event === "failed") showBuild({ state: "failed", ...e });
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
    `&point=${state.point}&heading=${wholeDegrees(point.heading)}`;
}

function reloadPreview() {
  if (!state.preview || !state.built) return;
  const frame = $("[data-preview]");
  const address = previewAddress();
  if (frame.getAttribute("src") !== address) frame.src = address;
}

// The web edition takes the focus for its canvas as it starts; in the preview that would pull
// a keyboard user out of the plan after every build. Focus that goes into the frame without a
// press or key inside it goes back to where it was (the same point, redrawn or not).
function keepFocusOutOfPreview() {
  const frame = $("[data-preview]");
  let last = null, pointFocused, enteredAt = 0;
  document.addEventListener("focusin", (event) => {
    if (event.target === frame) return;
    last = event.target;
    pointFocused = event.target.dataset ? event.target.dataset.point : undefined;
  });
  const giveBack = () => {
    if (document.activeElement !== frame || Date.now() - enteredAt < 1000) return;
    const again = pointFocused !== undefined ? $(`[data-plan] [data-point="${pointFocused}"]`)
      : last && last.isConnected ? last : null;
    if (again) again.focus({ preventScroll: true });
    else frame.blur();
  };
  document.addEventListener("focusout", () => setTimeout(giveBack, 0));
  frame.addEventListener("load", () => {
    const w = frame.contentWindow;
    for (const kind of ["pointerdown", "keydown"])
      w.addEventListener(kind, () => { enteredAt = Date.now(); }, true);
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
  $("[data-undo]").disabled = !state.undo.length;
  $("[data-redo]").disabled = !state.redo.length;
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
  const folders = [...new Set((state.photos || []).map(folderOf))].sort();
  $("[data-add-room]").hidden = !state.photos || !folders.length;
  const select = $("[data-folder]");
  if (select.options.length !== folders.length || [...select.options].some((o, i) => o.value !== folders[i]))
    select.replaceChildren(...folders.map((f) => new Option(f || "(the top folder)", f)));
}

function selectRoom(r) {
  state.room = r;
  state.point = 0;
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
                  linkFrom: state.linkFrom, linking: state.linking }, planHandlers);
  if (had) {
    const again = svg.querySelector(`[data-point="${state.point}"]`);
    if (again) again.focus({ preventScroll: true });
  }
}

const planHandlers = {
  focus(p) {
    if (p === state.point) return;
    state.point = p;
    render();
    reloadPreview();
  },
  click(p, shift) {
    if (!state.linking && !shift) {
      planHandlers.focus(p);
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
    state.point = p;
    send([{ op: "move", room: state.room, point: p, at }]);
  },
  remove(p) {
    send([{ op: "remove-point", room: state.room, point: p }]);
  },
};

function renderPoint() {
  const room = state.description.rooms[state.room];
  const point = room && room.points[state.point];
  $("[data-point-label]").textContent = point
    ? `Point ${state.point} of ${room.name}: ${point.photo}, at ${planNumber(point.at[0])}, ${planNumber(point.at[1])}`
    : "No point selected";
  for (const control of ["[data-heading]", "[data-turn]", "[data-set-north]", "[data-remove-point]"])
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
    button.className = used.has(photo) ? "used" : "";
    button.setAttribute("aria-label", `Add a point with ${photo}`);
    const img = document.createElement("img");
    img.alt = "";
    img.src = photoAddress(photo, true);
    button.appendChild(img);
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

function renderFindings() {
  const list = $("[data-findings]");
  const findings = allFindings();
  list.replaceChildren(...findings.map((f) => {
    const item = document.createElement("li");
    item.className = f.severity;
    const words = `${f.path}:${f.line}: ${f.severity}: ${f.message}`;
    const at = findingPoint(f);
    if (!at) {
      item.textContent = words;
      return item;
    }
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = words;
    button.dataset.findingRoom = at.room;
    button.dataset.findingPoint = at.point;
    button.addEventListener("click", () => {
      state.room = at.room;
      state.point = at.point;
      render();
      const p = $(`[data-plan] [data-point="${at.point}"]`);
      if (p) p.focus();
    });
    item.appendChild(button);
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
  const shown = $("[data-build-state]");
  const words = { idle: "not built yet", building: "building…", built: "built", failed: "build failed" };
  shown.textContent = words[build.state] || build.state;
  shown.className = build.state;
  const lines = $("[data-build-lines]");
  lines.hidden = build.state !== "failed";
  lines.textContent = build.state === "failed" ? (build.lines || []).join("\n") : "";
  if (build.state === "built") say("Built");
  if (build.state === "failed") say("The build failed");
  if (build.state === "built" && !state.built) state.built = build;
}

// ---- Controls ----

function onChange(selector, edit) {
  $(selector).addEventListener("change", (event) => {
    const edits = edit(event.target.value);
    if (edits) send(edits);
  });
}

function wireControls() {
  onChange("#title", (title) => [{ op: "title", title }]);
  onChange("#subtitle", (subtitle) => [{ op: "subtitle", subtitle }]);
  onChange("[data-room-name]", (name) => name && [{ op: "rename-room", room: state.room, name }]);
  const point = () => ({ room: state.room, point: state.point });
  onChange("[data-heading]", (v) => v !== "" && [{ op: "heading", ...point(), heading: wholeDegrees(Number(v)) }]);
  onChange("[data-turn]", (v) => Number(v) > 0 && [{ op: "turn", ...point(), turn: Number(v) }]);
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
  $("[data-link-mode]").addEventListener("click", () => {
    state.linking = !state.linking;
    state.linkFrom = null;
    render();
  });
  $("[data-remove-point]").addEventListener("click", () => planHandlers.remove(state.point));
  $("[data-set-north]").addEventListener("click", setNorth);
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

const panorama = panoramaView($("[data-panorama]"), (heading) =>
  send([{ op: "heading", room: state.room, point: state.point, heading }]));
const horizon = horizonView($("[data-photo]"), $("[data-horizon]"), (h) =>
  send([{ op: "horizon", room: state.room, point: state.point, horizon: h }]));
const dropType = listenForDrops($("[data-plan]"), addPoint);

wireControls();
keepFocusOutOfPreview();
listen();
findPreview();
load().then(loadPictures).then(() => { render(); reloadPreview(); });
loadPhotos();
