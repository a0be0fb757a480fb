// A published site offline and on phones: what a visit keeps, "Keep for offline", a new
// publication over a kept one, the page opened from file://, and the page's own parts on a
// phone (the hint, where its buttons sit, full screen without the Fullscreen API, and a
// finger that turns the panorama one to one). Run from web_test.mjs, with its arguments.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { devices, launch, near, openPage, serve, sparingData } from "./browser.mjs";

const [pageDir, toursDir, , tool] = process.argv.slice(2);
const expect = pageDir && JSON.parse(fs.readFileSync(path.join(toursDir, "expectations.json"), "utf8"));

// Where the title picture's text lies, in window pixels: right of the icon column, across
// the top (the tools draw the title, subtitle and caption there).
const kTitleText = { left: 205, top: 0, right: 1024, bottom: 250 };

let browser, closeBrowser, scratch;
before(async () => {
  ({ browser, close: closeBrowser } = await launch());
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), "ostrivane-offline-"));
});
after(async () => {
  if (closeBrowser) await closeBrowser();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

// Publishes the tour folder as the site folder (which may hold an earlier publication).
function publish(tour, site) {
  const run = spawnSync(tool, ["web", tour, "-o", site, "--program", pageDir], { encoding: "utf8" });
  assert.equal(run.status, 0, run.stderr);
}

// A copy of the shared test tour, published; { tour, site, served }.
async function publishedShared(name) {
  const tour = path.join(scratch, `${name}-tour`), site = path.join(scratch, `${name}-site`);
  fs.cpSync(path.join(toursDir, "shared"), tour, { recursive: true });
  publish(tour, site);
  return { tour, site, served: await serve(site) };
}

// The network gone for the page and for its service worker: the browser's emulation, which
// covers the page's requests only, and the server dropping what still reaches it.
async function setOffline(session, served, offline) {
  const cdp = session.cdp || (session.cdp = await session.page.createCDPSession());
  await cdp.send("Network.enable");
  await cdp.send("Network.emulateNetworkConditions",
                 { offline, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  served.offline = offline;
}

const [openX, openY] = expect ? expect.openSpot : [0, 0];
const roomColours = () => [expect.splitRight, expect.library, expect.attic];

// Presses room k's icon in the menu and waits for its panorama.
async function chooseRoom(session, k) {
  const { mouse } = session.page;
  const pressed = session.stdout.filter((l) => l === `Button ${k} pressed!`).length;
  await mouse.move(...expect.iconCentres[k]);
  await mouse.down();
  await session.waitFor(`the press on icon ${k}`, async () =>
    session.stdout.filter((l) => l === `Button ${k} pressed!`).length > pressed);
  await mouse.up();
}
async function backToMenu(session) {
  await session.page.mouse.move(...expect.returnSpot);
  await session.page.mouse.down();
  await session.waitForPixel(openX, openY, expect.title, "the menu's title");
  await session.page.mouse.up();
}
async function reload(session) {
  await session.page.reload();
  await session.firstFrame();
  await session.waitForPixel(openX, openY, expect.title, "the menu's title after a reload");
}
const controlled = (session) => session.page.waitForFunction(
  () => navigator.serviceWorker.controller, { timeout: 30000, polling: 100 });
// Waits for check() to hold across the page's own reloads, which may cut a look short.
async function waitAcrossReloads(what, check, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  let last = "";
  for (;;) {
    try {
      if (await check()) return;
    } catch (error) {
      last = error.message;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} ${last}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
const visible = (session, selector) => session.page.$eval(selector, (e) => !e.hidden &&
  getComputedStyle(e).display !== "none" && e.getBoundingClientRect().width > 0);

describe("offline and installable", () => {
  test("a visited room opens offline, an unvisited one says so, and Keep for offline keeps the rest", async () => {
    const { served } = await publishedShared("visit");
    // Nothing fetched ahead (as for a visitor sparing data): the room not visited stays so.
    const session = await openPage(browser, served.url, undefined, null, sparingData);
    try {
      await session.firstFrame();
      await session.waitForPixel(openX, openY, expect.title, "the menu's title");
      await controlled(session);
      await chooseRoom(session, 0);
      await session.waitForPixel(openX, openY, roomColours()[0], "room 0's panorama");
      await backToMenu(session);

      await setOffline(session, served, true);
      await reload(session);
      await chooseRoom(session, 0);
      await session.waitForPixel(openX, openY, roomColours()[0], "room 0's panorama offline");
      assert.equal(await visible(session, "[data-notice]"), false);
      await backToMenu(session);
      await chooseRoom(session, 1);
      await session.waitFor("the line on a room not kept", async (seen) => {
        seen.text = await session.page.$eval("[data-notice]", (e) => `${e.hidden} ${e.textContent}`);
        return seen.text.startsWith("false This room has not been kept for offline use");
      });
      // The browser's emulation cuts the page's requests but not the service worker's own
      // (its fetch of the room not kept reached the server): the server's dropping them is
      // what makes this offline.
      assert.ok(served.refused > 0, "the service worker's requests were cut by the emulation");

      await setOffline(session, served, false);
      // The address names the room not kept, which a reload would open again: the menu's.
      await session.page.evaluate(() => history.replaceState(null, "", location.pathname));
      await reload(session);
      await session.waitFor("the Keep for offline button", () => visible(session, "[data-keep]"));
      await session.page.evaluate(() => {
        window.keepLines = [];
        const line = document.querySelector("[data-progress]");
        new MutationObserver(() => keepLines.push(line.textContent))
          .observe(line, { childList: true, characterData: true, subtree: true });
      });
      await session.page.click("[data-keep]");
      await session.waitFor("Kept for offline", async (seen) => {
        seen.text = await session.page.$eval("[data-progress]", (e) => e.textContent);
        return seen.text === "Kept for offline";
      });
      const lines = await session.page.evaluate(() => keepLines);
      assert.ok(lines.some((l) => /^\d+(\.\d)? of \d+(\.\d)? MB$/.test(l)), JSON.stringify(lines));

      await setOffline(session, served, true);
      await reload(session);
      for (const k of [1, 2, 0]) {
        await chooseRoom(session, k);
        await session.waitForPixel(openX, openY, roomColours()[k], `room ${k}'s panorama, kept`);
        await backToMenu(session);
      }
    } finally {
      await session.close();
      await served.close();
    }
  });

  test("offline, a room whose folder name is empty opens, and a kept room's missing picture is named missing", async () => {
    // The shared tour with a fourth room listed by an empty line (its files right in data/,
    // which the program asks for as data//...) and the hall's second panorama gone.
    const tour = path.join(scratch, "spelling-tour"), site = path.join(scratch, "spelling-site");
    fs.cpSync(path.join(toursDir, "shared"), tour, { recursive: true });
    const data = path.join(tour, "data");
    fs.appendFileSync(path.join(data, "rooms.inf"), "\n");
    for (const name of ["icon.jpg", "info.rm", "pano.jpg"])
      fs.copyFileSync(path.join(data, "attic", name), path.join(data, name));
    fs.rmSync(path.join(data, "hall", "second.jpg"));
    publish(tour, site);
    const served = await serve(site);
    const session = await openPage(browser, served.url);
    const emptyRoom = [expect.iconCentres[0][0], Math.round(76.8 * 3 + 38)];
    const missingLines = () => session.stderr.filter((l) =>
      l.startsWith("ostrivane: 'data/hall/second.jpg': cannot load picture")).length;
    const openRoom = async (at, index, colour, what) => {
      await session.page.mouse.move(...at);
      await session.page.mouse.down();
      await session.waitForStdout(`Button ${index} pressed!`);
      await session.page.mouse.up();
      await session.waitForPixel(openX, openY, colour, what);
    };
    try {
      await session.firstFrame();
      await session.waitForPixel(openX, openY, expect.title, "the menu's title");
      await controlled(session);
      await openRoom(emptyRoom, 3, expect.attic, "the room in data/");
      await backToMenu(session);
      await openRoom(expect.iconCentres[0], 0, expect.splitRight, "the hall");
      await session.waitFor("the missing picture named online", async () => missingLines() === 1);
      await backToMenu(session);

      await setOffline(session, served, true);
      await reload(session);
      session.stdout.length = 0;
      await openRoom(emptyRoom, 3, expect.attic, "the room in data/ offline");
      await backToMenu(session);
      await openRoom(expect.iconCentres[0], 0, expect.splitRight, "the hall offline");
      await session.waitFor("the missing picture named offline", async () => missingLines() === 2);
      assert.equal(await visible(session, "[data-notice]"), false, `no line on a room not kept: ${session.stderr}`);
    } finally {
      await session.close();
      await served.close();
    }
  });

  test("a new publication replaces the kept one on the next visit, its old cache deleted", async () => {
    const { tour, site, served } = await publishedShared("again");
    const session = await openPage(browser, served.url);
    try {
      await session.firstFrame();
      await session.waitForPixel(openX, openY, expect.title, "the first publication's title");
      await controlled(session);
      // The same tour with another title picture, published over the first.
      fs.copyFileSync(path.join(toursDir, "upright/data/title.jpg"), path.join(tour, "data/title.jpg"));
      publish(tour, site);
      await session.page.goto(served.url);
      await waitAcrossReloads("the new title", async () =>
        near(await session.pixel(700, 150), expect.upright.topRight));
      await waitAcrossReloads("one cache left", async () =>
        (await session.page.evaluate(() => caches.keys())).length === 1);
    } finally {
      await session.close();
      await served.close();
    }
  });

  test("opened from file:// the page says how to serve the tour", async () => {
    const site = path.join(scratch, "file-site");
    publish(path.join(toursDir, "shared"), site);
    const session = await openPage(browser, `file://${site}/index.html`);
    try {
      const text = await session.page.$eval("#status", (e) => e.textContent);
      assert.match(text, /must be opened from a web server.*python3 -m http\.server --bind 127\.0\.0\.1 /);
      assert.equal(await visible(session, "[data-keep]"), false);
    } finally {
      await session.close();
    }
  });
});

describe("phones", () => {
  let shared;
  before(async () => (shared = await publishedShared("phones")));
  after(async () => shared && (await shared.served.close()));

  test("an upright phone is asked to turn, until it turns or the hint is tapped", async () => {
    const session = await openPage(browser, shared.served.url, devices.phoneUpright);
    try {
      await session.firstFrame();
      const text = await session.page.$eval("[data-hint]", (e) => e.textContent);
      assert.equal(text, "Turn your phone for a larger view");
      assert.equal(await visible(session, "[data-hint]"), true);
      await session.page.setViewport(devices.phoneSideways);
      await session.waitFor("the hint gone sideways", async () => !(await visible(session, "[data-hint]")));
      await session.page.setViewport(devices.phoneUpright);
      await session.waitFor("the hint back upright", () => visible(session, "[data-hint]"));
      const box = await session.page.$eval("[data-hint]", (e) => {
        const r = e.getBoundingClientRect();
        return [r.left + r.width / 2, r.top + r.height / 2];
      });
      await session.page.touchscreen.tap(...box.map(Math.round));
      await session.waitFor("the hint gone once tapped", async () => !(await visible(session, "[data-hint]")));
      await session.page.setViewport(devices.phoneSideways);
      await session.page.setViewport(devices.phoneUpright);
      await new Promise((resolve) => setTimeout(resolve, 300));
      assert.equal(await visible(session, "[data-hint]"), false);
    } finally {
      await session.close();
    }
  });

  test("the page's buttons never cover the title's text, in any window's shape", async () => {
    const shapes = [devices.window, devices.phoneUpright, devices.phoneSideways, devices.tablet,
                    devices.laptop, { width: 1100, height: 900 }, { width: 1024, height: 800 },
                    { width: 1180, height: 768 }];
    const session = await openPage(browser, shared.served.url);
    try {
      await session.firstFrame();
      await session.waitFor("the Keep for offline button", () => visible(session, "[data-keep]"));
      for (const shape of shapes) {
        await session.page.setViewport(shape);
        await new Promise((resolve) => setTimeout(resolve, 100));
        const box = await session.canvasBox();
        const text = {
          left: box.left + kTitleText.left * box.scale, right: box.left + kTitleText.right * box.scale,
          top: box.top + kTitleText.top * box.scale, bottom: box.top + kTitleText.bottom * box.scale,
        };
        const buttons = await session.page.$$eval("#controls button", (list) => list
          .filter((b) => b.getBoundingClientRect().width > 0)
          .map((b) => {
            const r = b.getBoundingClientRect();
            return { name: b.textContent.trim() || b.getAttribute("aria-label"),
                     left: r.left, top: r.top, right: r.right, bottom: r.bottom };
          }));
        assert.equal(buttons.length, 2, `${JSON.stringify(shape)}: ${JSON.stringify(buttons)}`);
        for (const b of buttons) {
          const where = `${b.name} at ${JSON.stringify(b)} in ${shape.width}x${shape.height}`;
          const overlaps = b.left < text.right && b.right > text.left && b.top < text.bottom &&
                           b.bottom > text.top;
          assert.ok(!overlaps, `${where} covers the title's text ${JSON.stringify(text)}`);
          assert.ok(b.left >= 0 && b.top >= 0 && b.right <= shape.width && b.bottom <= shape.height,
                    `${where} is not all in the window`);
        }
      }
    } finally {
      await session.close();
    }
  });

  test("without the Fullscreen API the button shows the tour alone by CSS, and back", async () => {
    const session = await openPage(browser, "about:blank", devices.phoneSideways);
    try {
      await session.page.evaluateOnNewDocument(() => {
        for (const name of ["fullscreenEnabled", "webkitFullscreenEnabled"])
          Object.defineProperty(Document.prototype, name, { get: () => false, configurable: true });
        Element.prototype.requestFullscreen = undefined;
        Element.prototype.webkitRequestFullscreen = undefined;
      });
      await session.page.goto(shared.served.url);
      await session.firstFrame();
      // Once Keep for offline shows, the controls stay where they are.
      await session.waitFor("the Keep for offline button", () => visible(session, "[data-keep]"));
      assert.equal(await visible(session, "#fullscreen"), true);
      await session.page.click("#fullscreen");
      const state = () => session.page.evaluate(() => {
        const r = document.getElementById("tour").getBoundingClientRect();
        return { on: document.documentElement.classList.contains("page-fullscreen"),
                 position: getComputedStyle(document.getElementById("tour")).position,
                 label: document.getElementById("fullscreen").getAttribute("aria-label"),
                 keep: getComputedStyle(document.getElementById("keep")).display,
                 box: [r.left, r.top, r.width, r.height].map(Math.round) };
      });
      const on = await state();
      assert.deepEqual({ ...on, box: undefined },
                       { on: true, position: "fixed", label: "Leave full screen", keep: "none", box: undefined });
      // The whole height of the sideways phone, at 4:3, centred.
      assert.deepEqual(on.box, [Math.round((844 - 520) / 2), 0, 520, 390]);
      await session.page.click("#fullscreen");
      const off = await state();
      assert.equal(off.on, false);
      assert.equal(off.label, "Full screen");
      assert.equal(off.position, "absolute");
    } finally {
      await session.close();
    }
  });

  test("a finger's swipe turns the view by its own length, a mouse drag five times as far", async () => {
    const session = await openPage(browser, shared.served.url,
                                   { width: 1024, height: 768, hasTouch: true });
    try {
      await session.firstFrame();
      await session.waitForPixel(openX, openY, expect.title, "the menu's title");
      await chooseRoom(session, 0);
      // The first column nearer the split panorama's right colour than its left.
      const seam = async () => {
        const row = await session.shot(0, 400, 1024, 1);
        const distance = (a, b) => a.reduce((sum, v, i) => sum + (v - b[i]) ** 2, 0);
        for (let x = 0; x < 1024; ++x)
          if (distance(row.at(x, 0), expect.splitRight) < distance(row.at(x, 0), expect.splitLeft))
            return x;
        return -1;
      };
      const seamAt = (x, what) => session.waitFor(`${what}: the seam at ${x}`, async (seen) => {
        const got = await seam();
        seen.text = `seam at ${got}`;
        return Math.abs(got - x) <= 4;
      });
      await seamAt(512, "at rest");
      const swiped = await session.swipe(300, 500, 60, 0, 6);
      await seamAt(512 + swiped, `a swipe of ${swiped}`);
      const { mouse } = session.page;
      await mouse.move(400, 500);
      await mouse.down();
      await mouse.move(420, 500, { steps: 4 });
      await mouse.up();
      await seamAt(512 + swiped + 20 * 5, "then a mouse drag of 20");
    } finally {
      await session.close();
    }
  });
});
