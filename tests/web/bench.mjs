// The web edition's benchmark, in one headless Chromium and one run, as ratios against a
// bare page (bare.html) that loads the same program bytes and draws one textured quad:
//   - time from navigation to the menu's first picture (the site's poster, or the program's
//     first frame where that comes first), against a page that shows one picture, the poster
//     (bare_picture.html);
//   - time from navigation to the first menu frame, against the bare page's first frame;
//   - the viewer's frame time (animation frame to animation frame, and the part of it the
//     frame's own work takes), against the bare page's;
//   - bytes fetched before the first menu frame, against the program and the files its page
//     preloads (the menu's, and the first room's description and first panorama);
//   - the browser's memory for the page (JavaScript and WebAssembly heaps) after 50 room
//     choices, against its value after one, on the tests' shared tour;
//   - shown, not held to a goal: the first frames again over an emulated network, 80 ms
//     away at 32 Mbit/s, as a visitor fetches a published site; and a reload's first frame
//     with no network, from what the first visit kept, against that first visit's;
//   - loading (loadingRows): a room's first frame with its other panorama large, against
//     every panorama loaded up front; a room's first frame from an idle menu, against one
//     chosen at once; the renderer's resident memory over 150 changes between two rooms of
//     photo-sized panoramas against a bare page doing only what a change needs
//     (bare_rooms.html); frames drawn in two idle seconds; the program's bytes gzipped.
//   - sphere rooms (sphereRows), on a room of two 8192-pixel spheres published by TOOL: the
//     frame interval while the view turns, against the bare page's; the room's first frame
//     opened by its address, against fetching, decoding and uploading its current point's
//     tiles (bare_tiles.html); shown: a walk by the keyboard's button to the first frame of
//     the other sphere.
// Goals: 1.3, 1.3 and 1.1; the .wasm at most 1 MB gzipped; memory at most 8 MiB more;
// loading: ratios at most 1, 8 MiB, 2 frames, 250 KiB; spheres: 1.5 and 1.1.
//   node bench.mjs PAGE TOURS SITE [TOOL]   (SITE: a tour's site, the sample tour's by
//   default; TOURS/large-sphere as web_test_tours --large-sphere writes it, for TOOL)
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";
import os from "node:os";
import { launch, memoryOverRoomChanges, memoryOverRoomChoices, openPage, serve }
  from "./browser.mjs";

const [pageDir, toursDir, siteDir, tool] = process.argv.slice(2);
if (!pageDir || !toursDir || !siteDir) {
  console.error("usage: node bench.mjs PAGE TOURS SITE");
  process.exit(2);
}
const here = path.dirname(fileURLToPath(import.meta.url));
const kRuns = 7;
const kFrames = 120;
const kMemoryRounds = 3;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const size = (file) => fs.statSync(file).size;
// In the page: when the picture with this elementtiming identifier was first painted (ms
// from navigation), or Infinity where it never was within five seconds.
const shownAt = (id) => new Promise((resolve) => {
  setTimeout(() => resolve(Infinity), 5000);
  new PerformanceObserver((list) => {
    const entry = list.getEntries().find((e) => e.identifier === id);
    if (entry) resolve(entry.renderTime || entry.loadTime);
  }).observe({ type: "element", buffered: true });
});

// The files the menu reads before it draws: the room list, each room's icon, the title
// and the return button's picture.
// The bytes of every file of the site that its page names to fetch at once: the poster, the
// menu's files and the first room's, which the page asks for up front by design.
function preloadedBytes() {
  const page = fs.readFileSync(path.join(siteDir, "index.html"), "utf8");
  const files = [...page.matchAll(/<link rel="preload" href="((?:data\/|poster)[^"]+)" as="(?:fetch|image)"/g)]
    .map((m) => m[1]);
  const ahead = /<script type="application\/json" data-ahead>(.*)<\/script>/.exec(page);
  if (ahead) files.push(...JSON.parse(ahead[1]));
  let bytes = 0;
  for (const file of files) {
    try {
      bytes += size(path.join(siteDir, ...file.split("/").map(decodeURIComponent)));
    } catch {}
  }
  return bytes;
}

function menuBytes() {
  const data = path.join(siteDir, "data");
  const rooms = fs.readFileSync(path.join(data, "rooms.inf"), "latin1").split("\n")
    .map((line) => line.replace(/\r$/, "")).filter((line) => line !== "");
  let bytes = size(path.join(data, "rooms.inf"));
  for (const name of ["title.jpg", "menu.jpg", ...rooms.map((r) => `${r}/icon.jpg`)]) {
    try {
      bytes += size(path.join(data, name));
    } catch {}
  }
  return bytes;
}

const { browser, close } = await launch();
// The site as published (its page names the menu's files for the browser to fetch at once),
// the bare page beside it.
const served = await serve(here, siteDir, pageDir);
try {
  const first = { ours: [], bare: [] };
  const picture = { ours: [], bare: [] };
  const fetched = [];
  const frames = { ours: [], bare: [] };
  for (let run = 0; run < kRuns; ++run) {
    // The bare page.
    let session = await openPage(browser, `${served.url}bare.html`);
    await session.page.waitForFunction((n) => bare.frames.length > n, { polling: 100 }, kFrames);
    const b = await session.page.evaluate(() => ({
      first: bare.firstFrameTime, frames: bare.frames,
    }));
    first.bare.push(b.first);
    frames.bare.push(b.frames.slice(-kFrames));
    await session.close();

    // The bare picture page: one picture, the site's poster.
    session = await openPage(browser, `${served.url}bare_picture.html`);
    picture.bare.push(await session.page.evaluate(shownAt, "picture"));
    await session.close();

    // The program, to its first menu frame and then in the first room's viewer. The first
    // picture of the menu a visitor sees is the poster, or the program's frame where that
    // comes first.
    const before = served.bytes;
    session = await openPage(browser, served.url);
    await session.firstFrame();
    fetched.push(served.bytes - before);
    first.ours.push(await session.page.evaluate(() => Module.firstFrameTime));
    picture.ours.push(Math.min(first.ours[first.ours.length - 1],
                               await session.page.evaluate(shownAt, "poster")));
    await session.page.mouse.move(100, 38);
    await session.page.mouse.down();
    await session.waitForStdout("Button 0 pressed!");
    await session.page.mouse.up();
    await session.page.mouse.move(600, 400);
    // A page with nothing changing draws no frames: the view turns, an arrow key held.
    await session.page.keyboard.down("ArrowLeft");
    await session.page.evaluate((n) => new Promise((resolve) => {
      const seen = [];
      Module.onSwap = (began, swapped) => {
        seen.push([began, swapped]);
        if (seen.length === n + 10) {
          Module.onSwap = null;
          resolve();
        }
      };
      window.benchFrames = seen;
    }), kFrames);
    await session.page.keyboard.up("ArrowLeft");
    frames.ours.push((await session.page.evaluate(() => benchFrames)).slice(-kFrames));
    await session.close();
  }

  // The first frames over the emulated network.
  const kNetwork = { latency: 80, downloadThroughput: 4e6, uploadThroughput: 1e6 };
  const kNetworkRuns = 5;
  const overNetwork = { ours: [], bare: [] };
  for (let run = 0; run < kNetworkRuns; ++run) {
    let session = await openPage(browser, `${served.url}bare.html`, undefined, kNetwork);
    await session.page.waitForFunction(() => bare.firstFrameTime, { polling: 100, timeout: 60000 });
    overNetwork.bare.push(await session.page.evaluate(() => bare.firstFrameTime));
    await session.close();
    session = await openPage(browser, served.url, undefined, kNetwork);
    await session.firstFrame();
    overNetwork.ours.push(await session.page.evaluate(() => Module.firstFrameTime));
    await session.close();
  }

  const interval = (list) => median(list.slice(1).map((f, i) => f[0] - list[i][0]));
  const work = (list) => median(list.map(([began, done]) => done - began));
  const firstOurs = median(first.ours), firstBare = median(first.bare);
  const intervalOurs = median(frames.ours.map(interval)), intervalBare = median(frames.bare.map(interval));
  const workOurs = median(frames.ours.map(work)), workBare = median(frames.bare.map(work));
  const program = ["index.html", "ostrivane.js", "ostrivane.wasm"].reduce(
    (sum, f) => sum + size(path.join(pageDir, f)), 0);
  const wasmGzip = zlib.gzipSync(fs.readFileSync(path.join(pageDir, "ostrivane.wasm")), { level: 9 }).length;
  const line = (what, ratio, goal, detail) =>
    console.log(`${what.padEnd(44)} ${ratio.toFixed(2).padStart(6)}  (goal <= ${goal})  ${detail}`);
  console.log(`web benchmark: medians of ${kRuns} runs, ${kFrames} frames each, headless Chromium (SwiftShader)`);
  const pictureOurs = median(picture.ours), pictureBare = median(picture.bare);
  line("menu's first picture (poster) / bare picture", pictureOurs / pictureBare, "1.3",
       `${pictureOurs.toFixed(0)} ms / ${pictureBare.toFixed(0)} ms`);
  line("first menu frame / bare page's first frame", firstOurs / firstBare, "1.3",
       `${firstOurs.toFixed(0)} ms / ${firstBare.toFixed(0)} ms`);
  line("viewer frame interval / bare page's", intervalOurs / intervalBare, "1.3",
       `${intervalOurs.toFixed(2)} ms / ${intervalBare.toFixed(2)} ms`);
  // The page's clock is coarsened to 0.1 ms, so the bare page's own work (two GL calls)
  // reads as about 0: this is shown, not held to a ratio.
  console.log(`${"viewer frame work, animation frame to swap".padEnd(44)} ${workOurs.toFixed(1).padStart(6)} ms  (bare page: ${workBare.toFixed(1)} ms)`);
  line("bytes before first menu frame / program+preloaded", median(fetched) / (program + preloadedBytes()), "1.1",
       `${median(fetched)} / ${program} + ${preloadedBytes()} (menu alone ${menuBytes()})`);
  console.log(`ostrivane.wasm gzipped: ${wasmGzip} bytes (goal <= 1048576)`);
  const netOurs = median(overNetwork.ours), netBare = median(overNetwork.bare);
  console.log(`${"first menu frame, 80 ms away at 32 Mbit/s".padEnd(44)} ${(netOurs / netBare).toFixed(2).padStart(6)}  ` +
              `(shown)        ${netOurs.toFixed(0)} ms / ${netBare.toFixed(0)} ms, medians of ${kNetworkRuns}`);
  // The first menu frame of a reload with no network, from what the first visit kept (the
  // service worker's cache), against the first visit's own over the local server.
  const kept = { offline: [], online: [] };
  for (let run = 0; run < kNetworkRuns; ++run) {
    const session = await openPage(browser, served.url);
    try {
      await session.firstFrame();
      kept.online.push(await session.page.evaluate(() => Module.firstFrameTime));
      await session.page.waitForFunction(() => navigator.serviceWorker.controller,
                                         { timeout: 30000, polling: 100 });
      const cdp = await session.page.createCDPSession();
      await cdp.send("Network.enable");
      await cdp.send("Network.emulateNetworkConditions",
                     { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
      served.offline = true;
      await session.page.reload();
      await session.firstFrame();
      kept.offline.push(await session.page.evaluate(() => Module.firstFrameTime));
    } finally {
      served.offline = false;
      await session.close();
    }
  }
  const keptOffline = median(kept.offline), keptOnline = median(kept.online);
  console.log(`${"first menu frame offline / first visit's".padEnd(44)} ${(keptOffline / keptOnline).toFixed(2).padStart(6)}  ` +
              `(shown)        ${keptOffline.toFixed(0)} ms / ${keptOnline.toFixed(0)} ms, medians of ${kNetworkRuns}`);
  // The page's memory after 50 room choices against after one, on the shared tour.
  const expect = JSON.parse(fs.readFileSync(path.join(toursDir, "expectations.json"), "utf8"));
  const tour = await serve(pageDir, path.join(toursDir, "shared"));
  const session = await openPage(browser, tour.url);
  const { one, last } = await memoryOverRoomChoices(session, expect).finally(async () => {
    await session.close();
    await tour.close();
  });
  const mib = (bytes) => (bytes / 1048576).toFixed(1);
  console.log(`${"memory after 50 room choices - after 1".padEnd(44)} ${mib(last.total - one.total).padStart(6)} MiB  (goal <= 8)  ` +
              `${mib(last.total)} MiB / ${mib(one.total)} MiB (JavaScript ${mib(last.js)}, WebAssembly ${mib(last.wasm)})`);
  await loadingRows(expect, line, mib);
  if (tool) await sphereRows(line, intervalBare);
  else console.log("sphere rooms: not measured (no TOOL given to publish their tour)");
} finally {
  await served.close();
  await close();
}

// The loading rows, on the shared tour: a room's first frame with its other panorama large,
// loaded in the background against loaded up front (the page's Module.loadEveryPanorama);
// a room chosen from a menu left idle (its first files fetched ahead) against one chosen at
// once; the renderer's resident memory over room changes on the memory tour, against the bare
// page's; frames drawn in two idle seconds; the program's bytes.
async function loadingRows(expect, line, mib) {
  const tour = fs.mkdtempSync(path.join(os.tmpdir(), "ostrivane-bench-"));
  fs.cpSync(path.join(toursDir, "shared"), tour, { recursive: true });
  const server = await serve(pageDir, tour);
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  try {
    await writeLargePanorama(path.join(tour, "data/hall/second.jpg"));
    // From the press on room index's icon to the room's first frame: the frame that makes
    // the choice swaps once the room is loaded, the viewer's first frame after it.
    const firstFrame = async (session, index) => {
      await session.page.evaluate(() => {
        window.pressedAt = 0;
        window.roomSwaps = [];
        window.addEventListener("mousedown", () => { window.pressedAt = performance.now(); },
                                { capture: true, once: true });
        Module.onSwap = (began, swapped) => { if (window.pressedAt) window.roomSwaps.push(swapped); };
      });
      await session.page.mouse.move(...expect.iconCentres[index]);
      await session.page.mouse.down();
      await session.page.waitForFunction(() => window.roomSwaps.length >= 2, { polling: 10, timeout: 60000 });
      await session.page.mouse.up();
      return session.page.evaluate(() => window.roomSwaps[1] - window.pressedAt);
    };
    const open = async (eager) => {
      // The page makes its Module object itself: the flag is set on it as it is made.
      const upFront = (page) => page.evaluateOnNewDocument(() => {
        Object.defineProperty(window, "Module", {
          configurable: true,
          get() { return this.benchModule; },
          set(module) {
            module.loadEveryPanorama = true;
            this.benchModule = module;
          },
        });
      });
      const session = await openPage(browser, server.url, undefined, null, eager && upFront);
      await session.waitForPixel(...expect.openSpot, expect.title, "the menu's title");
      return session;
    };
    const times = { eager: [], lazy: [], atOnce: [], idle: [] };
    for (let run = 0; run < 5; ++run) {
      for (const eager of [true, false]) {
        const session = await open(eager);
        await session.page.mouse.move(...expect.openSpot);
        times[eager ? "eager" : "lazy"].push(await firstFrame(session, 0));
        await session.close();
      }
      let session = await open(false);
      times.atOnce.push(await firstFrame(session, 2));
      await session.close();
      session = await open(false);
      await session.page.mouse.move(...expect.openSpot);
      await sleep(1000);
      await session.page.waitForFunction(() => Module.menuRooms.length > 0, { polling: 50 });
      await session.waitFor("the rooms fetched ahead", async () =>
        server.paths.includes("/data/attic/pano.jpg"));
      times.idle.push(await firstFrame(session, 2));
      await session.close();
    }
    const lazy = median(times.lazy), eager = median(times.eager);
    line("room's first frame, other panorama large: background / up front", lazy / eager, "1",
         `${lazy.toFixed(0)} ms / ${eager.toFixed(0)} ms`);
    const idle = median(times.idle), atOnce = median(times.atOnce);
    line("room's first frame from an idle menu / chosen at once", idle / atOnce, "1",
         `${idle.toFixed(0)} ms / ${atOnce.toFixed(0)} ms`);

    // Frames drawn in two idle seconds, on the menu and in the viewer.
    const session = await open(false);
    const idleFrames = async () => {
      await session.page.mouse.move(...expect.openSpot);
      await sleep(500);
      await session.page.evaluate(() => { window.idleSwaps = 0; Module.onSwap = () => ++window.idleSwaps; });
      await sleep(2000);
      return session.page.evaluate(() => window.idleSwaps);
    };
    const onMenu = await idleFrames();
    await firstFrame(session, 1);
    const inViewer = await idleFrames();
    console.log(`${"frames drawn in 2 idle seconds, menu / viewer".padEnd(44)} ${String(onMenu).padStart(3)} / ${inViewer}  (goal <= 2)`);
    await session.close();

    // The renderer's resident memory over room changes between two rooms of one 2048 by
    // 1024 panorama each, served with no-store, each change a press on the other room's icon
    // and one on the return button; against a bare page that only fetches, decodes, uploads,
    // draws and deletes the same two pictures in turn. Each in a browser of its own, after 1,
    // 50, 100 and 150 changes; the rounds' medians of the growth from 1 to 150.
    const memoryTour = await serve(pageDir, here, path.join(toursDir, "memory"));
    try {
      const marks = [1, 50, 100, 150];
      const growth = { tour: [], bare: [] };
      const rows = {};
      for (let round = 0; round < kMemoryRounds; ++round)
        for (const kind of ["tour", "bare"]) {
          const bytes = await memoryOverRoomChanges(memoryTour.url, expect, marks, kind === "bare");
          growth[kind].push(bytes[3] - bytes[0]);
          rows[kind] = bytes;
        }
      for (const kind of ["tour", "bare"])
        console.log(`${`renderer's memory, ${kind === "tour" ? "the tour" : "bare page"}, after ${marks.join("/")}`.padEnd(44)} ` +
                    `${rows[kind].map(mib).join(" / ")} MiB (last round)`);
      const tourGrowth = median(growth.tour), bareGrowth = median(growth.bare);
      console.log(`${"renderer's growth over 150 changes, tour - bare".padEnd(44)} ${mib(tourGrowth - bareGrowth).padStart(6)} MiB  (goal <= 8)  ` +
                  `${mib(tourGrowth)} MiB / ${mib(bareGrowth)} MiB, medians of ${kMemoryRounds}`);
    } finally {
      await memoryTour.close();
    }

    let raw = 0, gzipped = 0;
    for (const f of ["ostrivane.js", "ostrivane.wasm"]) {
      const bytes = fs.readFileSync(path.join(pageDir, f));
      raw += bytes.length;
      gzipped += zlib.gzipSync(bytes, { level: 9 }).length;
    }
    console.log(`${"program (ostrivane.js + .wasm), gzip -9".padEnd(44)} ${(gzipped / 1024).toFixed(0).padStart(6)} KiB  (goal <= 250)  ${(raw / 1024).toFixed(0)} KiB raw`);
  } finally {
    await server.close();
    fs.rmSync(tour, { recursive: true, force: true });
  }
}

// A 4096 by 2048 JPEG of noise, as a large panorama: drawn and encoded by the browser.
async function writeLargePanorama(file) {
  const session = await openPage(browser, "about:blank");
  try {
    const base64 = await session.page.evaluate(() => {
      const canvas = document.createElement("canvas");
      canvas.width = 4096;
      canvas.height = 2048;
      const context = canvas.getContext("2d");
      const image = context.createImageData(4096, 2048);
      for (let i = 0; i < image.data.length; ++i) image.data[i] = (i * 2654435761) >>> 24;
      context.putImageData(image, 0, 0);
      return canvas.toDataURL("image/jpeg", 0.9).split(",")[1];
    });
    fs.writeFileSync(file, Buffer.from(base64, "base64"));
  } finally {
    await session.close();
  }
}

// The sphere rows, on TOURS/large-sphere published by TOOL into a scratch folder.
async function sphereRows(line, intervalBare) {
  const { spawnSync } = await import("node:child_process");
  const site = fs.mkdtempSync(path.join(os.tmpdir(), "ostrivane-bench-sphere-"));
  fs.rmdirSync(site);
  const made = spawnSync(tool, ["web", path.join(toursDir, "large-sphere"), "-o", site,
                                "--program", pageDir], { encoding: "utf8" });
  if (made.status !== 0) throw new Error(`ostrivane-tour web: ${made.stderr}`);
  const server = await serve(here, site);
  const tiles = fs.readFileSync(path.join(site, "data/globe/sphere.rm"), "utf8").split("\n")
    .slice(3, 11).map((name) => `data/globe/${name}`);
  const address = "#room=globe&point=0&heading=0&pitch=0&fov=90";
  const first = { ours: [], bare: [] }, intervals = [], walks = [];
  try {
    for (let run = 0; run < kRuns; ++run) {
      let session = await openPage(browser, `${server.url}bare_tiles.html?tiles=${tiles.join(",")}`);
      await session.page.waitForFunction(() => bare.firstFrameTime, { polling: 50, timeout: 60000 });
      first.bare.push(await session.page.evaluate(() => bare.firstFrameTime));
      await session.close();

      session = await openPage(browser, server.url + address);
      await session.firstFrame();
      first.ours.push(await session.page.evaluate(() => Module.firstFrameTime));
      // Every tile of both spheres in, then the view turned by a held arrow key.
      const otherSphere = () => server.paths.filter((p) => /\/globe\/s1-/.test(p)).length;
      for (let wait = 0; otherSphere() < 8 * (run + 1) && wait < 600; ++wait)
        await new Promise((resolve) => setTimeout(resolve, 100));
      await new Promise((resolve) => setTimeout(resolve, 3000));
      await session.page.mouse.move(600, 200);
      await session.page.keyboard.down("ArrowLeft");
      const seen = await session.page.evaluate((n) => new Promise((resolve) => {
        const swaps = [];
        Module.onSwap = (began, swapped) => {
          swaps.push([began, swapped]);
          if (swaps.length === n + 10) {
            Module.onSwap = null;
            resolve(swaps.slice(-n));
          }
        };
      }), kFrames);
      await session.page.keyboard.up("ArrowLeft");
      intervals.push(median(seen.slice(1).map((f, i) => f[0] - seen[i][0])));
      // A walk by the keyboard's button: from the press to the other sphere's first frame.
      const walked = await session.page.evaluate(() => new Promise((resolve) => {
        const button = document.querySelector('[data-walk="1"]');
        const pressed = performance.now();
        const shown = Module.address.show;
        Module.address.show = function (screen, room, point) {
          shown.apply(this, arguments);
          if (point === 1) {
            Module.address.show = shown;
            resolve(performance.now() - pressed);
          }
        };
        button.click();
      }));
      walks.push(walked);
      await session.close();
    }
  } finally {
    await server.close();
    fs.rmSync(site, { recursive: true, force: true });
  }
  const ours = median(first.ours), bareFirst = median(first.bare);
  line("sphere room frame interval / bare page's", median(intervals) / intervalBare, "1.5",
       `${median(intervals).toFixed(2)} ms / ${intervalBare.toFixed(2)} ms`);
  line("sphere room's first frame / its tiles bare", ours / bareFirst, "1.1",
       `${ours.toFixed(0)} ms / ${bareFirst.toFixed(0)} ms (8 tiles of 2048 by 2048)`);
  console.log(`${"a walk to the other sphere's first frame".padEnd(44)} ${median(walks).toFixed(0).padStart(6)} ms  (shown)`);
}
