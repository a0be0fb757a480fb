// The editor's page in headless Chromium against the real `ostrivane-tour edit`: each edit made
// on the page lands in the file as one line's change, undo puts the bytes back, the keyboard
// alone moves a point, the preview follows the build, and a change on disk shows at once.
// Usage: node tests/edit/edit_page_test.mjs OSTRIVANE_TOUR
import assert from "node:assert/strict";
import fs from "node:fs";
import { launch } from "../web/browser.mjs";
import { startEditor, writeWorkspace } from "./edit_workspace.mjs";

const tool = process.argv[2];
if (!tool) {
  console.error("usage: node tests/edit/edit_page_test.mjs OSTRIVANE_TOUR");
  process.exit(2);
}

const lines = (file) => fs.readFileSync(file, "utf8").split("\n");
// The numbers of the lines that differ between two texts of as many lines.
function changedLines(before, after) {
  assert.equal(after.length, before.length, `line count changed:\n${after.join("\n")}`);
  return before.flatMap((line, i) => (line === after[i] ? [] : [i]));
}
// A check that throws (an element redrawn away under it) counts as not yet. On timing out,
// explain() (where given) says what was seen instead.
async function waitUntil(what, check, timeoutMs = 15000, explain = null) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    let failure = null;
    const got = await Promise.resolve().then(check).catch((e) => { failure = e; return null; });
    if (got) return got;
    if (Date.now() > end) {
      const seen = explain ? await Promise.resolve().then(explain).catch((e) => e.message) : "";
      throw new Error(`timed out waiting for ${what}${failure ? `: ${failure.message}` : ""}` +
                      (seen ? `; seen instead: ${seen}` : ""));
    }
    await new Promise((r) => setTimeout(r, 25));
  }
}
const fileChanges = (file, before) => waitUntil(`a change to ${file}`, () => {
  const now = fs.readFileSync(file, "utf8");
  return now !== before && now;
});

const tests = [];
const test = (name, run) => tests.push({ name, run });

// Where an element's middle is on the page; asked again when a redraw replaced it meanwhile.
async function centre(page, selector) {
  const box = await waitUntil(selector, async () => {
    const element = await page.$(selector);
    return element && (await element.boundingBox());
  });
  return [box.x + box.width / 2, box.y + box.height / 2];
}
const click = async (page, selector) => page.mouse.click(...(await centre(page, selector)));
const pointSelector = (p) => `[data-plan] [data-point="${p}"]`;
// Focus on an element of the plan's SVG, which puppeteer's own focus does not take.
const focusOn = (page, selector) => page.evaluate((s) => document.querySelector(s).focus(), selector);
// The room shown on the plan, chosen in the rooms' list.
async function showRoom(page, r) {
  await page.waitForSelector(`[data-rooms] [data-room-index="${r}"]`);
  await page.evaluate((i) => document.querySelector(`[data-rooms] [data-room-index="${i}"]`).click(), r);
  await page.waitForSelector(`[data-plan] [data-room="${r}"][data-point="0"]`);
}

// Holds the replies to the page's requests for the description (GET and PATCH), as a loaded
// machine may deliver them late: hold(request), asked once as each reply comes, gives null to
// let it through or a check, asked every 25 ms, that lets it through once true. Returns a
// function that lets replies through again, which the run also calls once the test ends.
const holds = new Set();
async function holdReplies(page, hold) {
  const cdp = await page.createCDPSession();
  await cdp.send("Fetch.enable", { patterns: [{ urlPattern: "*/api/description*", requestStage: "Response" }] });
  cdp.on("Fetch.requestPaused", async ({ requestId, request }) => {
    const until = hold(request);
    if (until) await waitUntil("the reply let through", until, 30000).catch(() => {});
    await cdp.send("Fetch.continueRequest", { requestId }).catch(() => {});
  });
  const release = async () => {
    if (!holds.delete(release)) return;
    await cdp.send("Fetch.disable").catch(() => {});
    await cdp.detach().catch(() => {});
  };
  holds.add(release);
  return release;
}
// Holds the reply to the page's next PATCH, and to any reading of the description after it,
// until released(sent) (given when the PATCH went out) is true.
function holdPatchReplies(page, released) {
  let sent = null;
  return holdReplies(page, (request) => {
    if (request.method === "PATCH" && sent === null) sent = Date.now();
    return sent === null ? null : () => released(sent);
  });
}
// Where the preview is and what the page around it says, for a preview that never came.
const previewSeen = (page) => page.evaluate(() => {
  const frame = document.querySelector("[data-preview]");
  const w = frame.contentWindow;
  const selected = [...document.querySelectorAll("[data-plan] .point.selected")]
    .map((e) => `${e.dataset.room}/${e.dataset.point}`);
  return JSON.stringify({ src: frame.getAttribute("src"), at: w && w.location.href,
                          firstFrame: Boolean(w && w.Module && w.Module.firstFrameTime),
                          status: document.querySelector("[data-status]").textContent,
                          notice: document.querySelector("[data-notice]").textContent, selected });
});
const replyTaken = (page) => waitUntil("the reply taken", () => page.evaluate(() =>
  window.ostrivaneEdit.lastReplyAt > 0 && window.ostrivaneEdit.lastReplyAt > window.ostrivaneEdit.lastSentAt), 60000);

test("dragging a point changes its at line alone", async ({ page, description }) => {
  const before = lines(description);
  const [x, y] = await centre(page, pointSelector(1));
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + 30, y + 20, { steps: 5 });
  await page.mouse.up();
  await fileChanges(description, before.join("\n"));
  const changed = changedLines(before, lines(description));
  assert.equal(changed.length, 1);
  assert.match(lines(description)[changed[0]], /^\s*at = \[/);
  assert.equal(before.slice(0, changed[0]).filter((l) => l.includes("[[room.point]]")).length, 2,
               "the second point's at");
});

test("two points clicked in link mode are linked by id; undo gives the bytes back", async ({ page, description }) => {
  const before = fs.readFileSync(description, "utf8");
  await page.click("[data-link-mode]");
  await click(page, pointSelector(0));
  await click(page, pointSelector(2));
  const after = await fileChanges(description, before);
  // Written by id, each point given one from its photo's name, so that taking in a point
  // later cannot rewire it: the links' line and two id lines, nothing else.
  assert.match(after, /links = \[\[0, 1\], \["foyer-1", "foyer-3"\]\]/);
  const added = after.split("\n").filter((line) => !before.split("\n").includes(line));
  assert.deepEqual(added.map((l) => l.trim()).sort(),
                   ['id = "foyer-1"', 'id = "foyer-3"', 'links = [[0, 1], ["foyer-1", "foyer-3"]]']);
  await page.click("[data-link-mode]");
  await waitUntil("undo offered", () => page.$eval("[data-undo]", (b) => !b.disabled));
  await page.keyboard.down("Control");
  await page.keyboard.press("z");
  await page.keyboard.up("Control");
  await waitUntil("undo", () => fs.readFileSync(description, "utf8") === before);
});

test("a move undone and redone with the buttons and keys gives the bytes back", async ({ page, description }) => {
  const before = fs.readFileSync(description, "utf8");
  const [x, y] = await centre(page, pointSelector(0));
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x - 25, y - 25, { steps: 5 });
  await page.mouse.up();
  const moved = await fileChanges(description, before);
  await page.waitForSelector("[data-undo]:not([disabled])");
  await page.click("[data-undo]:not([disabled])");
  await waitUntil("undo", () => fs.readFileSync(description, "utf8") === before);
  await page.keyboard.down("Control");
  await page.keyboard.down("Shift");
  await page.keyboard.press("z");
  await page.keyboard.up("Shift");
  await page.keyboard.up("Control");
  await waitUntil("redo", () => fs.readFileSync(description, "utf8") === moved);
  await page.click("[data-undo]:not([disabled])");
  await waitUntil("undo again", () => fs.readFileSync(description, "utf8") === before);
});

test("turning the panorama sets the heading; the preview faces it after the build", async ({ page, description, api }) => {
  await click(page, pointSelector(0));
  const before = fs.readFileSync(description, "utf8");
  // The edit's reply comes only after its build has been heard of: the page must not leave
  // the preview placed from the description it had before the edit.
  const release = await holdPatchReplies(page, (sent) =>
    page.evaluate((t) => window.ostrivaneEdit.builtAt > t, sent));
  const box = await (await page.$("[data-panorama]")).boundingBox();
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + box.width / 2, y);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width * 0.75, y, { steps: 6 });
  await page.mouse.up();
  const after = await fileChanges(description, before);
  // A quarter of the band to the right turns the photo's centre a quarter turn clockwise.
  assert.match(after, /heading = 270/);
  await replyTaken(page);
  await release();
  const state = await api("/api/description");
  assert.equal(state.description.rooms[0].points[0].heading, 270);
  const hash = await waitUntil("the preview at the new heading", () => page.evaluate(() => {
    const frame = document.querySelector("[data-preview]");
    const hash = frame.contentWindow && frame.contentWindow.location.hash;
    return hash && hash.includes("heading=270") && hash;
  }), 60000, () => previewSeen(page));
  assert.equal(hash, "#room=foyer&point=0&heading=270");
  // The web edition ran in the frame, its requests let through the gate (the cookie, our Host).
  await waitUntil("the preview's first frame", () => page.evaluate(() => {
    const w = document.querySelector("[data-preview]").contentWindow;
    return Boolean(w.Module && w.Module.firstFrameTime);
  }), 60000);
  // And the program in it faces that heading: the view it reports, in whole degrees.
  const facing = await waitUntil("the preview's program facing 270", () => page.evaluate(() => {
    const w = document.querySelector("[data-preview]").contentWindow;
    const heading = w.Module && w.Module.address && w.Module.address.heading();
    return typeof heading === "number" && Math.round(((heading % 360) + 360) % 360) === 270 && heading;
  }), 60000);
  assert.ok(facing);
});

test("keyboard alone: Tab reaches a point and the arrows move it by 0.1", async ({ page, description, api }) => {
  await page.reload();  // Tab from the top of the page, as on opening it
  await page.waitForSelector(pointSelector(2));
  let reached = null;
  for (let tabs = 0; tabs < 80 && reached === null; ++tabs) {
    await page.keyboard.press("Tab");
    reached = await page.evaluate(() => {
      const e = document.activeElement;
      return e && e.dataset && e.dataset.point !== undefined ? Number(e.dataset.point) : null;
    });
  }
  assert.equal(reached, 0, "Tab reaches the plan's first point");
  const x0 = (await api("/api/description")).description.rooms[0].points[0].at[0];
  const before = fs.readFileSync(description, "utf8");
  await page.keyboard.press("ArrowRight");
  await fileChanges(description, before);
  const x1 = (await api("/api/description")).description.rooms[0].points[0].at[0];
  assert.ok(Math.abs(x1 - x0 - 0.1) < 1e-9, `${x0} -> ${x1}`);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.point), "0", "focus stays on the point");
});

test("a reading of the description overtaken by an edit's reply is not taken", async ({ page, description, api }) => {
  // The first nudge's reply is held until the page, hearing of the save, reads the
  // description; that reading's reply is held until a second nudge has been saved and
  // answered. Taken then, it would send the third nudge against the first's version.
  await showRoom(page, 0);
  await click(page, pointSelector(1));
  await focusOn(page, pointSelector(1));
  const x0 = (await api("/api/description")).description.rooms[0].points[1].at[0];
  let patches = 0, reading = false, secondAnswered = false;
  const release = await holdReplies(page, (request) => {
    if (request.method === "PATCH") return ++patches === 1 ? () => reading : null;
    reading = true;
    return () => secondAnswered;
  });
  for (let nudge = 1; nudge <= 3; ++nudge) {
    const before = fs.readFileSync(description, "utf8");
    await page.keyboard.press("ArrowRight");
    await fileChanges(description, before);
    await replyTaken(page);
    if (nudge === 2) {
      secondAnswered = true;
      await page.evaluate(() => new Promise((r) => setTimeout(r, 300)));  // the reading taken
      await release();
    }
  }
  assert.equal(await page.$eval("[data-notice]", (n) => n.hidden), true, "no conflict said");
  const x3 = (await api("/api/description")).description.rooms[0].points[1].at[0];
  assert.ok(Math.abs(x3 - x0 - 0.3) < 1e-9, `${x0} -> ${x3}`);
});

test("a change written by another program shows within a second", async ({ page, description }) => {
  const text = fs.readFileSync(description, "utf8").replace('name = "Foyer"', 'name = "Entrance"');
  const start = Date.now();
  fs.writeFileSync(description, text);
  await waitUntil("the new name", () => page.evaluate(() =>
    [...document.querySelectorAll("[data-rooms] button")].some((b) => b.textContent === "Entrance")), 10000);
  const ms = Date.now() - start;
  console.log(`  shown ${ms} ms after the write`);
  assert.ok(ms <= 1000, `shown ${ms} ms after the write`);
});

test("a room added from a folder of photos as init makes one, then a point added from its strip", async ({ page, description, api }) => {
  // A folder the description does not use yet, with two photos.
  const folder = `${description.replace(/tour\.toml$/, "")}photos/attic`;
  fs.mkdirSync(folder, { recursive: true });
  const photo = `${description.replace(/tour\.toml$/, "")}photos/cellar/cellar-1.png`;
  for (const name of ["attic-1.png", "attic-2.png"]) fs.copyFileSync(photo, `${folder}/${name}`);
  await page.reload();
  await waitUntil("the folder among the photos", () => page.evaluate(() =>
    [...document.querySelectorAll("[data-folder] option")].some((o) => o.value === "photos/attic")));
  const rooms = (await api("/api/description")).description.rooms.length;
  await page.select("[data-folder]", "photos/attic");
  await page.click("[data-add-room-button]");
  const added = await waitUntil("the new room", async () => {
    const d = (await api("/api/description")).description;
    return d.rooms.length === rooms + 1 && d.rooms[rooms];
  });
  assert.equal(added.name, "attic");
  assert.deepEqual(added.points.map((p) => [p.photo, p.at]),
                   [["photos/attic/attic-1.png", [0, 0]], ["photos/attic/attic-2.png", [2, 0]]]);
  // Its strip shows its folder's photos, thumbnails from the server; a press adds a point
  // two units right of the room's last.
  await waitUntil("the strip's thumbnails", () => page.evaluate(() => {
    const img = document.querySelector('[data-strip] [data-photo="photos/attic/attic-1.png"] img');
    return img && img.complete && img.naturalWidth > 0;
  }));
  await click(page, '[data-strip] [data-photo="photos/attic/attic-1.png"]');
  const points = await waitUntil("the strip's point", async () => {
    const p = (await api("/api/description")).description.rooms[rooms].points;
    return p.length === 3 && p;
  });
  assert.deepEqual([points[2].photo, points[2].at], ["photos/attic/attic-1.png", [4, 0]]);
});

// The program in the preview: the plan heading it faces, from its address's heading (counted
// from the panorama's column 0, growing to the right, its centre column facing +x).
const previewFacing = (page) => page.evaluate(() => {
  const w = document.querySelector("[data-preview]").contentWindow;
  const h = w && w.Module && w.Module.firstFrameTime && w.Module.address && w.Module.address.heading();
  return typeof h === "number" ? (((180 - Math.round(h)) % 360) + 360) % 360 : null;
});

test("the preview faces the direction the plan's tick draws, for several headings", async ({ page, description }) => {
  await showRoom(page, 0);
  await click(page, pointSelector(1));
  for (const heading of [45, 90, 200, 0]) {
    const before = fs.readFileSync(description, "utf8");
    await page.click("[data-heading]", { clickCount: 3 });
    await page.keyboard.type(String(heading));
    await page.keyboard.press("Enter");
    if (!before.includes(`heading = ${heading}\n`)) await fileChanges(description, before);
    // The tick on the plan: its end's direction, counterclockwise from +x with y down.
    const tick = () => page.$eval(`${pointSelector(1)} .heading`, (l) =>
      (((Math.round((Math.atan2(-Number(l.getAttribute("y2")), Number(l.getAttribute("x2"))) * 180) / Math.PI)) % 360) + 360) % 360);
    await waitUntil(`the tick at ${heading}`, async () => (await tick()) === heading);
    await waitUntil(`the preview facing ${heading}`, async () => (await previewFacing(page)) === heading, 120000,
                    () => previewSeen(page));
  }
});

test("quick arrow presses each count, from the latest place, as one PATCH", async ({ page, description, api }) => {
  await showRoom(page, 0);
  await click(page, pointSelector(2));
  await focusOn(page, pointSelector(2));
  const y0 = (await api("/api/description")).description.rooms[0].points[2].at[1];
  const patches = [];
  const count = (r) => { if (r.method() === "PATCH") patches.push(r); };
  page.on("request", count);
  // When the page got each press: a machine busy enough to part two presses by more than the
  // page's burst (250 ms) makes two bursts of them, which is right.
  await page.evaluate(() => {
    window.pressedAt = [];
    document.addEventListener("keydown", (e) => { if (e.key === "ArrowDown") window.pressedAt.push(e.timeStamp); }, true);
  });
  for (let i = 0; i < 10; ++i) {
    await page.keyboard.press("ArrowDown");
    await new Promise((r) => setTimeout(r, 30));
  }
  await waitUntil("the ten presses saved", async () =>
    Math.abs((await api("/api/description")).description.rooms[0].points[2].at[1] - y0 - 1) < 1e-9);
  await new Promise((r) => setTimeout(r, 600));
  page.off("request", count);
  const pressedAt = await page.evaluate(() => window.pressedAt);
  const gaps = pressedAt.slice(1).map((t, i) => t - pressedAt[i]);
  const parted = gaps.filter((g) => g > 400).length, near = gaps.filter((g) => g >= 200 && g <= 400).length;
  assert.ok(patches.length >= 1 + parted && patches.length <= 1 + parted + near,
            `one PATCH for each burst (${gaps.map(Math.round).join(", ")} ms between presses): ` +
            patches.map((r) => r.postData()).join("\n"));
  assert.equal(await page.evaluate(() => document.activeElement.dataset.point), "2", "focus stays on the point");

  // Five Left presses on the band 100 ms apart turn the heading five degrees.
  const h0 = (await api("/api/description")).description.rooms[0].points[2].heading;
  await page.focus("[data-panorama]");
  for (let i = 0; i < 5; ++i) {
    await page.keyboard.press("ArrowLeft");
    await new Promise((r) => setTimeout(r, 100));
  }
  await waitUntil("five degrees", async () =>
    (await api("/api/description")).description.rooms[0].points[2].heading === (h0 + 5) % 360);
});

test("one state after a run of edits: the last build's", async ({ page, api }) => {
  await showRoom(page, 0);
  await click(page, pointSelector(0));
  for (let i = 0; i < 6; ++i) {
    const [x, y] = await centre(page, pointSelector(0));
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + 8, y + (i % 2 ? 6 : -6), { steps: 3 });
    await page.mouse.up();
    await new Promise((r) => setTimeout(r, 120));
  }
  const version = await waitUntil("the last build", async () => {
    const state = await api("/api/description");
    return state.build.state === "built" && state.build.version === state.version && state.version;
  }, 60000);
  await new Promise((r) => setTimeout(r, 500));
  const status = await page.$eval("[data-status]", (e) => ({ words: e.textContent, kind: e.className }));
  assert.equal(status.kind, "built", JSON.stringify(status));
  assert.match(status.words, /^Built in \d+\.\d s$/);
  assert.equal(await page.$$eval("header", (h) => h[0].textContent.match(/built/gi).length), 1, "said once");
  assert.ok(version);
});

test("bad values are said beside their field, which gets the file's value back", async ({ page, description }) => {
  await showRoom(page, 0);
  await click(page, pointSelector(0));
  const before = fs.readFileSync(description, "utf8");
  const rows = [
    ["[data-heading]", "abc", /Heading is a number of degrees/],
    ["[data-turn]", "0", /Turn is the photo's angle across/],
    ["[data-turn]", "361", /Turn is the photo's angle across/],
    ["[data-room-name]", "", /A room needs a name/],
    ["#title", "", /A tour needs a title/],
  ];
  for (const [field, typed, says] of rows) {
    const was = await page.$eval(field, (i) => i.value);
    await page.click(field, { clickCount: 3 });
    await page.keyboard.press("Backspace");
    if (typed) await page.keyboard.type(typed);
    await page.keyboard.press("Tab");
    const shown = await page.$eval(field, (i) => ({
      value: i.value, invalid: i.getAttribute("aria-invalid"),
      words: i.getAttribute("aria-describedby") && document.getElementById(i.getAttribute("aria-describedby")).textContent,
    }));
    assert.equal(shown.invalid, "true", field);
    assert.match(shown.words, says);
    assert.equal(shown.value, was, `${field} gets the file's value back`);
  }
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(fs.readFileSync(description, "utf8"), before, "nothing written");
});

test("Tab passes points without selecting; Enter selects; the point's panel comes next; no trap at the preview", async ({ page }) => {
  await showRoom(page, 0);
  await click(page, pointSelector(2));
  // From the button above the plan: Tab passes 0 and 1 without selecting them, reaches the
  // selected point 2, and goes on to its panel.
  await page.focus("[data-remove-point]");
  const seen = [];
  for (let i = 0; i < 4; ++i) {
    await page.keyboard.press("Tab");
    seen.push(await page.evaluate(() => document.activeElement.dataset.point || document.activeElement.id));
  }
  assert.deepEqual(seen, ["0", "1", "2", "panorama"]);
  const selected = () => page.$$eval("[data-plan] .point.selected", (g) => g.map((e) => e.dataset.point));
  assert.deepEqual(await selected(), ["2"]);
  await page.keyboard.down("Shift");
  await page.keyboard.press("Tab");
  await page.keyboard.up("Shift");
  assert.equal(await page.evaluate(() => document.activeElement.dataset.point), "2", "Shift+Tab goes back");
  await page.keyboard.down("Shift");
  await page.keyboard.press("Tab");
  await page.keyboard.up("Shift");
  assert.equal(await page.evaluate(() => document.activeElement.dataset.point), "1");
  await page.keyboard.press("Enter");
  await waitUntil("1 selected", async () => (await selected()).join() === "1");
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.id), "panorama", "1's panel next");
  // On from the horizon: into the preview, where it stays.
  await page.focus("[data-horizon]");
  await page.keyboard.press("Tab");
  await new Promise((r) => setTimeout(r, 1500));
  assert.equal(await page.evaluate(() => document.activeElement && document.activeElement.id), "preview",
               "Tab reaches the preview and stays");
});

test("a folder that is a room already is not offered again", async ({ page }) => {
  await page.reload();
  await page.waitForSelector(pointSelector(0));
  await waitUntil("the photos' folders", () => page.$eval("[data-add-room]", (e) => !e.hidden));
  const offered = await page.$$eval("[data-folder] option", (o) => o.map((x) => x.value));
  assert.ok(!offered.includes("photos/foyer") && !offered.includes("photos/cellar"), offered.join());
});

test("the Undo button names its step; an undo in another room shows that room", async ({ page, description }) => {
  await showRoom(page, 1);
  await click(page, `[data-plan] [data-room="1"][data-point="0"]`);
  const before = fs.readFileSync(description, "utf8");
  await focusOn(page, `[data-plan] [data-room="1"][data-point="0"]`);
  await page.keyboard.press("ArrowRight");
  await fileChanges(description, before);
  await waitUntil("undo named", () => page.$eval("[data-undo]", (b) => b.textContent === "Undo: move point 0"));
  await showRoom(page, 0);
  await page.click("[data-undo]");
  await waitUntil("undo", () => fs.readFileSync(description, "utf8") === before);
  await waitUntil("the cellar shown", () => page.$eval('[data-rooms] [data-room-index="1"]', (b) => b.getAttribute("aria-current") === "true"));
  await waitUntil("redo named", () => page.$eval("[data-redo]", (b) => b.textContent === "Redo: move point 0"));
});

test("a photo init left as a comment, taken in from the strip, keeps its id and turn", async ({ page, description, api }) => {
  const dir = description.replace(/tour\.toml$/, "");
  fs.copyFileSync(`${dir}photos/cellar/cellar-1.png`, `${dir}photos/cellar/narrow.png`);
  const block = '  # photos/cellar/narrow.png: 256 by 128: narrower than 2:1\n  # [[room.point]]\n' +
    '  # id = "nook"\n  # photo = "photos/cellar/narrow.png"\n  # at = [2, 0]\n  # turn = 69.4\n';
  fs.writeFileSync(description, fs.readFileSync(description, "utf8") + block);
  // The foyer is chosen while the reply to the strip's press is on its way: the point added
  // does not take the selection from it when the reply comes.
  let chosen = false;
  const release = await holdPatchReplies(page, () => chosen);
  try {
    await page.reload();
    await showRoom(page, 1);
    await waitUntil("the strip's photo", () => page.$('[data-strip] [data-photo="photos/cellar/narrow.png"]'));
    await waitUntil("the photo in view", () => page.$eval('[data-strip] [data-photo="photos/cellar/narrow.png"]',
                                                        (b) => { b.scrollIntoView(); return true; }));
    await click(page, '[data-strip] [data-photo="photos/cellar/narrow.png"]');
    await waitUntil("the PATCH sent", () => page.evaluate(() => window.ostrivaneEdit.lastSentAt > 0));
    await showRoom(page, 0);
    chosen = true;
    await replyTaken(page);
  } finally {
    chosen = true;
    await release();
  }
  assert.deepEqual(await page.$$eval("[data-plan] .point.selected", (g) => g.map((e) => `${e.dataset.room}/${e.dataset.point}`)),
                   ["0/0"]);
  const point = await waitUntil("the new point", async () => {
    const p = (await api("/api/description")).description.rooms[1].points;
    return p.length === 2 && p[1];
  });
  assert.equal(point.id, "nook");
  assert.equal(point.turn, 69.4);
  const text = fs.readFileSync(description, "utf8");
  assert.ok(!text.includes("# [[room.point]]"), "init's block went");
  assert.ok(!text.includes("narrower than 2:1"), "and its words");
});

test("the room's switch writes its view, and undo takes it back", async ({ page, description, api }) => {
  await showRoom(page, 1);
  const before = fs.readFileSync(description, "utf8");
  await page.click("[data-room-view]");
  const after = await fileChanges(description, before);
  assert.equal(changedLines(before.split("\n"), after.split("\n").filter((l) => l !== 'view = "sphere"')).length, 0);
  assert.match(after, /name = "Cellar"\nview = "sphere"\n/);
  assert.equal((await api("/api/description")).description.rooms[1].view, "sphere");
  await waitUntil("the switch on", () => page.$eval("[data-room-view]", (s) => s.getAttribute("aria-checked") === "true"));
  await waitUntil("undo named", () => page.$eval("[data-undo]", (b) => b.textContent === "Undo: sphere view"));
  // Once built, the preview shows the room as spheres: its address names the pitch and zoom.
  const previewHash = () => page.evaluate(() => {
    const w = document.querySelector("[data-preview]").contentWindow;
    return (w && w.Module && w.Module.firstFrameTime && w.location.hash) || "";
  });
  await waitUntil("the preview in a sphere room",
                  async () => /^#room=cellar&point=0&heading=\d+&pitch=0&fov=90$/.test(await previewHash()), 60000,
                  () => previewSeen(page));
  await page.click("[data-undo]");
  await waitUntil("undo", () => fs.readFileSync(description, "utf8") === before);
  await waitUntil("the switch off", () => page.$eval("[data-room-view]", (s) => !s.checked));
  await waitUntil("the preview in a band room again",
                  async () => /^#room=cellar&point=0&heading=\d+$/.test(await previewHash()), 60000,
                  () => previewSeen(page));
});

test("a floor plan given by its picture lies under the points; its corner scales it", async ({ page, description, api }) => {
  const dir = description.replace(/tour\.toml$/, "");
  fs.mkdirSync(`${dir}plans`, { recursive: true });
  fs.copyFileSync(`${dir}photos/foyer/foyer-1.png`, `${dir}plans/ground.png`);
  await showRoom(page, 0);
  const points = (await api("/api/description")).description.rooms[0].points;
  const xs = points.map((p) => p.at[0]), ys = points.map((p) => p.at[1]);
  const round = (v) => Math.round(v * 100) / 100;
  const at = [round(Math.min(...xs) - 2), round(Math.min(...ys) - 2)];
  const wide = round(Math.max(...xs) - Math.min(...xs) + 4);
  const before = fs.readFileSync(description, "utf8");
  await page.click("[data-floor-plan]");
  await page.keyboard.type("plans/ground.png");
  await page.keyboard.press("Enter");
  const after = await fileChanges(description, before);
  assert.ok(after.includes(`floor-plan = "plans/ground.png"\nfloor-plan-at = [${at.join(", ")}]\n` +
                           `floor-plan-width = ${wide}\n`), after);
  // Drawn first, under the grid, the links and the points, at its place.
  const drawn = await waitUntil("the floor plan drawn", () => page.$eval("[data-plan]", (svg) => {
    const image = svg.querySelector(".floor-plan image");
    return image && Number(image.getAttribute("height")) === Number(image.getAttribute("width")) / 2 &&
      { first: svg.firstElementChild.classList.contains("floor-plan"), x: image.getAttribute("x"),
        width: image.getAttribute("width") };
  }));
  assert.deepEqual(drawn, { first: true, x: String(at[0]), width: String(wide) });
  // Its bottom-right corner dragged right by two plan units: 10 wide.
  const corner = '[data-floor-plan-corner="bottom-right"]';
  const [x, y] = await centre(page, corner);
  const unit = await page.$eval("[data-plan]", (svg) => svg.getScreenCTM().a);
  const now = fs.readFileSync(description, "utf8");
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + unit, y, { steps: 3 });
  await page.mouse.move(x + 2 * unit, y, { steps: 3 });
  await page.mouse.up();
  await fileChanges(description, now);
  const plan = (await api("/api/description")).description.rooms[0].floorPlan;
  assert.deepEqual(plan.at, at);
  assert.ok(Math.abs(plan.width - wide - 2) < 0.1, String(plan.width));
});

async function main() {
  const { dir, description } = writeWorkspace([["Foyer", 3], ["Cellar", 1]]);
  const editor = await startEditor(tool, description);
  const { browser, close } = await launch();
  let failed = 0;
  try {
    const page = await browser.newPage();
    const errors = [], refused = [];
    page.on("pageerror", (e) => errors.push(e.message));
    page.on("response", (r) => { if (r.status() === 403) refused.push(r.url()); });
    // The page's and the preview's console, shown with a test that fails.
    const said = [];
    page.on("console", (m) => { said.push(m.text()); if (said.length > 20) said.shift(); });
    await page.goto(editor.url);
    await page.waitForSelector(pointSelector(2));
    const api = (address) => page.evaluate((a) => fetch(a).then((r) => r.json()), address);
    for (const { name, run } of tests) {
      try {
        said.length = 0;
        await run({ page, description, api });
        assert.deepEqual(errors, [], "no page errors");
        assert.deepEqual(refused, [], "no request refused");
        console.log(`ok - ${name}`);
      } catch (e) {
        ++failed;
        console.log(`FAILED - ${name}\n  ${e.stack}`);
        if (said.length) console.log(`  the console said last:\n    ${said.join("\n    ")}`);
      } finally {
        for (const release of [...holds]) await release();  // a failed test's holds
      }
    }
  } finally {
    await close();
    const status = await editor.stop();
    if (status !== 0) console.log(`edit ended with status ${status}: ${editor.stderr()}`);
    fs.rmSync(dir, { recursive: true, force: true });
  }
  console.log(`${tests.length - failed} of ${tests.length} passed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
