// bench/web.sh's measurements in headless chromium: the time from opening the page to the programs being
// ready (the page's body gets data-ready, the milliseconds since the navigation started), from disk and
// over http; and mfprint -p of examples/kv6045.mf run in the page, against the native time in KV_NATIVE
// (seconds). Each is the median of KV_RUNS runs.
"use strict";

const {spawn} = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");

const build = process.env.KV_BUILD;
const runs = Number(process.env.KV_RUNS || 21);
const native = Number(process.env.KV_NATIVE);
const {chromium} = require(path.join(build, "web-test", "node_modules", "playwright-core"));
const pageFile = path.join(build, "web", "index.html");
const example = path.join(__dirname, "..", "..", "examples", "kv6045.mf");

const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};
const verdict = (value, goal) => (value <= goal ? "" : "  ABOVE THE GOAL");

async function main() {
  const server = spawn("/usr/bin/python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                                            path.dirname(pageFile)], {stdio: ["ignore", "pipe", "ignore"]});
  const url = await new Promise((resolve) => {
    let text = "";
    server.stdout.on("data", (d) => {
      text += d;
      const m = /port (\d+)/.exec(text);
      if (m) resolve(`http://127.0.0.1:${m[1]}/index.html`);
    });
  });
  const root = process.getuid && process.getuid() === 0;
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium", chromiumSandbox: !root,
    args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
  try {
    for (const [where, address] of [["from disk", `file://${pageFile}`], ["over http", url]]) {
      const times = [];
      for (let i = 0; i < runs; ++i) {
        const context = await browser.newContext();
        const page = await context.newPage();
        await page.goto(address);
        await page.waitForSelector("body[data-ready]");
        times.push(Number(await page.getAttribute("body", "data-ready")));
        await context.close();
      }
      const ready = median(times);
      console.log(`  ready ${where.padEnd(10)} ${ready.toFixed(0).padStart(6)} ms (goal: 1000 or less)${verdict(ready, 1000)}`);
    }

    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(`file://${pageFile}`);
    await page.waitForSelector("body[data-ready]");
    const bytes = Array.from(fs.readFileSync(example));
    const inPage = await page.evaluate(({bytes, runs}) => {
      window.kvPage.openBytes("kv6045.mf", new Uint8Array(bytes));
      const times = [];
      let lines = 0;
      for (let i = 0; i < runs; ++i) {
        const start = performance.now();
        const result = window.kvRun("mfprint", ["-p", "kv6045.mf"]);
        times.push(performance.now() - start);
        if (result.status !== 0) throw new Error(result.err);
        lines = new TextDecoder().decode(result.out).split("\n").length - 1;
      }
      times.sort((a, b) => a - b);
      return {ms: times[(times.length - 1) >> 1], lines};
    }, {bytes, runs});
    await context.close();
    const ratio = inPage.ms / (native * 1000);
    console.log(`mfprint -p examples/kv6045.mf (${inPage.lines} lines)`);
    console.log(`  in the page          ${inPage.ms.toFixed(2).padStart(7)} ms`);
    console.log(`  native, from a shell ${(native * 1000).toFixed(2).padStart(7)} ms`);
    console.log(`page / native: ${ratio.toFixed(2)} (goal: 3.0 or less)${verdict(ratio, 3)}`);
  } finally {
    await browser.close();
    server.kill();
  }
}

main().catch((e) => {
  console.error(`bench: ${e.message}`);
  process.exit(1);
});
