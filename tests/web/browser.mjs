// Headless Chromium driven over its DevTools protocol, through the pipe it offers on its file
// descriptors 3 and 4, and the page's folder served from 127.0.0.1: plain node, no package.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { inflateSync } from 'node:zlib';

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript',
    '.wasm': 'application/wasm',
    '.mdb': 'application/octet-stream',
};

// Serves `folder` on a free port of 127.0.0.1; resolves to the server, with its `url`.
export function serve(folder) {
    const server = createServer((request, response) => {
        const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
        const file = join(folder, path.endsWith('/') ? path + 'index.html' : path);
        let body;
        try {
            if (!file.startsWith(folder) || !statSync(file).isFile())
                throw new Error('not a file');
            body = readFileSync(file);
        } catch {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream',
                                  'Cache-Control': 'no-cache' });
        response.end(body);
    });
    return new Promise(resolve => server.listen(0, '127.0.0.1', () => {
        server.url = `http://127.0.0.1:${server.address().port}/`;
        resolve(server);
    }));
}

// The browser, with a fresh profile of its own; the network is closed, so nothing it would fetch
// for itself is asked for. Without a GPU, WebGL, which Qt draws the windows with, runs on Chromium's
// own software renderer, and a container's small shared memory is left alone.
export class Browser {
    constructor() {
        this.profile = mkdtempSync(join(tmpdir(), 'kivo-chromium-'));
        const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                       '--disable-background-networking', '--disable-component-update', '--disable-sync',
                       '--enable-unsafe-swiftshader', `--user-data-dir=${this.profile}`,
                       '--remote-debugging-pipe'];
        // Chromium's sandbox refuses to run as root.
        if (process.getuid() === 0)
            flags.push('--no-sandbox');
        this.process = spawn('chromium', [...flags, 'about:blank'], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
        this.stderr = '';
        this.process.stderr.on('data', chunk => { this.stderr += chunk; });
        this.next = 1;
        this.waiting = new Map();
        this.listeners = [];
        this.pages = [];
        let buffered = Buffer.alloc(0);
        this.process.stdio[4].on('data', chunk => {
            buffered = Buffer.concat([buffered, chunk]);
            for (let end; (end = buffered.indexOf(0)) >= 0; buffered = buffered.subarray(end + 1))
                this.receive(JSON.parse(buffered.subarray(0, end).toString()));
        });
    }

    receive(message) {
        if (message.id === undefined) {
            for (const listener of this.listeners)
                listener(message);
            return;
        }
        const { resolve, reject, method } = this.waiting.get(message.id);
        this.waiting.delete(message.id);
        if (message.error)
            reject(new Error(`${method}: ${message.error.message}`));
        else
            resolve(message.result);
    }

    send(method, params = {}, sessionId = undefined) {
        const id = this.next++;
        this.process.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + '\0');
        return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject, method }));
    }

    // A new tab, its protocol session and the page's events turned on; with `fresh`, in a context
    // of its own, with no cache and no storage, as on a first visit.
    async newPage(width, height, mobile = false, fresh = false) {
        const context = fresh ? await this.send('Target.createBrowserContext') : {};
        const { targetId } = await this.send('Target.createTarget', { url: 'about:blank', ...context });
        const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
        const page = new Page(this, sessionId);
        this.pages.push(page);
        await page.send('Page.enable');
        await page.send('Runtime.enable');
        await page.send('Emulation.setDeviceMetricsOverride',
                        { width, height, deviceScaleFactor: mobile ? 3 : 1, mobile });
        if (mobile)
            await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
        return page;
    }

    async close() {
        const exited = new Promise(resolve => this.process.once('exit', resolve));
        if (this.process.exitCode === null) {
            this.send('Browser.close').catch(() => {});
            const timer = setTimeout(() => this.process.kill('SIGKILL'), 5000);
            await exited;
            clearTimeout(timer);
        }
        rmSync(this.profile, { recursive: true, force: true });
    }
}

export class Page {
    constructor(browser, sessionId) {
        this.browser = browser;
        this.sessionId = sessionId;
        this.console = [];
        browser.listeners.push(message => {
            if (message.sessionId !== sessionId)
                return;
            if (message.method === 'Runtime.consoleAPICalled')
                this.console.push(message.params.args.map(arg => arg.value ?? arg.description).join(' '));
            if (message.method === 'Runtime.exceptionThrown')
                this.console.push('exception: ' + message.params.exceptionDetails.exception?.description);
            if (message.method === 'Page.screencastFrame') {
                this.frames?.push(Buffer.from(message.params.data, 'base64'));
                this.send('Page.screencastFrameAck', { sessionId: message.params.sessionId }).catch(() => {});
            }
        });
    }

    send(method, params = {}) {
        return this.browser.send(method, params, this.sessionId);
    }

    async close() {
        const { targetInfo } = await this.send('Target.getTargetInfo');
        await this.browser.send('Target.closeTarget', { targetId: targetInfo.targetId });
    }

    // A page whose script never returns to the browser never answers: after 15 s that is a failure.
    async evaluate(expression) {
        const answer = this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
        const { result, exceptionDetails } = await Promise.race([answer, sleep(15000).then(() => {
            throw new Error(`the page did not answer within 15 s: ${expression}`);
        })]);
        if (exceptionDetails)
            throw new Error(`${expression}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
        return result.value;
    }

    // Waits until `expression` is true in the page; throws after `seconds`.
    async until(expression, seconds = 20) {
        const end = Date.now() + seconds * 1000;
        while (Date.now() < end) {
            if (await this.evaluate(expression))
                return;
            await sleep(20);
        }
        throw new Error(`not within ${seconds} s: ${expression}\n${this.console.slice(-20).join('\n')}`);
    }

    async navigate(url) {
        await this.send('Page.navigate', { url });
    }

    async reload() {
        await this.send('Page.reload', { ignoreCache: true });
    }

    // The page's picture, decoded: { width, height, pixel(x, y) -> [r, g, b] }.
    async picture() {
        const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
        return decodePng(Buffer.from(data, 'base64'));
    }

    // The page's picture, kept in the file `path` to look at.
    async pictureFile(path) {
        const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
        writeFileSync(path, Buffer.from(data, 'base64'));
    }

    // Every frame the browser draws of the page from now on, kept until stopFrames.
    async startFrames() {
        this.frames = [];
        await this.send('Page.startScreencast', { format: 'png' });
    }

    // The frames drawn since startFrames, each as its PNG file and decoded as pictures are.
    async stopFrames() {
        await this.send('Page.stopScreencast');
        const frames = this.frames.map(png => ({ png, picture: decodePng(png) }));
        this.frames = undefined;
        return frames;
    }

    // A key pressed and let go, as a keyboard sends it: its name, its place and its Windows code.
    async key(key, code, keyCode, text = key) {
        await this.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, text, windowsVirtualKeyCode: keyCode });
        await this.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, windowsVirtualKeyCode: keyCode });
    }

    // Letters and ";" only, which is all the road types.
    async type(text) {
        for (const character of text) {
            if (character === ';')
                await this.key(';', 'Semicolon', 186);
            else
                await this.key(character, 'Key' + character.toUpperCase(), character.toUpperCase().charCodeAt(0));
        }
    }

    async enter() {
        await this.key('Enter', 'Enter', 13, '\r');
    }

    async click(x, y, clickCount = 1) {
        for (let count = 1; count <= clickCount; count++) {
            for (const type of ['mousePressed', 'mouseReleased'])
                await this.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: count });
        }
    }

    async tap(x, y) {
        for (const type of ['touchStart', 'touchEnd'])
            await this.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y }] });
    }
}

export function sleep(milliseconds) {
    return new Promise(resolve => setTimeout(resolve, milliseconds));
}

// PNG as Chromium writes it: 8-bit RGB or RGBA, not interlaced.
function decodePng(file) {
    let offset = 8, width = 0, height = 0, channels = 0;
    const data = [];
    while (offset < file.length) {
        const length = file.readUInt32BE(offset);
        const type = file.toString('latin1', offset + 4, offset + 8);
        const body = file.subarray(offset + 8, offset + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            channels = body[9] === 6 ? 4 : 3;
        } else if (type === 'IDAT') {
            data.push(body);
        }
        offset += 12 + length;
    }
    const raw = inflateSync(Buffer.concat(data));
    const stride = width * channels;
    const pixels = Buffer.alloc(stride * height);
    for (let y = 0; y < height; y++) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let x = 0; x < stride; x++) {
            const left = x >= channels ? pixels[y * stride + x - channels] : 0;
            const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
            const upLeft = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
            const predictor = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][filter];
            pixels[y * stride + x] = (line[x] + predictor) & 0xff;
        }
    }
    return { width, height, pixel: (x, y) => [...pixels.subarray((y * width + x) * channels, (y * width + x) * channels + 3)] };
}

function paeth(a, b, c) {
    const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}
