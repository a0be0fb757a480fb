// The browser side of the web tests and benchmark: a static HTTP server on 127.0.0.1 that
// counts the bytes it serves, and Debian's Chromium, headless, drawing WebGL2 with
// SwiftShader, driven through puppeteer-core.
import http from "node:http";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".wasm": "application/wasm",
  ".jpg": "image/jpeg",
  ".png": "image/png",
};

// Serves the files under root (and nothing outside it) on a free port of 127.0.0.1.
// served.bytes counts the body bytes sent, served.paths the paths asked for.
export async function serve(root) {
  const served = { bytes: 0, paths: [] };
  const server = http.createServer((request, response) => {
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (name.endsWith("/")) name += "index.html";
    const file = path.join(root, name);
    served.paths.push(name);
    if (!file.startsWith(path.resolve(root) + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, body) => {
      if (error) {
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
