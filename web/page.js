// The page around the program: its screen, sized and scaled to the window; the phrase file, kept in
// the browser's IndexedDB; and the visitor's own phrase file, opened by a button or a drop.
'use strict';

// The desktop the layout was drawn on, as wide and high as puts the oracle window, its frame drawn by
// the browser's platform, in its middle.
const desktop = { width: 882, height: 679 };
// The program's folder, kept in IndexedDB across reloads and visits.
const folder = '/kivo';
const program = folder + '/kivo';
const phraseFile = folder + '/Kivo.mdb';
// A file the visitor opened waits here until the next start, which judges it as the program
// judges any stranger's file.
const openedFile = folder + '/aberto.mdb';
// What the phrase file's engine keeps beside it.
const beside = ['-journal', '-wal', '-shm'];

const status = document.getElementById('status');

// What the page tells of the program, for a person and for the tests.
const kivo = {
    scale: 1,
    firstFrame: {},
    persisted: 0,
    ended: null,
    windows: () => JSON.parse(kivo.module.UTF8ToString(kivo.module._kivoWindows())),
    // A rectangle of the program's screen, [left, top, width, height], on the page.
    onPage: ([left, top, width, height]) => {
        const body = document.body.getBoundingClientRect();
        return { left: body.left + left * kivo.scale, top: body.top + top * kivo.scale,
                 width: width * kivo.scale, height: height * kivo.scale };
    },
};
window.kivo = kivo;

// The screen is the body: the program puts its screen's origin at the body's top-left corner. It is
// scaled down, never up, to fit the window, and centred in it. Qt takes the scale once, as the
// program starts: a later change of the window's size only centres the screen again.
function layOut() {
    const bar = document.getElementById('bar').offsetHeight;
    if (!kivo.module) {
        const fit = Math.min(1, innerWidth / desktop.width, (innerHeight - bar) / desktop.height);
        kivo.scale = Math.floor(desktop.width * fit) / desktop.width;
    }
    const height = Math.round(desktop.height * kivo.scale);
    document.body.style.width = Math.round(desktop.width * kivo.scale) + 'px';
    document.body.style.height = height + 'px';
    document.body.style.top = Math.max(0, Math.floor((innerHeight - bar - height) / 2)) + 'px';
}

function exists(FS, path) {
    return FS.analyzePath(path).exists;
}

function removeWithSides(FS, path) {
    for (const name of [path, ...beside.map(side => path + side)]) {
        if (exists(FS, name))
            FS.unlink(name);
    }
}

// The folder as it stands now, written to IndexedDB.
function persist() {
    const FS = kivo.module.FS;
    return new Promise((resolve, reject) => FS.syncfs(false, error => {
        if (error)
            return reject(error);
        kivo.persisted++;
        resolve();
    }));
}

// Every file closed after a write in the folder, or removed from it, is written to IndexedDB once
// the program's handler has returned, with all the engine's files settled.
function persistWrites(FS) {
    let due = null;
    const soon = path => {
        if (path && path.startsWith(folder + '/') && !due)
            due = setTimeout(() => { due = null; persist(); });
    };
    const { close, unlink } = FS;
    FS.close = stream => {
        const wrote = (stream.flags & 3) !== 0;
        close(stream);
        if (wrote)
            soon(stream.path);
    };
    FS.unlink = path => {
        unlink(path);
        soon(path);
    };
}

// Before the program starts: the folder read back from IndexedDB, a file the visitor opened put in
// place of the phrase file, and the shipped phrase file on a first visit.
function mountFolder(Module) {
    const FS = Module.FS;
    FS.mkdir(folder);
    FS.mount(FS.filesystems.IDBFS, {}, folder);
    Module.addRunDependency('kivo-folder');
    FS.syncfs(true, async error => {
        if (error)
            console.warn('IndexedDB:', error);
        if (exists(FS, openedFile)) {
            removeWithSides(FS, phraseFile);
            FS.rename(openedFile, phraseFile);
        } else if (!exists(FS, phraseFile)) {
            const shipped = await fetch('Kivo.mdb');
            FS.writeFile(phraseFile, new Uint8Array(await shipped.arrayBuffer()));
        }
        // Qt finds the program's folder, where the phrase file lies, from the program's own file.
        if (!exists(FS, program))
            FS.writeFile(program, '');
        persistWrites(FS);
        Module.removeRunDependency('kivo-folder');
    });
}

// The next start takes `bytes` as its phrase file, or the shipped one when there are none.
async function restartWith(bytes) {
    const FS = kivo.module.FS;
    if (bytes)
        FS.writeFile(openedFile, bytes);
    else
        removeWithSides(FS, phraseFile);
    await persist();
    location.reload();
}

async function openOwn(file) {
    status.textContent = 'Abrindo ' + file.name + '...';
    await restartWith(new Uint8Array(await file.arrayBuffer()));
}

function ended(code) {
    kivo.ended = code;
    status.textContent = code === 0 ? 'O Kivo terminou. Recarregue a página para abri-lo de novo.'
                                    : 'O Kivo terminou com um erro. Abra outro arquivo de frases ou volte às do Kivo.';
}

function wireControls() {
    const input = document.getElementById('file');
    document.getElementById('open').onclick = () => input.click();
    input.onchange = () => input.files.length && openOwn(input.files[0]);
    document.getElementById('shipped').onclick = () => restartWith(null);
    // Taken before the program's screen sees the drop.
    addEventListener('dragover', event => event.preventDefault(), true);
    addEventListener('drop', event => {
        const file = event.dataTransfer && event.dataTransfer.files[0];
        if (!file)
            return;
        event.preventDefault();
        event.stopPropagation();
        openOwn(file);
    }, true);
}

function kivoStart() {
    layOut();
    addEventListener('resize', layOut);
    wireControls();
    createQtAppInstance({
        qtContainerElements: [document.getElementById('screen')],
        thisProgram: program,
        preRun: [Module => {
            kivo.module = Module;
            Module.ENV.QT_SCALE_FACTOR = String(kivo.scale);
            mountFolder(Module);
        }],
        // A window's first paint reaches the screen with the next frame the compositor draws.
        kivoPainted: name => {
            if (name in kivo.firstFrame)
                return;
            kivo.firstFrame[name] = null;
            setTimeout(() => requestAnimationFrame(() => {
                kivo.firstFrame[name] = performance.now();
                status.textContent = '';
            }));
        },
        onExit: ended,
        quit: code => ended(code),
        print: text => console.log(text),
        printErr: text => console.warn(text),
    });
}
