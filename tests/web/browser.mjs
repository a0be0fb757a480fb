// The browser side of the web tests and benchmark: a static HTTP server on 127.0.0.1 that
// counts the bytes it serves, and Debian's Chromium, headless, drawing WebGL2 with
// SwiftShader, driven through puppeteer-core.
import http from "node:http";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { PNG } from "pngjs";

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".wasm": "application/wasm",
  ".jpg": "image/jpeg",
  ".png": "image/png",
};

// Serves, on a free port of 127.0.0.1, the files of the first of roots that has the asked
// path (and nothing outside them). served.bytes counts the body bytes sent, served.paths
// the paths asked for, in order. served.delay, when set, is asked of each path before its
// answer is sent: a promise it returns holds the answer until it settles.
export async function serve(...given) {
  const roots = given.map((root) => path.resolve(root));
  const served = { bytes: 0, paths: [], delay: null };
  // The network cut from the server's side: while served.offline is set, every connection
  // is dropped unanswered (served.refused counts them), as a host out of reach would.
  served.offline = false;
  served.refused = 0;
  const find = async (name) => {
    for (const root of roots) {
      const file = path.join(root, name);
      if (!file.startsWith(root + path.sep)) return null;
      try {
        if ((await fs.promises.stat(file)).isFile()) return file;
      } catch {}
    }
    return null;
  };
  const server = http.createServer(async (request, response) => {
    if (served.offline) {
      served.refused += 1;
      request.socket.destroy();
      return;
    }
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (name.endsWith("/")) name += "index.html";
    served.paths.push(name);
    if (served.delay) await served.delay(name);
    const file = await find(name);
    const body = file && (await fs.promises.readFile(file).catch(() => null));
    if (!body) {
      response.writeHead(404).end();
      return;
    }
    served.bytes += body.length;
    response.writeHead(200, {
      "Content-Type": kTypes[path.extname(file)] || "application/octet-stream",
      "Content-Length": body.length,
      "Cache-Control": "no-store",
    });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  served.url = `http://127.0.0.1:${server.address().port}/`;
  served.close = () => new Promise((resolve) => server.close(resolve));
  return served;
}

// Debian's Chromium, headless, with a fresh profile, no sandbox (tests run as root in CI)
// and none of its own network traffic: only the local server is ever asked for anything.
// Nor does it load its address bar's pop-up (a page of its own, some 200 files) into every
// new window: that took both cores and the GPU thread for a second beside each page opened,
// the tour's and the benchmark's bare page alike.
export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "ostrivane-chromium-"));
  const browser = await puppeteer.launch({
    executablePath: process.env.OSTRIVANE_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    userDataDir: profile,
    args: [
      "--no-sandbox",
      "--disable-dev-shm-usage",
      "--use-angle=swiftshader",
      "--enable-unsafe-swiftshader",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-default-apps",
      "--disable-extensions",
      "--disable-domain-reliability",
      "--disable-client-side-phishing-detection",
      "--no-first-run",
      "--no-default-browser-check",
      "--metrics-recording-only",
      "--no-pings",
      "--disable-features=Translate,OptimizationHints,MediaRouter,AutofillServerCommunication,WebUIOmniboxPopup,WebUIOmniboxFullPopup,WebUIOmniboxAimPopup,PreloadTopChromeWebUI",
      "--window-size=1100,900",
    ],
    defaultViewport: { width: 1100, height: 900 },
  });
  const close = async () => {
    await browser.close().catch(() => {});
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// The devices the tests emulate: a window exactly the program's size, phones held upright
// and sideways, a tablet, and a low laptop window.
export const devices = {
  window: { width: 1024, height: 768 },
  phoneUpright: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  phoneSideways: { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
                   isLandscape: true },
  tablet: { width: 1024, height: 1366, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
  laptop: { width: 1280, height: 650, deviceScaleFactor: 1 },
};
const kProgramWidth = 1024;

// One page of the program: its standard output (console.log) and standard error
// (console.warn and console.error from the program) as lines, and its pixels. Positions
// given to the session (shot, pixel, point, tap, swipe) are the program's window pixels,
// mapped onto the canvas wherever the page shows it. network, if given, is the network the
// browser emulates for the page: { latency (ms), downloadThroughput, uploadThroughput
// (bytes per second) }. prepare, if given, runs with the page before it opens the address
// (to set what the page finds at its start, with page.evaluateOnNewDocument).
export async function openPage(browser, url, device = devices.window, network = null,
                               prepare = null) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(device);
  const session = { page, stdout: [], stderr: [], errors: [] };
  page.on("console", (message) => {
    if (message.type() === "log") session.stdout.push(message.text());
    else session.stderr.push(message.text());
  });
  page.on("pageerror", (error) => session.errors.push(error.message));
  session.close = () => context.close().catch(() => {});

  // Where the canvas is shown, in CSS pixels, and how many of them a window pixel takes.
  session.canvasBox = async () => {
    const box = await page.$eval("#canvas", (c) => {
      const r = c.getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    });
    return { ...box, scale: box.width / kProgramWidth };
  };
  // A window pixel's centre in CSS pixels.
  session.point = async (x, y) => {
    const box = await session.canvasBox();
    return [box.left + (x + 0.5) * box.scale, box.top + (y + 0.5) * box.scale];
  };
  // The window's pixels in the rectangle, as { width, height, at(x, y) -> [r, g, b] } in
  // window pixels (each read at its centre on the screen).
  session.shot = async (x = 0, y = 0, width = 1024, height = 768) => {
    const box = await session.canvasBox();
    // Whole CSS pixels that cover the rectangle.
    const left = Math.floor(box.left + x * box.scale), top = Math.floor(box.top + y * box.scale);
    const right = Math.ceil(box.left + (x + width) * box.scale);
    const bottom = Math.ceil(box.top + (y + height) * box.scale);
    const clip = { x: left, y: top, width: right - left, height: bottom - top };
    const png = PNG.sync.read(Buffer.from(await page.screenshot({ clip, type: "png" })));
    const sx = png.width / clip.width, sy = png.height / clip.height;
    return {
      width,
      height,
      at: (px, py) => {
        const cssX = box.left + (x + px + 0.5) * box.scale - left;
        const cssY = box.top + (y + py + 0.5) * box.scale - top;
        const cx = Math.min(png.width - 1, Math.floor(cssX * sx));
        const cy = Math.min(png.height - 1, Math.floor(cssY * sy));
        const i = (cy * png.width + cx) * 4;
        return [png.data[i], png.data[i + 1], png.data[i + 2]];
      },
    };
  };
  session.pixel = async (x, y) => (await session.shot(x, y, 1, 1)).at(0, 0);
  // A finger: a tap, and a swipe from (x, y) by dx, dy in steps, lifted at its end. The
  // browser gives touches in whole CSS pixels, so a finger lands on the whole CSS pixel
  // nearest the window pixel asked for; swipe returns how far across it went in window
  // pixels as the program sees them.
  const cssPoint = async (x, y) => (await session.point(x, y)).map(Math.round);
  session.tap = async (x, y) => page.touchscreen.tap(...(await cssPoint(x, y)));
  session.swipe = async (x, y, dx, dy = 0, steps = 4) => {
    const box = await session.canvasBox();
    const [sx, sy] = await cssPoint(x, y);
    const [ex, ey] = await cssPoint(x + dx, y + dy);
    await page.touchscreen.touchStart(sx, sy);
    for (let i = 1; i <= steps; ++i)
      await page.touchscreen.touchMove(Math.round(sx + ((ex - sx) * i) / steps),
                                       Math.round(sy + ((ey - sy) * i) / steps));
    await page.touchscreen.touchEnd();
    const seen = (css) => Math.floor(((css - Math.round(box.left)) / box.width) * kProgramWidth);
    return seen(ex) - seen(sx);
  };

  // The browser's memory for the page after a garbage collection: the JavaScript heap (with
  // the array buffers behind it, where the browser counts them) and the WebAssembly heap, in
  // bytes; and the files left in the program's in-memory file system under data/.
  session.memory = async () => {
    const cdp = await page.createCDPSession();
    try {
      await cdp.send("HeapProfiler.collectGarbage");
      const heap = await cdp.send("Runtime.getHeapUsage");
      const program = await page.evaluate(() => {
        const files = [];
        const walk = (dir) => {
          for (const name of Module.FS.readdir(dir)) {
            if (name === "." || name === "..") continue;
            const at = `${dir}/${name}`;
            if (Module.FS.isDir(Module.FS.stat(at).mode)) walk(at);
            else files.push(at);
          }
        };
        if (Module.FS.analyzePath("/data").exists) walk("/data");
        return { wasm: Module.memoryBytes(), files };
      });
      const js = heap.usedSize + (heap.embedderHeapUsedSize || 0) + (heap.backingStorageSize || 0);
      return { js, wasm: program.wasm, total: js + program.wasm, tourFiles: program.files };
    } finally {
      await cdp.detach();
    }
  };

  // Waits until check(seen) is true; check says what it saw in seen.text, which a
  // timeout reports along with what was awaited.
  session.waitFor = async (what, check, timeoutMs = 30000) => {
    const end = Date.now() + timeoutMs;
    const seen = { text: "" };
    for (;;) {
      if (session.errors.length) throw new Error(`page error while waiting for ${what}: ${session.errors}`);
      if (await check(seen)) return;
      if (Date.now() > end)
        throw new Error(`timed out waiting for ${what}; last seen: ${seen.text}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  };
  session.waitForPixel = (x, y, colour, what, tolerance = 16) =>
    session.waitFor(what, async (seen) => {
      const got = await session.pixel(x, y);
      seen.text = `(${got}) at (${x}, ${y})`;
      return near(got, colour, tolerance);
    });
  session.waitForStdout = (line, what = `"${line}" on the console`) =>
    session.waitFor(what, async (seen) => {
      seen.text = JSON.stringify(session.stdout);
      return session.stdout.includes(line);
    });
  // Resolves once the program has drawn its first frame, its input handlers in place.
  session.firstFrame = () => page.waitForFunction(() => window.Module && Module.firstFrameTime,
                                                  { timeout: 30000, polling: 50 });
  if (network) {
    const cdp = await page.createCDPSession();
    await cdp.send("Network.enable");
    await cdp.send("Network.emulateNetworkConditions", { offline: false, ...network });
  }
  if (prepare) await prepare(page);
  await page.goto(url);
  return session;
}

// For openPage's prepare: the browser's own emulation of a visitor who asks to save data
// (navigator.connection.saveData), under which the page fetches nothing ahead.
export async function sparingData(page) {
  await (await page.createCDPSession()).send("Emulation.setDataSaverOverride",
                                             { dataSaverEnabled: true });
}

export function near(a, b, tolerance = 16) {
  return a.every((v, i) => Math.abs(v - b[i]) <= tolerance);
}

// The page's memory after one room choice and after n, on the tests' shared tour (as
// expect, its expectations.json, describes it): each choice presses a room's icon, waits for
// its panorama and returns to the menu. Returns { one, last } as session.memory gives them.
export async function memoryOverRoomChoices(session, expect, n = 50) {
  const [openX, openY] = expect.openSpot;
  await session.waitForPixel(openX, openY, expect.title, "the menu's title");
  await chooseRooms(session, expect, 0, 1);
  const one = await session.memory();
  await chooseRooms(session, expect, 1, n);
  return { one, last: await session.memory() };
}

// The resident memory, in bytes, of the browser's renderer processes (/proc/PID/status): what
// a page takes in its renderer, JavaScript, WebAssembly, decoded pictures and all. Measured
// in a browser of its own for each page, the other renderers it keeps stay alike.
export function pageRendererBytes(browser) {
  const root = browser.process().pid;
  const parent = new Map();
  for (const pid of fs.readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      parent.set(Number(pid), Number(/^PPid:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${pid}/status`, "utf8"))[1]));
    } catch {}
  }
  let bytes = 0;
  for (const pid of parent.keys()) {
    let at = pid;
    while (at > 1 && at !== root) at = parent.get(at);
    if (at !== root) continue;
    try {
      if (!fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("--type=renderer")) continue;
      const rss = /^VmRSS:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${pid}/status`, "utf8"));
      if (rss) bytes += Number(rss[1]) * 1024;
    } catch {}
  }
  return bytes;
}

// The renderers' resident memory after each count of room changes in marks (ascending), in
// a browser of its own: on the tour at url (the tests' memory tour, as expect describes it),
// each change presses the other room's icon, waits for its panorama and goes back to the
// menu by the return button; or, with bare set, on tests/web/bare_rooms.html served at url
// (with the memory tour), which only fetches, decodes, uploads, draws and deletes the same
// two pictures in turn. Returns the bytes by mark.
export async function memoryOverRoomChanges(url, expect, marks, bare = false) {
  const { browser, close } = await launch();
  const rooms = expect.memory.rooms;
  try {
    const pictures = "?picture=data/mars/pano.jpg&picture=data/moon/pano.jpg";
    const session = await openPage(browser, bare ? `${url}bare_rooms.html${pictures}` : url);
    const [openX, openY] = expect.openSpot;
    const { mouse } = session.page;
    const change = async (k) => {
      if (bare) return session.page.evaluate(() => bare.change(1));
      await mouse.move(...expect.iconCentres[k % 2]);
      await mouse.down();
      await session.waitForPixel(openX, openY, rooms[k % 2], `room ${k % 2}'s panorama`, 40);
      await mouse.up();
      await mouse.move(...expect.returnSpot);
      await mouse.down();
      await session.waitForPixel(openX, openY, expect.title, "the menu's title");
      await mouse.up();
    };
    if (bare) await session.page.waitForFunction(() => window.bare && bare.change, { polling: 50 });
    else await session.waitForPixel(openX, openY, expect.title, "the menu's title");
    const bytes = [];
    for (let k = 0; k < marks[marks.length - 1]; ++k) {
      await change(k);
      if (marks.includes(k + 1)) bytes.push(pageRendererBytes(browser));
    }
    return bytes;
  } finally {
    await close();
  }
}

// Presses room k's icon (of three, on the tests' shared tour as expect describes it), waits
// for its panorama and returns to the menu, k from first up to n - 1.
export async function chooseRooms(session, expect, first, n) {
  const { mouse } = session.page;
  const [openX, openY] = expect.openSpot;
  const rooms = [expect.splitRight, expect.library, expect.attic];  // at openSpot
  const show = (colour, what) => session.waitForPixel(openX, openY, colour, what);
  for (let k = first; k < n; ++k) {
    const presses = session.stdout.length;
    await mouse.move(...expect.iconCentres[k % 3]);
    await mouse.down();
    await session.waitFor(`choice ${k}`, async () => session.stdout.length === presses + 1);
    await mouse.up();
    await show(rooms[k % 3], `room ${k % 3}'s panorama`);
    await mouse.move(...expect.returnSpot);
    await mouse.down();
    await show(expect.title, "the menu's title");
    await mouse.up();
  }
}
