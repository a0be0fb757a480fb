// The web edition's benchmark, in one headless Chromium and one run, as ratios against a
// bare page (bare.html) that loads the same program bytes and draws one textured quad:
//   - time from navigation to the first menu frame, against the bare page's first frame;
//   - the viewer's frame time (animation frame to animation frame, and the part of it the
//     frame's own work takes), against the bare page's;
//   - bytes fetched before the first menu frame, against the program and the menu's files;
//   - the browser's memory for the page (JavaScript and WebAssembly heaps) after 50 room
//     choices, against its value after one, on the tests' shared tour;
//   - shown, not held to a goal: the first frames again over an emulated network, 80 ms
//     away at 32 Mbit/s, as a visitor fetches a published site; and a reload's first frame
//     with no network, from what the first visit kept, against that first visit's.
// Goals: 1.3, 1.3 and 1.1; the .wasm at most 1 MB gzipped; memory at most 8 MiB more.
//   node bench.mjs PAGE TOURS SITE    (SITE: a tour's site, the sample tour's by default)
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";
import { launch, memoryOverRoomChoices, openPage, serve } from "./browser.mjs";

const [pageDir, toursDir, siteDir] = process.argv.slice(2);
if (!pageDir || !toursDir || !siteDir) {
  console.error("usage: node bench.mjs PAGE TOURS SITE");
  process.exit(2);
}
const here = path.dirname(fileURLToPath(import.meta.url));
const kRuns = 7;
const kFrames = 120;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const size = (file) => fs.statSync(file).size;

// The files the menu reads before it draws: the room list, each room's icon, the title
// and the return button's picture.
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

    // The program, to its first menu frame and then in the first room's viewer.
    const before = served.bytes;
    session = await openPage(browser, served.url);
    await session.firstFrame();
    fetched.push(served.bytes - before);
    first.ours.push(await session.page.evaluate(() => Module.firstFrameTime));
    await session.page.mouse.move(100, 38);
    await session.page.mouse.down();
    await session.waitForStdout("Button 0 pressed!");
    await session.page.mouse.up();
    await session.page.mouse.move(600, 400);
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
  line("first menu frame / bare page's first frame", firstOurs / firstBare, "1.3",
       `${firstOurs.toFixed(0)} ms / ${firstBare.toFixed(0)} ms`);
  line("viewer frame interval / bare page's", intervalOurs / intervalBare, "1.3",
       `${intervalOurs.toFixed(2)} ms / ${intervalBare.toFixed(2)} ms`);
  // The page's clock is coarsened to 0.1 ms, so the bare page's own work (two GL calls)
  // reads as about 0: this is shown, not held to a ratio.
  console.log(`${"viewer frame work, animation frame to swap".padEnd(44)} ${workOurs.toFixed(1).padStart(6)} ms  (bare page: ${workBare.toFixed(1)} ms)`);
  line("bytes before first menu frame / program+menu", median(fetched) / (program + menuBytes()), "1.1",
       `${median(fetched)} / ${program} + ${menuBytes()}`);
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
} finally {
  await served.close();
  await close();
}
