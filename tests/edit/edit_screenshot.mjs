// The README's picture of the editor, made from the real page: `ostrivane-tour edit` on a
// copy of the sample's photos, the Reading Room selected, once its tour is built and the
// preview has drawn.
// Usage: node tests/edit/edit_screenshot.mjs OSTRIVANE_TOUR SAMPLE_PHOTOS OUT.png
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch } from "../web/browser.mjs";
import { startEditor } from "./edit_workspace.mjs";

const [tool, photos, out] = process.argv.slice(2);
if (!tool || !photos || !out) {
  console.error("usage: node edit_screenshot.mjs OSTRIVANE_TOUR SAMPLE_PHOTOS OUT.png");
  process.exit(2);
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "ostrivane-edit-shot-"));
  fs.cpSync(photos, path.join(dir, "library"), { recursive: true });
  const editor = await startEditor(tool, path.join(dir, "library", "library.toml"));
  const { browser, close } = await launch();
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1600, height: 1000 });
    await page.goto(editor.url);
    const built = () => page.waitForFunction(
      () => document.querySelector("[data-build-state]").classList.contains("built"), { timeout: 120000 });
    await built();
    // The rooms' list and the plan are drawn again as events come: each press is the
    // element's own, found afresh.
    const press = (selector) => page.waitForFunction((s) => {
      const e = document.querySelector(s);
      if (e) e.dispatchEvent(new MouseEvent("click", { bubbles: true }));
      return Boolean(e);
    }, { timeout: 60000 }, selector);
    await press('[data-rooms] [data-room-index="1"]');
    await page.waitForSelector('[data-plan] [data-room="1"][data-point="1"]');
    const box = await page.waitForFunction(() => {
      const e = document.querySelector('[data-plan] [data-room="1"][data-point="1"]');
      const r = e && e.getBoundingClientRect();
      return r && { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    });
    const { x, y } = await box.jsonValue();
    await page.mouse.click(x, y);
    // A heading typed in, saved and built; the preview follows, facing it.
    await page.click("[data-heading]", { clickCount: 3 });
    await page.keyboard.type("160");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => {
      const frame = document.querySelector("[data-preview]");
      const w = frame && frame.contentWindow;
      // The address counts from the panorama's column 0: heading 160 on the plan is 20 there.
      return w && /point=1&heading=20$/.test(w.location.hash) && w.Module && w.Module.firstFrameTime;
    }, { timeout: 60000 });
    await new Promise((done) => setTimeout(done, 1500));
    await page.screenshot({ path: out });
  } finally {
    await close();
    await editor.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
