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
// the paths asked for, in order.
export async function serve(...given) {
  const roots = given.map((root) => path.resolve(root));
  const served = { bytes: 0, paths: [] };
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
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (name.endsWith("/")) name += "index.html";
    served.paths.push(name);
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
      "--disable-features=Translate,OptimizationHints,MediaRouter,AutofillServerCommunication",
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

// One page of the program: its standard output (console.log) and standard error
// (console.warn and console.error from the program) as lines, and its pixels.
export async function openPage(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  const session = { page, stdout: [], stderr: [], errors: [] };
  page.on("console", (message) => {
    if (message.type() === "log") session.stdout.push(message.text());
    else session.stderr.push(message.text());
  });
  page.on("pageerror", (error) => session.errors.push(error.message));
  session.close = () => context.close().catch(() => {});

  // The window's pixels in the rectangle, as { width, height, at(x, y) -> [r, g, b] }.
  session.shot = async (x = 0, y = 0, width = 1024, height = 768) => {
    const png = PNG.sync.read(
      Buffer.from(await page.screenshot({ clip: { x, y, width, height }, type: "png" })));
    return {
      width: png.width,
      height: png.height,
      at: (px, py) => {
        const i = (py * png.width + px) * 4;
        return [png.data[i], png.data[i + 1], png.data[i + 2]];
      },
    };
  };
  session.pixel = async (x, y) => (await session.shot(x, y, 1, 1)).at(0, 0);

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
  await page.goto(url);
  return session;
}

export function near(a, b, tolerance = 16) {
  return a.every((v, i) => Math.abs(v - b[i]) <= tolerance);
}
