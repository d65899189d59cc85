// The road through the page in headless Chromium, served from 127.0.0.1: the trick with keys and
// its answer read from the page's picture; the hotspot, the welcome box, the wizard's save and the
// credits, with the loading window's gauge as the browser drew it; a reload that shows the saved
// look; a click and a key while the credits' opening plays; phrase files of one's own, a damaged
// one refused and a friend's taken; then a phone's screen with the whole oracle on it.
// Every place is the program's own, as it reports its windows to the page.
// Usage: node road.mjs PAGE_FOLDER ARTIFACTS_FOLDER
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Browser, serve, sleep } from './browser.mjs';

const source = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const folder = resolve(process.argv[2] ?? 'build-web');
const artifacts = resolve(process.argv[3] ?? `${folder}/.build/web-artifacts`);
mkdirSync(artifacts, { recursive: true });

let passed = 0;
let failed = 0;

function check(condition, message) {
    if (!condition)
        throw new Error(message);
}

async function windowNamed(page, name) {
    return (await page.evaluate('kivo.windows()')).find(window => window.name === name || window.title === name);
}

async function waitWindow(page, name, seconds = 20) {
    await page.until(`kivo.windows().some(w => w.name === ${JSON.stringify(name)} || w.title === ${JSON.stringify(name)})`,
                     seconds);
    return windowNamed(page, name);
}

async function waitGone(page, name) {
    await page.until(`!kivo.windows().some(w => w.name === ${JSON.stringify(name)} || w.title === ${JSON.stringify(name)})`);
}

// A control of a window, on the page.
async function place(page, window, control) {
    const rect = (await windowNamed(page, window))?.controls[control];
    check(rect, `${window} shows no ${control}`);
    return page.evaluate(`kivo.onPage(${JSON.stringify(rect)})`);
}

function centre(rect) {
    return [rect.left + rect.width / 2, rect.top + rect.height / 2];
}

// The pixels of `rect` on the page's picture, with the device's scale.
function pixels(picture, rect, ratio = 1) {
    const all = [];
    for (let y = Math.ceil(rect.top * ratio); y < Math.floor((rect.top + rect.height) * ratio); y++) {
        for (let x = Math.ceil(rect.left * ratio); x < Math.floor((rect.left + rect.width) * ratio); x++)
            all.push({ x: x / ratio, y: y / ratio, rgb: picture.pixel(x, y) });
    }
    return all;
}

const white = ({ rgb: [r, g, b] }) => r > 200 && g > 200 && b > 200;
const bright = ({ rgb: [r, g, b] }) => (r + g + b) / 3 > 128;

function share(all, test) {
    return all.filter(test).length / all.length;
}

function differing(a, b) {
    return a.filter((pixel, i) => pixel.rgb.some((value, c) => Math.abs(value - b[i].rgb[c]) > 24)).length;
}

// The share of the gauge's bar in its middle row, where the rest of the row is the bar's empty
// groove; nothing where the row is not a gauge's.
function gaugeFill(picture, gauge) {
    const row = pixels(picture, { left: gauge.left + 3, top: Math.round(gauge.top + gauge.height / 2),
                                  width: gauge.width - 6, height: 1 });
    const groove = ({ rgb }) => Math.min(...rgb) > 200;
    const bar = row.findIndex(groove);
    if (bar < 0 || !row.slice(bar).every(groove))
        return null;
    return bar / row.length;
}

// Waits until `test` holds, looking again and again for `seconds`.
async function eventually(test, message, seconds = 10) {
    const end = Date.now() + seconds * 1000;
    while (!(await test())) {
        check(Date.now() < end, message);
        await sleep(100);
    }
}

async function startPage(browser, url, width, height, mobile = false) {
    const page = await browser.newPage(width, height, mobile);
    await page.navigate(url);
    await page.until('window.kivo && kivo.firstFrame.Form1 > 0', 60);
    return page;
}

async function road(browser, url) {
    const page = await startPage(browser, url, 1280, 800);
    await page.pictureFile(`${artifacts}/oracle.png`);

    // The trick, with keys only once the box has the focus.
    const box = await place(page, 'Form1', 'TxtP');
    const band = await place(page, 'Form1', 'lblResp');
    await page.click(...centre(box));
    const emptyBox = pixels(await page.picture(), box);
    const bandBefore = pixels(await page.picture(), band);
    await page.type(';Lisboa');
    await page.enter();
    await eventually(async () => differing(emptyBox, pixels(await page.picture(), box)) > 50,
                     'the box did not spell a question');
    passed++, console.log('ok: the box spells a question over the hidden answer');

    const beforeReveal = await page.picture();
    await page.click(...centre(await place(page, 'Form1', 'cmdPerg')));
    await sleep(2000);
    await page.pictureFile(`${artifacts}/mid-reveal.png`);
    const lit = Object.entries((await windowNamed(page, 'Form1')).controls).filter(([name]) => name.startsWith('PCT['));
    check(lit.length > 4, `only ${lit.length} flame boxes lit mid-reveal`);
    // Fire is bright where the picture beneath is dark.
    const boxes = await Promise.all(lit.map(([, rect]) => page.evaluate(`kivo.onPage(${JSON.stringify(rect)})`)));
    const picture = await page.picture();
    const gain = share(boxes.flatMap(rect => pixels(picture, rect)), bright) -
                 share(boxes.flatMap(rect => pixels(beforeReveal, rect)), bright);
    check(gain > 0.15, `no flame wall mid-reveal (${lit.length} boxes lit, brighter by ${gain})`);
    passed++, console.log('ok: a wall of flames rises over the answer band');

    // The answer stands alone in the band once the last flame is out: white letters, centred.
    await page.until(`!Object.keys(kivo.windows().find(w => w.name === 'Form1').controls).some(c => c.startsWith('PCT['))`);
    await sleep(100);
    const answer = pixels(await page.picture(), band);
    await page.pictureFile(`${artifacts}/answer.png`);
    check(answer.some(white), 'no answer uncovered in the band');
    check(!bandBefore.some(white), 'the band held letters before the reveal');
    const letters = answer.filter(white);
    const leftmost = Math.min(...letters.map(p => p.x)), rightmost = Math.max(...letters.map(p => p.x));
    const middle = (leftmost + rightmost) / 2;
    check(Math.abs(middle - (band.left + band.width / 2)) < 6, `the answer is not centred (${middle})`);
    check(rightmost - leftmost < band.width * 0.6, 'the answer is as wide as a canned sentence');
    passed++, console.log('ok: the hidden answer is uncovered, centred in the band');

    // The hidden entry, the welcome box, the wizard with bold ticked on its first page, and its save.
    const lookBefore = pixels(await page.picture(), await place(page, 'Form1', 'lbl'));
    // The loading window opens and closes within one handler: its gauge's place is taken as it
    // first paints.
    await page.evaluate(`(() => {
        const painted = kivo.module.kivoPainted;
        kivo.module.kivoPainted = name => {
            if (name === 'Frmcarrega' && !kivo.gauge)
                kivo.gauge = kivo.windows().find(w => w.name === name).controls.GG;
            painted(name);
        };
    })()`);
    await page.click(...centre(await place(page, 'Form1', 'lblopt')), 2);
    await waitWindow(page, 'Velmora Corporation');
    await page.pictureFile(`${artifacts}/welcome.png`);
    await page.startFrames();
    await page.enter();
    await waitWindow(page, 'FrmConfig');
    await waitGone(page, 'Frmcarrega');
    await sleep(300);
    const frames = await page.stopFrames();
    await page.pictureFile(`${artifacts}/wizard.png`);
    passed++, console.log('ok: the hotspot opens the welcome box, then the wizard');

    // The browser drew the gauge filling while the wizard listed the fonts, not only at the end.
    const gauge = await page.evaluate('kivo.gauge && kivo.onPage(kivo.gauge)');
    check(gauge, 'the loading window was never painted');
    const fills = frames.map(({ picture }) => gaugeFill(picture, gauge));
    const shown = fills.filter(fill => fill !== null);
    const partly = fills.findIndex(fill => fill > 0.1 && fill < 0.9);
    check(partly >= 0, `no frame showed the gauge partly filled (${shown.length} showed it: ${shown})`);
    check(shown.every((fill, i) => i === 0 || fill >= shown[i - 1]), `the gauge went back: ${shown}`);
    writeFileSync(`${artifacts}/loading.png`, frames[partly].png);
    passed++, console.log(`ok: the loading window's gauge fills as the fonts are listed (${shown.map(f => f.toFixed(2))})`);

    await page.click(...centre(await place(page, 'FrmConfig', 'ckbold')));
    for (const arrow of ['Next', 'Command2', 'Command5']) {
        await page.click(...centre(await place(page, 'FrmConfig', arrow)));
        await sleep(200);
    }
    const persisted = await page.evaluate('kivo.persisted');
    await page.click(...centre(await place(page, 'FrmConfig', 'cmdsim')));
    // The credits' opening goes through the browser's event loop: the page answers, and draws the
    // window shrunk, while the opening plays.
    let answers = 0;
    let during = null;
    for (const end = Date.now() + 20000; Date.now() < end;) {
        const credits = await windowNamed(page, 'frmAbout');
        if (credits?.controls.cmdOk)
            break;
        if (credits && ++answers === 2)
            during = await page.picture();
        await sleep(10);
    }
    check(answers >= 3, `the page answered ${answers} times only while the credits played their opening`);
    await sleep(200);
    await page.pictureFile(`${artifacts}/credits.png`);
    const credits = await windowNamed(page, 'frmAbout');
    check(credits?.controls.cmdOk, 'the credits did not end their opening');
    const creditsFrame = await page.evaluate(`kivo.onPage(${JSON.stringify(credits.frame)})`);
    check(differing(pixels(during, creditsFrame), pixels(await page.picture(), creditsFrame)) > 100,
          'the credits were drawn only at the end of their opening');
    await page.until(`kivo.persisted > ${persisted}`);
    await page.enter();
    await waitGone(page, 'frmAbout');
    await sleep(300);
    const lookSaved = pixels(await page.picture(), await place(page, 'Form1', 'lbl'));
    await page.pictureFile(`${artifacts}/oracle-saved.png`);
    passed++, console.log('ok: the wizard saves, and the credits play their opening and close on Enter');

    await page.reload();
    await page.until('window.kivo && kivo.firstFrame.Form1 > 0', 60);
    await sleep(300);
    const lbl = await place(page, 'Form1', 'lbl');
    const lookReloaded = pixels(await page.picture(), lbl);
    await page.pictureFile(`${artifacts}/oracle-reloaded.png`);
    check(lookSaved.length === lookReloaded.length && differing(lookSaved, lookReloaded) === 0,
          'the reload does not show the saved look');
    check(lookBefore.length !== lookSaved.length || differing(lookBefore, lookSaved) > 20, 'the look did not change');
    passed++, console.log('ok: a reload shows the saved look');
}

// The credits' OK clicked, or Enter pressed, while their opening still plays: as on a desktop, what
// a person does waits for the handler, and once the opening has played it closes the credits, at
// the first click or key.
async function inputDuringCredits(browser, url) {
    const page = await startPage(browser, url, 1280, 800);
    const ways = [
        ['a click on their OK', 'pointerdown', async () => {
            // Once the growing window covers the place where its OK is to show.
            for (let covered = false; !covered; await sleep(5)) {
                const credits = await windowNamed(page, 'frmAbout');
                check(credits && !credits.controls.cmdOk, 'the opening played to its end before a click could land');
                const [okLeft, okTop, okWidth, okHeight] = credits.hidden.cmdOk;
                const [left, top, width, height] = credits.client;
                covered = okLeft + okWidth / 2 < left + width && okTop + okHeight / 2 < top + height;
                if (covered)
                    await page.click(...centre(await page.evaluate(`kivo.onPage(${JSON.stringify(credits.hidden.cmdOk)})`)));
            }
        }],
        // Once the credits have the keyboard, as a key typed before would go to the window that had it.
        ['Enter', 'keydown', async () => {
            await page.until('kivo.windows().some(w => w.name === "frmAbout" && w.active)', 20);
            await page.enter();
        }],
    ];
    for (const [way, browserEvent, act] of ways) {
        await page.click(...centre(await place(page, 'Form1', 'lblopt')), 2);
        await waitWindow(page, 'Velmora Corporation');
        await page.enter();
        await waitWindow(page, 'FrmConfig');
        await waitGone(page, 'Frmcarrega');
        for (const arrow of ['Next', 'Command2', 'Command5']) {
            await page.click(...centre(await place(page, 'FrmConfig', arrow)));
            await sleep(200);
        }
        await page.click(...centre(await place(page, 'FrmConfig', 'cmdNao')));
        await waitWindow(page, 'frmAbout');
        // What the program shows as the input comes, read as the browser hands it to the page.
        await page.evaluate(`kivo.okAtInput = null; addEventListener(${JSON.stringify(browserEvent)}, () => {
            kivo.okAtInput = 'cmdOk' in kivo.windows().find(w => w.name === 'frmAbout').controls;
        }, { capture: true, once: true })`);
        await act();
        check((await page.evaluate('kivo.okAtInput')) === false, `the opening had played before ${way} came`);
        await waitGone(page, 'frmAbout');
        check((await windowNamed(page, 'Form1')).active, `the oracle is not active after ${way} closed the credits`);
        passed++, console.log(`ok: ${way} during the credits' opening closes them once it has played`);
    }
}

// A phone held upright: the whole oracle on the screen, and a tap bringing keys to the box.
async function phone(browser, url) {
    const page = await startPage(browser, url, 390, 844, true);
    await page.pictureFile(`${artifacts}/phone.png`);
    const oracle = await windowNamed(page, 'Form1');
    const frame = await page.evaluate(`kivo.onPage(${JSON.stringify(oracle.frame)})`);
    check(frame.left >= 0 && frame.top >= 0 && frame.left + frame.width <= 390 && frame.top + frame.height <= 844,
          `the oracle is not all on the phone's screen: ${JSON.stringify(frame)}`);
    const picture = await page.picture();
    check(share(pixels(picture, await place(page, 'Form1', 'cmdPerg'), 3), bright) > 0.5, 'the button is not drawn');
    const box = await place(page, 'Form1', 'TxtP');
    const emptyBox = pixels(picture, box, 3);
    await page.tap(...centre(box));
    await page.type('Ana');
    await sleep(300);
    check(differing(emptyBox, pixels(await page.picture(), box, 3)) > 50, 'a tap did not bring the keys to the box');
    passed++, console.log('ok: on a phone the whole oracle is on screen, and a tap takes keys to the box');
}

// A phrase file of one's own: a damaged one opened by the page's button is refused with the
// program's own message, as a stranger's file, and the page goes back to Kivo's phrases; a friend's,
// dropped onto the page, is taken with its look.
async function ownFile(browser, url) {
    const page = await startPage(browser, url, 1280, 800);
    const damaged = `${artifacts}/damaged.mdb`;
    writeFileSync(damaged, Buffer.from(Array.from({ length: 8192 }, (_, i) => (i * 7919) % 251)));
    await page.send('DOM.enable');
    const { root } = await page.send('DOM.getDocument');
    const { nodeId } = await page.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#file' });
    await page.send('DOM.setFileInputFiles', { nodeId, files: [damaged] });
    await page.until('window.kivo && kivo.module && kivo.windows().some(w => w.title === "Kivo")', 60);
    await page.pictureFile(`${artifacts}/refused.png`);
    await page.enter();
    await page.until('kivo.ended === 1');
    check(!(await page.evaluate('kivo.windows().length')), 'windows are left after the refusal');
    await page.click(...centre(await page.evaluate('document.getElementById("shipped").getBoundingClientRect().toJSON()')));
    await page.until('window.kivo && kivo.firstFrame.Form1 > 0', 60);
    passed++, console.log('ok: a damaged file of one\'s own is refused, and the page goes back to Kivo\'s phrases');

    const shipped = await page.picture();
    const friends = `${artifacts}/friends.mdb`;
    const look = `${artifacts}/friends.sql`;
    writeFileSync(look, "UPDATE Config SET lbl1caption = 'Pergunte ao oráculo, se tiver coragem', lbl1italic = -1;\n");
    execFileSync('node', [`${folder}/.build/kivo-mkdb.js`, friends, `${source}/assets/db/schema.sql`,
                          `${source}/assets/db/phrases.sql`, look]);
    const bytes = readFileSync(friends).toString('base64');
    await page.evaluate(`(() => {
        const file = new File([Uint8Array.from(atob('${bytes}'), c => c.charCodeAt(0))], 'amigo.mdb');
        const dropped = new DataTransfer();
        dropped.items.add(file);
        document.getElementById('screen').dispatchEvent(new DragEvent('drop', { dataTransfer: dropped, bubbles: true }));
        window.dropped = true;
    })()`);
    // The page that took the drop starts again on the file.
    await page.until('!window.dropped && window.kivo && kivo.module && kivo.firstFrame.Form1 > 0', 60);
    await sleep(300);
    const prompt = await place(page, 'Form1', 'lbl');
    await page.pictureFile(`${artifacts}/friends-look.png`);
    check(differing(pixels(shipped, prompt), pixels(await page.picture(), prompt)) > 50,
          'the dropped file\'s look is not shown');
    passed++, console.log('ok: a friend\'s phrase file dropped onto the page starts the oracle with its look');
}

const server = await serve(folder);
const browser = new Browser();
try {
    for (const part of [road, inputDuringCredits, ownFile, phone]) {
        try {
            await part(browser, server.url);
        } catch (error) {
            failed++;
            console.error(`FAIL: ${error.message}`);
        }
        // Each part alone with the folder it keeps in IndexedDB.
        await Promise.all(browser.pages.splice(0).map(page => page.close()));
    }
} finally {
    await browser.close();
    server.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
