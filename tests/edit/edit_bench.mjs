// How long an edit takes to show in the editor's preview: from the PATCH's reply to the first
// frame of the rebuilt tour in the preview's frame, on a tour of 5 rooms and 20 photos, beside
// the floor measured in the same run (a plain GET's round trip to the same server).
// Usage: node tests/edit/edit_bench.mjs OSTRIVANE_TOUR [ROUNDS]
import fs from "node:fs";
import { launch } from "../web/browser.mjs";
import { startEditor, writeWorkspace } from "./edit_workspace.mjs";

const tool = process.argv[2];
const rounds = Number(process.argv[3] || 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The preview frame's first frame, in ms since the epoch, once its address carries `build`.
const firstFrameAfter = (page, build) => page.waitForFunction((b) => {
  const frame = document.querySelector("[data-preview]");
  if (!frame.getAttribute("src") || !frame.getAttribute("src").includes(`build=${b}`)) return false;
  const w = frame.contentWindow;  // the new document's, not the one it replaces
  return w.location.search === `?build=${b}` && w.Module && w.Module.firstFrameTime && w.performance.timeOrigin + w.Module.firstFrameTime;
}, { timeout: 60000, polling: 10 }, build).then((h) => h.jsonValue());

async function main() {
  const rooms = [["Hall", 4], ["Study", 4], ["Kitchen", 4], ["Garden", 4], ["Attic", 4]];
  const { dir, description } = writeWorkspace(rooms);
  const editor = await startEditor(tool, description);
  const { browser, close } = await launch();
  try {
    const page = await browser.newPage();
    await page.goto(editor.url);
    await page.waitForSelector('[data-plan] [data-point="3"]');
    await page.waitForFunction(() => document.querySelector("[data-build-state]").classList.contains("built"),
                               { timeout: 60000 });
    const toPreview = [], toBuilt = [], patches = [], floor = [];
    for (let k = 0; k < rounds; ++k) {
      const build = await page.evaluate(() => Number(new URL(document.querySelector("[data-preview]").src).searchParams.get("build") || 0));
      await page.evaluate(() => document.querySelector('[data-plan] [data-point="1"]').focus());
      await page.keyboard.press(k % 2 ? "ArrowLeft" : "ArrowRight");
      const shown = await firstFrameAfter(page, build + 1);
      const { lastSentAt, lastReplyAt, builtAt } = await page.evaluate(() => window.ostrivaneEdit);
      patches.push(lastReplyAt - lastSentAt);
      toPreview.push(shown - lastReplyAt);
      toBuilt.push(builtAt - lastReplyAt);
      floor.push(await page.evaluate(async () => {
        const start = performance.now();
        await (await fetch("/edit.css", { cache: "no-store" })).text();
        return performance.now() - start;
      }));
    }
    const m = median(toPreview), f = median(floor);
    console.log(`edit to preview (5 rooms, 20 photos): median ${m.toFixed(0)} ms over ${rounds} edits ` +
                `(goal <= 1000 ms), the build's event ${median(toBuilt).toFixed(0)} ms after the ` +
                `reply; the PATCH itself ${median(patches).toFixed(0)} ms; floor, a GET's round trip: ${f.toFixed(1)} ms; ratio ${(m / f).toFixed(0)}`);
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
