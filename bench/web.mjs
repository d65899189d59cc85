// The page's figures, as rows of docs/benchmarks.md: the folder's transfer size gzipped, and the
// time from navigation to the oracle's first frame in headless Chromium on 127.0.0.1, on a laptop's
// screen and on a phone's with its processor slowed 4 times. Each start is a first visit, in a
// browser context of its own.
// Usage: node web.mjs PAGE_FOLDER
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { Browser, serve } from '../tests/web/browser.mjs';

const folder = resolve(process.argv[2] ?? 'build-web');
const runs = 7;

const files = ['index.html', 'page.js', 'kivo.js', 'kivo.wasm', 'Kivo.mdb'];
const gzipped = files.reduce((sum, file) => sum + gzipSync(readFileSync(`${folder}/${file}`), { level: 9 }).length, 0);
const plain = files.reduce((sum, file) => sum + readFileSync(`${folder}/${file}`).length, 0);
const mb = bytes => (bytes / 1e6).toFixed(2);
const met = ok => (ok ? 'yes' : '**no**');
console.log(`| page: the folder's transfer size, gzipped | at most 8 MB | ${mb(gzipped)} MB (${mb(plain)} MB as stored; ` +
            `${files.join(', ')}) | ${met(gzipped <= 8e6)} |`);

async function firstFrame(browser, url, phone) {
    const page = phone ? await browser.newPage(390, 844, true, true) : await browser.newPage(1280, 800, false, true);
    if (phone)
        await page.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    await page.navigate(url);
    await page.until('window.kivo && kivo.firstFrame.Form1 > 0', 60);
    const time = await page.evaluate('kivo.firstFrame.Form1');
    await page.close();
    return time;
}

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const server = await serve(folder);
const browser = new Browser();
try {
    for (const [name, phone, target] of [['a laptop\'s screen, 1280×800', false, 1500],
                                         ['a phone\'s screen, 390×844 at 3×, processor slowed 4×', true, 4000]]) {
        const times = [];
        for (let run = 0; run < runs; run++)
            times.push(await firstFrame(browser, server.url, phone));
        const worst = Math.max(...times);
        console.log(`| page: navigation to the oracle's first frame, headless Chromium on 127.0.0.1, ${name} | ` +
                    `under ${target / 1000} s | ${(median(times) / 1000).toFixed(2)} s (median of ${runs} first visits; ` +
                    `slowest ${(worst / 1000).toFixed(2)} s) | ${met(median(times) <= target)} |`);
    }
} finally {
    await browser.close();
    server.close();
}
