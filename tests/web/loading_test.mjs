// The web edition's loading, on the tests' shared tour: a room's first frame waits only for
// its description and first panorama, the rest arrive between frames; an idle menu fetches
// each room's first files ahead (not where the visitor spares data); a page with nothing
// changing draws no frames; what a room change leaves behind is let go, also in the renderer's
// memory over many changes.
//   imported by web_test.mjs, with its arguments: PAGE TOURS SITE TOOL
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chooseRooms, launch, memoryOverRoomChanges, near, openPage, serve, sparingData } from "./browser.mjs";

const [pageDir, toursDir] = process.argv.slice(2);
const expect = JSON.parse(fs.readFileSync(path.join(toursDir, "expectations.json"), "utf8"));
const [openX, openY] = expect.openSpot;
const kPointOne = [217, 159];  // the hall's point 1 on the mini-map, seen from point 0
const kIdle = 1000;  // ms: "an idle second"

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A gate the test server holds a path's answer at until opened.
function gate() {
  let open;
  const opened = new Promise((resolve) => { open = resolve; });
  return { opened, open };
}

describe("loading", () => {
  let browser, closeBrowser;
  before(async () => ({ browser, close: closeBrowser } = await launch()));
  after(async () => closeBrowser && (await closeBrowser()));

  // Opens the tour in dir with the program from PAGE; held, if given, holds paths' answers.
  async function openTour(dir, { held = {}, prepare = null } = {}) {
    const served = await serve(pageDir, dir);
    served.delay = (name) => held[name] && held[name].opened;
    const session = await openPage(browser, served.url, undefined, null, prepare);
    session.served = served;
    const close = session.close;
    session.close = async () => {
      for (const g of Object.values(held)) g.open();
      await close();
      await served.close();
    };
    return session;
  }
  const shared = path.join(toursDir, "shared");

  // Counts the frames the program draws from now on; returns how to read the count.
  async function swapsCounted(session) {
    await session.page.evaluate(() => {
      window.swaps = 0;
      Module.onSwap = () => ++window.swaps;
    });
    return () => session.page.evaluate(() => window.swaps);
  }

  // Presses room index's icon until the program has taken the press.
  async function chooseRoom(session, index) {
    const { mouse } = session.page;
    const presses = session.stdout.length;
    await mouse.move(...expect.iconCentres[index]);
    await mouse.down();
    await session.waitFor(`room ${index} chosen`, async () => session.stdout.length > presses);
    await mouse.up();
  }

  test("a room's first frame waits only for its first panorama; a press on an arrived point shows it within two frames, fetching nothing", async () => {
    const held = { "/data/hall/second.jpg": gate() };
    const session = await openTour(shared, { held });
    try {
      await session.waitForPixel(openX, openY, expect.title, "the menu's title");
      await chooseRoom(session, 0);
      await session.waitForPixel(openX, openY, expect.splitRight, "the hall's first panorama");
      assert.ok(await session.page.evaluate(() => Module.loadingInBackground()),
                "the second panorama is still on its way");
      held["/data/hall/second.jpg"].open();
      await session.page.waitForFunction(() => !Module.loadingInBackground(), { polling: 50 });
      await sleep(kIdle);
      const asked = session.served.paths.length;
      const swaps = await swapsCounted(session);
      await session.page.mouse.move(...kPointOne);
      await session.page.mouse.down();
      await session.page.waitForFunction(() => window.swaps >= 2, { polling: 10 });
      const shown = await session.pixel(openX, openY);
      await session.page.mouse.up();
      assert.ok(near(shown, expect.hallSecond), `point 1's panorama within two frames: (${shown})`);
      assert.ok(await swaps() >= 2);
      assert.deepEqual(session.served.paths.slice(asked), [], "requests after the press");
    } finally {
      await session.close();
    }
  });

  test("a point pressed before its panorama arrives is current at once, shows no other picture, and shows its own on arrival", async () => {
    const held = { "/data/hall/second.jpg": gate() };
    const session = await openTour(shared, { held });
    try {
      await session.waitForPixel(openX, openY, expect.title, "the menu's title");
      await chooseRoom(session, 0);
      await session.waitForPixel(openX, openY, expect.splitRight, "the hall's first panorama");
      await session.page.mouse.move(...kPointOne);
      await session.page.mouse.down();
      // The mini-map centres on point 1 at once: point 0's white circle is now up and to
      // the left of the panel's centre.
      await session.waitFor("point 1 current on the mini-map", async (seen) => {
        const around = await session.shot(94, 80, 27, 27);
        let white = 0;
        for (let y = 0; y < 27; ++y)
          for (let x = 0; x < 27; ++x) if (around.at(x, y).every((v) => v > 200)) ++white;
        seen.text = `${white} white pixels round point 0`;
        return white > 20;
      });
      await session.page.mouse.up();
      const meanwhile = await session.pixel(openX, openY);
      assert.ok(!near(meanwhile, expect.splitLeft) && !near(meanwhile, expect.splitRight) &&
                !near(meanwhile, expect.hallSecond), `the panorama area meanwhile: (${meanwhile})`);
      held["/data/hall/second.jpg"].open();
      await session.waitForPixel(openX, openY, expect.hallSecond, "point 1's panorama on arrival");
    } finally {
      await session.close();
    }
  });

  test("a panorama missing from the site is named on the console when its loading fails", async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "ostrivane-loading-"));
    fs.cpSync(shared, dir, { recursive: true });
    fs.rmSync(path.join(dir, "data/hall/second.jpg"));
    const session = await openTour(dir);
    try {
      await session.waitForPixel(openX, openY, expect.title, "the menu's title");
      await chooseRoom(session, 0);
      await session.waitForPixel(openX, openY, expect.splitRight, "the hall's first panorama");
      await session.waitFor("the missing panorama's line", async (seen) => {
        seen.text = JSON.stringify(session.stderr);
        return session.stderr.some((line) =>
          line.includes("ostrivane: 'data/hall/second.jpg': cannot load picture"));
      });
    } finally {
      await session.close();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });

  test("a room chosen from a menu left idle opens with no request for its description or first panorama", async () => {
    const session = await openTour(shared);
    try {
      await session.waitForPixel(openX, openY, expect.title, "the menu's title");
      await sleep(kIdle);
      await session.waitFor("each room's first files fetched ahead", async (seen) => {
        seen.text = JSON.stringify(session.served.paths);
        return ["hall/info.rm", "hall/split.jpg", "library/info.rm", "library/pano.jpg",
                "attic/info.rm", "attic/pano.jpg"].every((p) => session.served.paths.includes(`/data/${p}`));
      });
      assert.ok(!session.served.paths.includes("/data/hall/second.jpg"), "only first panoramas");
      const asked = session.served.paths.length;
      await chooseRoom(session, 2);
      await session.waitForPixel(openX, openY, expect.attic, "the attic's panorama");
      assert.deepEqual(session.served.paths.slice(asked), [], "requests after the choice");
    } finally {
      await session.close();
    }
  });

  // The browser's own emulation of a visitor who asks to save data, and of a 2G connection
  // (a round trip of 1.45 s, which the browser reports as effectiveType "2g").
  const connections = {
    "Save-Data": sparingData,
    "2G": async (page) => {
      const cdp = await page.createCDPSession();
      await cdp.send("Network.enable");
      await cdp.send("Network.emulateNetworkConditions",
                     { offline: false, latency: 1450, downloadThroughput: -1, uploadThroughput: -1 });
    },
  };
  test("a visitor sparing data (Save-Data, or 2G) gets nothing fetched ahead; a pressed point's panorama comes then, with the bar", async () => {
    for (const [name, emulate] of Object.entries(connections)) {
      const held = { "/data/hall/second.jpg": gate() };
      const session = await openTour(shared, { held, prepare: emulate });
      const asked = (p) => session.served.paths.includes(p);
      try {
        assert.ok(await session.page.evaluate(() => Module.sparesData()), name);
        await session.waitForPixel(openX, openY, expect.title, "the menu's title");
        await sleep(kIdle + 500);
        assert.ok(!session.served.paths.some((p) => p.endsWith(".rm")),
                  `${name}: on the idle menu ${session.served.paths}`);
        await chooseRoom(session, 0);
        await session.waitForPixel(openX, openY, expect.splitRight, "the hall's first panorama");
        await sleep(kIdle);
        assert.ok(!asked("/data/hall/second.jpg"), `${name}: the room's other panorama`);
        await session.page.mouse.move(...kPointOne);
        await session.page.mouse.down();
        await session.waitFor("point 1's panorama asked for", async () => asked("/data/hall/second.jpg"));
        await session.page.mouse.up();
        await session.page.waitForSelector("[data-room-loading]:not([hidden])", { timeout: 5000 });
        held["/data/hall/second.jpg"].open();
        await session.waitForPixel(openX, openY, expect.hallSecond, "point 1's panorama");
        await session.page.waitForSelector("[data-room-loading][hidden]", { timeout: 5000 });
      } finally {
        await session.close();
      }
    }
  });

  test("a room slow to open shows a progress bar over the tour until its first frame", async () => {
    const held = { "/data/library/pano.jpg": gate() };
    const session = await openTour(shared, { held });
    const bar = () => session.page.$eval("[data-room-loading]", (b) => ({
      hidden: b.hidden, role: b.getAttribute("role"), now: Number(b.getAttribute("aria-valuenow")),
    }));
    try {
      await session.waitForPixel(openX, openY, expect.title, "the menu's title");
      assert.equal((await bar()).hidden, true, "hidden on the menu");
      await chooseRoom(session, 1);
      await session.page.waitForSelector("[data-room-loading]:not([hidden])", { timeout: 5000 });
      const loading = await bar();
      assert.equal(loading.role, "progressbar");
      assert.ok(loading.now > 0 && loading.now < 100, `aria-valuenow ${loading.now}`);
      held["/data/library/pano.jpg"].open();
      await session.waitForPixel(openX, openY, expect.library, "the library's panorama");
      assert.equal((await bar()).hidden, true, "hidden once the room shows");
    } finally {
      await session.close();
    }
  });

  test("nothing changing, nothing drawn: a couple of frames at most in two idle seconds, on the menu and in the viewer; a held arrow key turns on every frame", async () => {
    const session = await openTour(shared);
    try {
      const idleFrames = async (what) => {
        await sleep(500);
        const swaps = await swapsCounted(session);
        await sleep(2000);
        const n = await swaps();
        assert.ok(n <= 2, `${what}: ${n} frames in two idle seconds`);
      };
      await session.waitForPixel(openX, openY, expect.title, "the menu's title");
      await session.page.mouse.move(openX, openY);
      await idleFrames("menu");
      await chooseRoom(session, 0);
      await session.waitForPixel(openX, openY, expect.splitRight, "the hall's first panorama");
      await session.page.mouse.move(openX, openY);
      await idleFrames("viewer");
      // A key held: a frame on every animation frame the browser gives.
      const swaps = await swapsCounted(session);
      await session.page.evaluate(() => {
        window.animationFrames = 0;
        const count = () => {
          ++window.animationFrames;
          if (!window.stopCounting) requestAnimationFrame(count);
        };
        requestAnimationFrame(count);
      });
      await session.page.keyboard.down("ArrowLeft");
      await sleep(500);
      const [drawn, given] = await session.page.evaluate(() => {
        window.stopCounting = true;
        return [window.swaps, window.animationFrames];
      });
      await session.page.keyboard.up("ArrowLeft");
      assert.ok(drawn >= given - 2 && given >= 3, `${drawn} frames drawn of ${given} given`);
    } finally {
      await session.close();
    }
  });

  test("room changes leave no texture or decoded picture behind", async () => {
    const session = await openTour(shared);
    // What is held once all is quiet: the menu left idle holds each room's first panorama
    // fetched ahead, decoded, and nothing more.
    const left = async () => {
      await session.page.mouse.move(openX, openY);
      await sleep(kIdle);
      await session.page.waitForFunction(() => Module.decoded.size === 3, { polling: 50 });
      return session.page.evaluate(() => ({
        textures: Module.liveTextures(), decoded: [...Module.decoded.keys()].sort(),
      }));
    };
    try {
      await session.waitForPixel(openX, openY, expect.title, "the menu's title");
      await chooseRooms(session, expect, 0, 6);
      const early = await left();
      assert.deepEqual(early.decoded, ["data/attic/pano.jpg", "data/hall/split.jpg",
                                       "data/library/pano.jpg"]);
      await chooseRooms(session, expect, 6, 30);
      assert.deepEqual(await left(), early);
    } finally {
      await session.close();
    }
  });

  // Loosely: a picture left behind by each change (its file's bytes, 460 KiB, or its
  // decoded pixels, 8 MiB) would grow the renderer by 27 MiB to 480 MiB over 60 changes; the
  // bare page doing only what a change needs grows by about 5, and the tour by a few more.
  test("60 room changes between two photo-sized rooms grow the renderer's memory no more than 20 MiB beyond a bare page's", async () => {
    const here = path.dirname(fileURLToPath(import.meta.url));
    const served = await serve(pageDir, here, path.join(toursDir, "memory"));
    try {
      const [tourFirst, tourLast] = await memoryOverRoomChanges(served.url, expect, [1, 60]);
      const [bareFirst, bareLast] = await memoryOverRoomChanges(served.url, expect, [1, 60], true);
      const mib = (bytes) => (bytes / 1048576).toFixed(1);
      const beyond = tourLast - tourFirst - (bareLast - bareFirst);
      assert.ok(beyond <= 20 * 1048576,
                `the tour grew ${mib(tourLast - tourFirst)} MiB, the bare page ${mib(bareLast - bareFirst)}`);
    } finally {
      await served.close();
    }
  });
});
