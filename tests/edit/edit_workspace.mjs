// What the editor's page test and benchmark share: a folder holding a description and its
// photos (PNG panoramas, 2:1, a colour band per quarter turn so that a heading shows), and the
// real `ostrivane-tour edit` started on it, its address read from its first line.
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const require = createRequire(new URL("../web/package.json", import.meta.url));
const { PNG } = require("pngjs");

// A 2:1 panorama, a colour per quarter of its width, tinted by shade so that photos differ.
function writePanorama(file, shade) {
  const png = new PNG({ width: 256, height: 128 });
  const quarters = [[200, 40, 40], [40, 200, 40], [40, 40, 200], [200, 200, 40]];
  for (let y = 0; y < png.height; ++y)
    for (let x = 0; x < png.width; ++x) {
      const i = (y * png.width + x) * 4;
      const c = quarters[Math.floor((x * 4) / png.width)];
      png.data.set([(c[0] + shade) % 256, c[1], (c[2] + shade) % 256, 255], i);
    }
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, PNG.sync.write(png));
}

// A folder with tour.toml: rooms given as [name, points], each point a photo in a row two
// units apart, the first two linked. Returns { dir, description }.
export function writeWorkspace(rooms) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "ostrivane-edit-page-"));
  let text = '# A tour for the editor\'s page\ntitle = "Page Test"\n';
  rooms.forEach(([name, count], r) => {
    const folder = name.toLowerCase();
    text += `\n[[room]]\nname = "${name}"\n` + (count > 1 ? "links = [[0, 1]]\n" : "");
    for (let p = 0; p < count; ++p) {
      const photo = `photos/${folder}/${folder}-${p + 1}.png`;
      writePanorama(path.join(dir, photo), 30 * r + 7 * p);
      text += `\n  [[room.point]]\n  photo = "${photo}"\n  at = [${2 * p}, 0]\n`;
    }
  });
  const description = path.join(dir, "tour.toml");
  fs.writeFileSync(description, text);
  return { dir, description };
}

// `ostrivane-tour edit DESCRIPTION --no-browser`, resolved with { url, stop } once it prints
// its address; rejects when it ends first or says nothing for 30 s.
export function startEditor(tool, description) {
  const child = spawn(tool, ["edit", description, "--no-browser"], { stdio: ["ignore", "pipe", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (d) => { stderr += d; });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`edit printed no address: ${stderr}`)), 30000);
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      const m = /(http:\/\/127\.0\.0\.1:\d+\/\?key=[0-9a-f]+)/.exec(out);
      if (!m) return;
      clearTimeout(timer);
      const stop = () => new Promise((done) => {
        if (child.exitCode !== null) return done(child.exitCode);
        child.once("exit", (code) => done(code));
        child.kill("SIGTERM");
      });
      resolve({ url: m[1], origin: new URL(m[1]).origin, stop, stderr: () => stderr });
    });
    child.once("exit", (code) => reject(new Error(`edit ended (${code}): ${stderr}`)));
  });
}
