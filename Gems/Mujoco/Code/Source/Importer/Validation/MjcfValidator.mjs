// Parses and compiles MJCF models with MuJoCo's own parser and compiler (the
// official WebAssembly build of MuJoCo 3) and answers whether each compiled.
//
// Protocol, one JSON object per line:
//   first line out:  {"ready":true,"version":"3.3.8","plugins":[names MuJoCo knows]}
//                    or {"ready":false,"missing":"mujoco-js","message":"..."} and exit 1
//   request in:      {"model":"/abs/or/relative/path.xml","plugins":["mujoco.pid", ...]}
//                    plugins: plug-ins whose libraries the importer found; the
//                    WebAssembly build cannot load them, so the validator takes
//                    the instances of those MuJoCo does not have by itself out
//                    of the model (see MjcfRewrite.mjs)
//                    Requests may be written before the first line is out:
//                    they are read while the module loads and served once it is
//                    ready, in order.
//   answer out:      {"compiled":true,"mujocoMs":1.8} or {"compiled":false,"message":"MuJoCo's text"}
//                    mujocoMs: the time MuJoCo spent parsing and compiling,
//                    without the time of copying the files it asked for;
//                    "textures":[{"name","width","height","channels","data"}]:
//                    the compiled pixels (base64, rows top first, a cube's six
//                    faces stacked) of the builtin textures with random marks,
//                    whose dots only MuJoCo's compile makes; given only when the
//                    model has such textures
//                    "retire":true asks the caller to end this process and use
//                    a fresh one from the next model on
//   before an answer: {"elements":N} at every thousand elements (the copies of
//                    replicates counted) read of the model, for the caller's
//                    time limit, which grows with the model's size
// Requests may follow each other without waiting for the answers; they are
// served in order. The process serves requests until its input ends, and then
// exits at once. After a fault that leaves the module in an unknown state (a
// trap, an abort, a stack that ran past its end) it answers once more with
// "fatal":true and exits, so that the caller starts a fresh one. Models past
// the sizes and depths of MjcfLimits.mjs, or whose includes would run MuJoCo
// out of stack, are refused with a message of their own before MuJoCo gets
// that far.
//
// MuJoCo reads files from its in-memory file system only. The host's files are
// mirrored there at their real paths, file by file as MuJoCo asks for them, so
// the model, its includes, meshes, textures and height fields resolve exactly
// as MuJoCo resolves them, in the model's folder or outside it (by "..", an
// absolute path or a symbolic link), and MuJoCo's messages name the real
// paths. Only folders and regular files are copied: a FIFO, device or socket
// the model names is refused, as is a device of the module's own.
//
// The same script serves one lane of ValidatorLanes.mjs as a worker thread:
// the lines come from the main thread instead of standard input, the answers
// go back to it, and the module arrives compiled with them (workerData).

import fs from 'node:fs';
import path from 'node:path';
import { isMainThread, parentPort, workerData } from 'node:worker_threads';

import { aliasedBytes, bytesOfText, textOfBytes } from './HostNames.mjs';
import { LIMITS, checkModelText, checkObjText, includeLocation, newLimitContext } from './MjcfLimits.mjs';
import { attributeValue, placeholderCubeObj, rewriteModelText, isUsdFileName, tags, USD_PLACEHOLDER_DIR } from './MjcfRewrite.mjs';

const PACKAGE = 'mujoco-js';
const KNOWN_PLUGINS = ['mujoco.sensor.touch_grid', 'mujoco.elasticity.cable', 'mujoco.pid'];
const ENOENT = 44; // the module's file-system error number
// The package carries its WebAssembly binary as base64 inside 11 MB of
// JavaScript. The build writes the binary out beside the validator, with a copy
// of the JavaScript that loads it from there, so that node neither parses the
// text nor decodes it at every start; without them the package is used as shipped.
const EXTRACTED_JS = new URL('./mujoco-wasm/mujoco_wasm.js', import.meta.url);
const EXTRACTED_WASM = new URL('./mujoco-wasm/mujoco_wasm.wasm', import.meta.url);
// Which plug-ins MuJoCo has by itself is a fact of its build, and asking it
// costs a compilation per plug-in: the build that extracts the module records
// the answer beside it (node MjcfValidator.mjs --record-builtin-plugins
// <file>); without the record the validator asks at its start.
const EXTRACTED_PLUGINS = new URL('./mujoco-wasm/builtin-plugins.json', import.meta.url);
const RECORD_OPTION = '--record-builtin-plugins';
const recordTo = process.argv[2] === RECORD_OPTION ? process.argv[3] : null;
// The compiled module of a lane, given by the thread that runs the lanes.
const laneModule = isMainThread ? null : workerData.module;

// Names of the host's files are handed on as the bytes they are (HostNames.mjs).
// A lane tells its thread which lines answer a request, so that a lane that
// dies under way can be answered for.
function send(object) {
    const bytes = bytesOfText(JSON.stringify(object) + '\n');
    if (laneModule) {
        parentPort.postMessage({ bytes, answer: 'compiled' in object, ready: 'ready' in object });
    } else {
        process.stdout.write(bytes);
    }
}

// The host's file system, by the names the validator uses (HostNames.mjs).
const host = {
    exists: (name) => fs.existsSync(bytesOfText(name)),
    // realpathSync turns a name given as bytes into text on its way; realpath(3) does not.
    realpath: (name) => textOfBytes(fs.realpathSync.native(bytesOfText(name), { encoding: 'buffer' })),
    stat: (name) => fs.statSync(bytesOfText(name)),
    read: (name) => {
        try {
            return fs.readFileSync(bytesOfText(name));
        } catch (error) {
            // A file past what node reads at once is there all the same: it is
            // refused for its size, by name, not taken for a missing one.
            if (error?.code === 'ERR_FS_FILE_TOO_LARGE') {
                throw new Refusal(`${name}: ${error.message}`);
            }
            throw error;
        }
    },
};

// The module keeps its linear memory and its stack bounds to itself; MuJoCo's
// error text of a thrown mjXError or mjCError lies in that memory, so keep the
// instance's exports on the way in.
let wasmExports = null;
const instantiate = WebAssembly.instantiate;
WebAssembly.instantiate = async (...args) => {
    const result = await instantiate(...args);
    wasmExports = (result.instance ?? result).exports;
    return result;
};

// ---- the mirror of the model's folder -------------------------------------

const mirror = {
    root: null, // absolute path of the model's folder while a validation mirrors the host's files
    created: [], // the root and the folders above it that had to be made
    copied: [], // what was copied from the host, in order
    placeholders: 0, // placeholder files made for "usd:" resources
    copyMs: 0, // time spent copying files while MuJoCo loads, not MuJoCo's own
    stamp: 0, // the modification time, in seconds, of this validation's copies
    plugins: new Set(), // plug-ins the validator stands in for
    rewriteState: { instances: new Map() },
    model: null, // the model file's path
    opens: 0, // files MuJoCo opened, every time counted
    opening: null, // the absolute path MuJoCo is opening or looking at, while it does
    limitContext: null, // what the limit checks carry from a file to the files it includes
    lastOpened: null, // the path opened last: MuJoCo opens each included file twice in a row
    refusal: null, // why the model is not handed to MuJoCo any further
    randomTextures: new Set(), // names (Latin-1 text of their bytes) of the textures with random marks
};

// The importer's time limit grows with the model's size: it is told how many
// elements the validation has read of the model, at every thousand more.
const sizeReport = { on: false, thousands: 0 };
function reportSize() {
    const elements = mirror.limitContext?.elements ?? 0;
    if (sizeReport.on && Math.floor(elements / 1000) > sizeReport.thousands) {
        sizeReport.thousands = Math.floor(elements / 1000);
        send({ elements });
    }
}

// A model past the validator's limits: MuJoCo is not given the file, and the
// validation fails with this message instead of MuJoCo's.
class Refusal extends Error {}

// Set while the host's side of a validation is prepared before the module is
// there: the placeholder files it makes, written when the mirror opens.
let deferredFiles = null;
// The host's side of the first request's validation, prepared while the
// module loads (prepareEarly); taken by that validation.
let prepared = null;

// Requests are split into lines as bytes: a name that is not UTF-8 keeps its
// bytes as aliases (HostNames.mjs). Standard input is read from the start, so
// that a request the importer writes while node and the module load is taken
// in meanwhile and served the moment MuJoCo is ready. The first one has the
// host's side of its validation prepared once the main thread would only wait
// (mayPrepare): while the module is compiled, not before, where the work would
// hold up the loader's import and so the compile's start.
const early = [];
let mayPrepare = false;
let take = (line) => {
    if (!early.length && mayPrepare) {
        prepareEarly(line);
    }
    early.push(line);
};
function prepareFromNowOn() {
    mayPrepare = true;
    if (early.length) {
        prepareEarly(early[0]);
    }
}
let pending = Buffer.alloc(0);
// The end of the input ends the process at once, once every request that came
// has been answered: the importer waits for this process to exit. Nothing in
// it needs tearing down (the model's files live in the module's memory), and
// node's own exit would spend some 30 ms stopping its compiler threads, so
// the process ends itself as the kernel ends a process.
let inputEnded = false;
const endNow = () => process.kill(process.pid, 'SIGKILL');
if (laneModule) {
    // The lane's thread splits the lines; it ends this thread when the lane closes.
    parentPort.on('message', (line) => take(textOfBytes(Buffer.from(line.buffer, line.byteOffset, line.byteLength)).replace(/\r$/, '')));
} else if (!recordTo) {
    process.stdin.on('data', (chunk) => {
        pending = pending.length ? Buffer.concat([pending, chunk]) : chunk;
        for (let end = pending.indexOf(0x0a); end >= 0; end = pending.indexOf(0x0a)) {
            const line = textOfBytes(pending.subarray(0, end)).replace(/\r$/, '');
            pending = pending.subarray(end + 1);
            take(line);
        }
    });
    process.stdin.on('end', () => {
        inputEnded = true;
        if (take === serve) {
            endNow();
        }
    });
}

// Handed over as the file's own ArrayBuffer, which the module views instead
// of copying 8 MB.
const ownBuffer = (bytes) => (bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength ? bytes.buffer : bytes);
let loadMujoco;
let wasmBinary;
// The extracted binary is compiled from the moment it is read, while the
// loader is still imported; the loader is then handed the compiled module.
let compiledModule = null;
try {
    if (laneModule) {
        compiledModule = Promise.resolve(laneModule);
        ({ default: loadMujoco } = await import(EXTRACTED_JS.href));
    } else if (fs.existsSync(EXTRACTED_JS) && fs.existsSync(EXTRACTED_WASM)) {
        const read = fs.promises.readFile(EXTRACTED_WASM).then((bytes) => {
            compiledModule = WebAssembly.compile(ownBuffer(bytes));
            // Its failure is reported where the loader takes the module.
            compiledModule.catch(() => {});
            return bytes;
        });
        [{ default: loadMujoco }, wasmBinary] = await Promise.all([import(EXTRACTED_JS.href), read]);
    } else {
        prepareFromNowOn();
        ({ default: loadMujoco } = await import(`${PACKAGE}/dist/mujoco_wasm.js`));
    }
} catch (error) {
    const missing = error?.code === 'ERR_MODULE_NOT_FOUND' && String(error?.message).includes(PACKAGE);
    send({ ready: false, ...(missing ? { missing: PACKAGE } : {}), message: String(error?.message ?? error) });
    process.exit(1);
}

const printed = [];
// The loader's own hook for instantiating the module, given the compiled one.
function instantiateCompiled(imports, receive) {
    prepareFromNowOn();
    compiledModule
        .then((module) => instantiate(module, imports).then((instance) => {
            wasmExports = instance.exports;
            receive(instance, module);
        }))
        .catch((error) => {
            send({ ready: false, message: `MuJoCo's module did not load: ${error?.message ?? error}` });
            process.exit(1);
        });
    return {};
}
const mj = await loadMujoco({
    ...(compiledModule ? { instantiateWasm: instantiateCompiled } : {}),
    ...(wasmBinary ? { wasmBinary: ownBuffer(wasmBinary) } : {}),
    print: (text) => printed.push(text),
    printErr: (text) => printed.push(text),
});
WebAssembly.instantiate = instantiate;

function cString(address) {
    const bytes = new Uint8Array(wasmExports.memory.buffer);
    let end = address;
    while (end < bytes.length && bytes[end] !== 0) {
        end++;
    }
    return new TextDecoder().decode(bytes.subarray(address, end));
}

// A model that MuJoCo rejects with an exception leaves some 100 kB of the
// module's memory behind (what was built before the throw is never freed).
// Past this size the validator asks to be replaced by a fresh one.
const RETIRE_BYTES = 768 * 1024 * 1024;

// The module's own stack is 64 kB inside its memory, with the allocator's
// records just below it. MuJoCo's XML reader takes about 1 kB of stack per
// level of nesting and its include handling about 3 kB per include, so bodies
// nested 62 deep ran past that stack, overwrote the records and left the
// module trapping or looping for good. MuJoCo's loads run on a stack of their
// own instead, taken from the module's heap once and set as the stack pointer
// for the load: room for the deepest nesting MuJoCo's XML reader takes in one
// file (500 levels, about 0.5 MB) many times over. Deeper nesting through
// includes and deeper includes are refused before MuJoCo reads them
// (MjcfLimits.mjs), and every file MuJoCo opens is one include or asset
// deeper, so an opening is refused too while enough stack is left for MuJoCo
// to report it.
const LOAD_STACK_BYTES = 4 * 1024 * 1024;
const STACK_RESERVE = 16 * 1024;
// The words emscripten keeps at the end of its stack, written at the end of
// the load stack too, to see that nothing ran past it.
const STACK_COOKIE = [0x02135467, 0x89bacdfe];

const loadStack = (() => {
    const start = wasmExports.malloc(LOAD_STACK_BYTES);
    if (!start) {
        return null; // the module's own stack then serves, as far as it goes
    }
    const end = (start + 15) & ~15;
    new Uint32Array(wasmExports.memory.buffer, end, 2).set(STACK_COOKIE);
    return { end, base: (start + LOAD_STACK_BYTES) & ~15 };
})();
let stackEnd = wasmExports.emscripten_stack_get_end();

function stackLeft() {
    return wasmExports.emscripten_stack_get_current() - stackEnd;
}

// Runs the call with the module's stack pointer on the load stack; the
// module's own stack is as it was afterwards, whatever the call threw.
function onLoadStack(call) {
    if (!loadStack) {
        return call();
    }
    const saved = wasmExports.emscripten_stack_get_current();
    wasmExports._emscripten_stack_restore(loadStack.base);
    stackEnd = loadStack.end;
    try {
        return call();
    } finally {
        wasmExports._emscripten_stack_restore(saved);
        stackEnd = wasmExports.emscripten_stack_get_end();
    }
}

// The words the module keeps at the end of its stack and at address 0 to see
// that neither was overwritten, as they are once it has started, and those at
// the end of the load stack.
function guardWords() {
    const words = new Uint32Array(wasmExports.memory.buffer);
    const ends = [wasmExports.emscripten_stack_get_end(), ...(loadStack ? [loadStack.end] : [])].map((end) => end >>> 2);
    return [words[0], ...ends.flatMap((end) => [words[end], words[end + 1]])];
}
const intactGuardWords = guardWords();

function memoryIntact() {
    const now = guardWords();
    return now.every((word, i) => word === intactGuardWords[i]);
}

// The text is handled as Latin-1 so that every byte comes back unchanged; the
// module's file system names files by their UTF-8 text.
function rewrite(bytes, memPath) {
    const original = aliasedBytes(bytes).toString('latin1');
    const refusal = checkModelText(original, memPath, mirror.limitContext);
    if (refusal) {
        throw new Refusal(refusal);
    }
    reportSize();
    noteRandomTextures(original);
    const text = rewriteModelText(original, (resource, content) => {
        const base = Buffer.from(resource, 'latin1').toString('utf8').split('/').pop();
        const folder = path.posix.join(USD_PLACEHOLDER_DIR, String(mirror.placeholders++));
        placeFile(folder, base, content);
        return Buffer.from(path.posix.join(folder, base), 'utf8').toString('latin1');
    }, mirror.plugins, mirror.rewriteState);
    return Buffer.from(text, 'latin1');
}

// The textures of a file whose pixels the importer takes from MuJoCo's compile:
// builtin ones with random marks. Most models have none, and the word alone
// rules a file out before its tags are looked at.
function noteRandomTextures(text) {
    if (!text.includes('random')) {
        return;
    }
    for (const tag of tags(text)) {
        if (tag.kind === 'start' && tag.name === 'texture' && attributeValue(text, tag, 'mark') === 'random') {
            const name = attributeValue(text, tag, 'name');
            if (name) {
                mirror.randomTextures.add(name);
            }
        }
    }
}

// The compiled pixels of the textures noted by noteRandomTextures.
function randomTexturePixels(model) {
    const textures = [];
    const names = new Uint8Array(model.names);
    for (let t = 0; t < model.ntex; t++) {
        const start = model.name_texadr[t];
        const end = names.indexOf(0, start);
        const nameBytes = Buffer.from(names.subarray(start, end < 0 ? names.length : end));
        if (!mirror.randomTextures.has(nameBytes.toString('latin1'))) {
            continue;
        }
        const [width, height, channels] = [model.tex_width[t], model.tex_height[t], model.tex_nchannel[t]];
        const first = model.tex_adr[t];
        textures.push({
            name: textOfBytes(nameBytes),
            width, height, channels,
            data: Buffer.from(model.tex_data.subarray(first, first + width * height * channels)).toString('base64'),
        });
    }
    return textures;
}

// Included files need not end in ".xml"; meshes, images and height fields
// never begin with '<'.
function looksLikeXml(hostPath, bytes) {
    if (hostPath.toLowerCase().endsWith('.xml')) {
        return true;
    }
    const head = bytes.subarray(0, 256).toString('latin1').replace(/^\xEF\xBB\xBF/, '').trimStart();
    return head.startsWith('<');
}

function hostContent(hostPath, memPath) {
    if (isUsdFileName(hostPath)) {
        return Buffer.from(placeholderCubeObj, 'latin1');
    }
    const bytes = host.read(hostPath);
    if (looksLikeXml(hostPath, bytes)) {
        return rewrite(bytes, memPath);
    }
    if (hostPath.toLowerCase().endsWith('.obj')) {
        const refusal = checkObjText(bytes.toString('latin1'), memPath);
        if (refusal) {
            throw new Refusal(refusal);
        }
    }
    return bytes;
}

// MuJoCo keeps meshes, height fields and textures between compilations, keyed
// by file name and modification time to the second. Every validation stamps
// its copies with a time of its own, so that none of them is mistaken for a
// file read by an earlier validation, however recently the host's file changed.
function writeCopy(memPath, bytes) {
    mj.FS.writeFile(memPath, bytes);
    const stamp = mirror.stamp * 1000;
    mj.FS.utime(memPath, stamp, stamp);
}

// Copies one entry of the host's file system into the module's; false when
// the host has nothing there (or a link that leads nowhere, or round in a
// loop), which MuJoCo then reports as a file it cannot open. A FIFO, device or
// socket is refused: reading it could wait for ever.
function copyFromHost(memPath) {
    if (!mirror.root) {
        return false;
    }
    let real;
    let stat;
    try {
        real = host.realpath(memPath);
        stat = host.stat(real);
    } catch {
        return false;
    }
    if (stat.isDirectory()) {
        mj.FS.mkdir(memPath);
    } else if (stat.isFile()) {
        writeCopy(memPath, hostContent(real, memPath));
    } else {
        throw new Refusal(`${mirror.opening ?? memPath}: is not a regular file`);
    }
    mirror.copied.push(memPath);
    return true;
}

// Why what the module's file system has at the path is nothing MuJoCo may
// read as a model's file: a folder (which would read as an empty file), or a
// device of the module's own (/dev/urandom among them, which never ends);
// null for a regular file or nothing at all.
function notAFile(absolute) {
    let node;
    try {
        node = mj.FS.lookupPath(absolute, { follow: true }).node;
    } catch {
        return null;
    }
    return mj.FS.isFile(node.mode) ? null : `${absolute}: is not a regular file`;
}

const lookupNode = mj.FS.lookupNode;
let copying = false; // creating the copy looks the name up again
mj.FS.lookupNode = (parent, name) => {
    try {
        return lookupNode(parent, name);
    } catch (error) {
        if (copying || error?.errno !== ENOENT || name === '.' || name === '..' || name.includes('/')) {
            throw error;
        }
        const memPath = path.posix.join(mj.FS.getPath(parent), name);
        copying = true;
        const started = performance.now();
        let copied;
        try {
            copied = copyFromHost(memPath);
        } catch (failure) {
            if (!(failure instanceof Refusal)) {
                throw failure;
            }
            mirror.refusal ??= failure.message;
            copied = false;
        } finally {
            copying = false;
            mirror.copyMs += performance.now() - started;
        }
        if (!copied) {
            throw error;
        }
        return lookupNode(parent, name);
    }
};

// Counts what MuJoCo opens: includes that include the same files over and
// over make MuJoCo read every copy, a number that doubles with each level.
// Nothing more is opened once the model is refused.
const openFile = mj.FS.open;
mj.FS.open = (target, ...rest) => {
    const absolute = typeof target === 'string' ? path.posix.resolve(mj.FS.cwd(), target) : null;
    if (mirror.root && absolute !== null) {
        mirror.refusal ??= naming(absolute, () => notAFile(absolute));
        // A file opened twice in a row is one include read.
        const counted = absolute !== mirror.lastOpened;
        mirror.lastOpened = absolute;
        const where = () => includeLocation(mirror.limitContext, absolute);
        if (mirror.refusal === null && counted && ++mirror.opens > LIMITS.fileOpens) {
            mirror.refusal = `${where() ?? mirror.model}: the model's includes open more than ${LIMITS.fileOpens} files; ` +
                `MuJoCo validation takes at most ${LIMITS.fileOpens}`;
        }
        if (mirror.refusal === null && stackLeft() < STACK_RESERVE) {
            const at = where();
            mirror.refusal = `${at ? `${at}: include of ` : ''}${target}: includes nest too deeply for MuJoCo's stack`;
        }
        if (mirror.refusal !== null) {
            throw new mj.FS.ErrnoError(ENOENT);
        }
    }
    return naming(absolute, () => openFile(target, ...rest));
};

// MuJoCo looks at a file's time before it opens it: a refusal made while it
// looks names the file too, not only the folder of the path being looked up.
const statFile = mj.FS.stat;
mj.FS.stat = (target, ...rest) =>
    naming(typeof target === 'string' ? path.posix.resolve(mj.FS.cwd(), target) : null, () => statFile(target, ...rest));

// Runs the file system call with mirror.opening set to the path it is about.
function naming(absolute, call) {
    const outer = mirror.opening;
    mirror.opening = absolute;
    try {
        return call();
    } finally {
        mirror.opening = outer;
    }
}

function removeTree(memPath) {
    const stat = mj.FS.lstat(memPath);
    if (mj.FS.isDir(stat.mode)) {
        for (const name of mj.FS.readdir(memPath)) {
            if (name !== '.' && name !== '..') {
                removeTree(path.posix.join(memPath, name));
            }
        }
        mj.FS.rmdir(memPath);
    } else {
        mj.FS.unlink(memPath);
    }
}

function exists(memPath) {
    return mj.FS.analyzePath(memPath).exists;
}

// Placeholder files go into the module's file system at once, or, while the
// host's side of a validation is prepared before the module is there, into
// the list deferredFiles until the mirror opens.
function placeFile(folder, base, content) {
    if (deferredFiles) {
        deferredFiles.push({ folder, base, content });
        return;
    }
    mj.FS.mkdirTree(folder);
    mj.FS.writeFile(path.posix.join(folder, base), content);
}

// The host's side of opening the mirror: the validation's state set afresh,
// the model's folder and file looked up, the file read, checked and rewritten.
// It needs nothing of the module. What it threw is kept to be thrown where
// opening the mirror would have thrown it.
function readModelSide(modelPath, plugins) {
    mirror.root = null;
    mirror.placeholders = 0;
    mirror.plugins = new Set(plugins);
    mirror.rewriteState = { instances: new Map() };
    mirror.model = modelPath;
    mirror.opens = 0;
    mirror.refusal = null;
    mirror.randomTextures = new Set();
    mirror.limitContext = newLimitContext(path.dirname(modelPath));
    mirror.lastOpened = null;
    const side = { model: modelPath, files: [], text: null, error: null };
    deferredFiles = side.files;
    try {
        // The model file itself is named by the caller, so it is taken even
        // when it is a link to a file elsewhere.
        const real = host.realpath(modelPath);
        if (!host.stat(real).isFile()) {
            // MuJoCo would read a folder as an empty file, and wait on a FIFO.
            throw new Refusal(`${modelPath}: is not a regular file`);
        }
        side.text = rewrite(host.read(real), modelPath);
    } catch (error) {
        side.error = error;
    } finally {
        deferredFiles = null;
    }
    return side;
}

// The first request that came while the module loaded has the host's side of
// its validation done meanwhile (into prepared), off MuJoCo's way.
function prepareEarly(line) {
    let request;
    try {
        request = JSON.parse(line);
    } catch {
        return;
    }
    // Which plug-ins the validator stands in for is known once MuJoCo is.
    if (typeof request?.model === 'string' && request.model && (!Array.isArray(request.plugins) || !request.plugins.length)) {
        prepared = readModelSide(path.resolve(request.model), []);
    }
}

function openMirror(modelPath, plugins) {
    const root = path.dirname(modelPath);
    mirror.root = null;
    const side = prepared?.model === modelPath && !plugins.length ? prepared : readModelSide(modelPath, plugins);
    prepared = null;
    mirror.created = [];
    mirror.copied = [];
    mirror.stamp++;
    // The model's folder and those above it are made at once; what they hold
    // is copied as MuJoCo asks for it.
    let current = '';
    for (const part of root.split('/').filter(Boolean)) {
        current += '/' + part;
        if (!exists(current)) {
            mj.FS.mkdir(current);
            mirror.created.push(current);
        }
    }
    for (const { folder, base, content } of side.files) {
        placeFile(folder, base, content);
    }
    if (side.error) {
        throw side.error;
    }
    if (side.text) {
        writeCopy(modelPath, side.text);
        mirror.copied.push(modelPath);
    }
    mirror.root = root;
}

// Takes out everything the validation put into the module's file system, so
// that the next one sees the host's files as they are then.
function closeMirror() {
    mirror.root = null;
    for (const entry of mirror.copied.reverse()) {
        if (exists(entry)) {
            removeTree(entry);
        }
    }
    for (const folder of mirror.created.reverse()) {
        if (exists(folder)) {
            removeTree(folder);
        }
    }
    mirror.copied = [];
    mirror.created = [];
    if (exists(USD_PLACEHOLDER_DIR)) {
        removeTree(USD_PLACEHOLDER_DIR);
    }
}

// ---- validation -----------------------------------------------------------

// MuJoCo's own text for a failed load: the thrown error's message, or what the
// loader printed (an XML syntax error is printed, not thrown).
function loaderText() {
    const text = printed.join('\n').replace(/^Loading error: /, '').replace(/\n+$/, '');
    printed.length = 0;
    return text;
}

// What a load that ran past a stack (the load stack, or node's own, on which
// the module's calls nest too) fails with: how deep the model nests, as far as
// it was read, beside the depths the validation takes.
// MuJoCo's refusal of a file nested past its XML reader names neither the
// depth nor the limit: the limit checks, which read every file first, add both.
function withDepth(message) {
    const where = mirror.limitContext?.tooDeepInFile;
    return where && message.includes('XML_ELEMENT_DEPTH_EXCEEDED') ? `${message} (${where})` : message;
}

function overrun() {
    const { deepest = 0, deepestInclude = 0 } = mirror.limitContext ?? {};
    return new Error(`MuJoCo overran its stack reading the model (elements nested ${deepest} deep, includes ${deepestInclude} deep; ` +
        `MuJoCo validation takes at most ${LIMITS.elementDepth} and ${LIMITS.includeDepth})`);
}

function validate(modelPath, plugins) {
    const absolute = path.resolve(modelPath);
    printed.length = 0;
    try {
        try {
            openMirror(absolute, plugins);
        } catch (error) {
            if (error instanceof Refusal) {
                return { compiled: false, message: error.message };
            }
            // The file or its folder is not there or not readable: let MuJoCo
            // say so in its own words.
            mirror.root = null;
        }
        sizeReport.on = true;
        sizeReport.thousands = 0;
        reportSize();
        let model = null;
        mirror.copyMs = 0;
        const started = performance.now();
        try {
            model = onLoadStack(() => mj.MjModel.loadFromXML(absolute));
        } catch (error) {
            if (error && typeof error.excPtr === 'number' && /^mj[XC]Error$/.test(error.name ?? '')) {
                const message = cString(error.excPtr).replace(/\n+$/, '');
                printed.length = 0;
                if (!memoryIntact()) {
                    throw overrun();
                }
                return { compiled: false, message: mirror.refusal ?? withDepth(message) };
            }
            if (!memoryIntact() || (error instanceof RangeError && /call stack/.test(error.message))) {
                throw overrun();
            }
            throw error;
        }
        if (!memoryIntact()) {
            throw overrun();
        }
        if (mirror.refusal !== null) {
            model?.delete();
            return { compiled: false, message: mirror.refusal };
        }
        if (!model) {
            return { compiled: false, message: withDepth(loaderText()) || 'MuJoCo could not load the model' };
        }
        const mujocoMs = performance.now() - started - mirror.copyMs;
        const textures = mirror.randomTextures.size ? randomTexturePixels(model) : [];
        model.delete();
        printed.length = 0;
        return { compiled: true, mujocoMs, ...(textures.length ? { textures } : {}) };
    } finally {
        sizeReport.on = false;
        closeMirror();
    }
}

// Which of the plug-ins the importer loads this MuJoCo build knows by itself.
function builtinPlugins() {
    const known = [];
    const probe = '/plugin-probe.xml';
    for (const name of KNOWN_PLUGINS) {
        mj.FS.writeFile(probe, `<mujoco><extension><plugin plugin="${name}"/></extension></mujoco>`);
        try {
            mj.MjModel.loadFromXML(probe)?.delete();
            known.push(name);
        } catch (error) {
            if (error?.excPtr) {
                const message = cString(error.excPtr);
                if (!message.includes('not found')) {
                    known.push(name);
                }
            }
        }
        printed.length = 0;
    }
    mj.FS.unlink(probe);
    return known;
}

// The record of the module that was loaded; null when there is none that
// holds only plug-ins the importer knows.
function recordedBuiltinPlugins() {
    if (!compiledModule) {
        return null;
    }
    try {
        const names = JSON.parse(fs.readFileSync(EXTRACTED_PLUGINS, 'utf8'));
        return Array.isArray(names) && names.every((name) => KNOWN_PLUGINS.includes(name)) ? names : null;
    } catch {
        return null;
    }
}

if (recordTo) {
    if (!wasmBinary) {
        console.error(`${RECORD_OPTION}: the extracted module is not beside the validator`);
        process.exit(1);
    }
    fs.writeFileSync(recordTo, JSON.stringify(builtinPlugins()) + '\n');
    process.exit(0);
}

const builtin = recordedBuiltinPlugins() ?? builtinPlugins();
send({ ready: true, version: mj.mj_versionString(), plugins: builtin });
take = serve;
for (const line of early.splice(0)) {
    serve(line);
}
if (inputEnded) {
    endNow();
}

function serve(line) {
    if (!line.trim()) {
        return;
    }
    let request;
    try {
        request = JSON.parse(line);
    } catch {
        send({ compiled: false, message: 'malformed validation request' });
        return;
    }
    if (typeof request.model !== 'string' || !request.model) {
        send({ compiled: false, message: 'malformed validation request' });
        return;
    }
    try {
        // A plug-in MuJoCo has by itself checks its instances as it should.
        const plugins = Array.isArray(request.plugins) ? request.plugins.filter((name) => !builtin.includes(name)) : [];
        const answer = validate(request.model, plugins);
        if (wasmExports.memory.buffer.byteLength > RETIRE_BYTES) {
            answer.retire = true;
        }
        send(answer);
    } catch (error) {
        // A trap or an error of the module itself: its state is unknown now.
        send({ compiled: false, message: `MuJoCo failed: ${error?.message ?? error}`, fatal: true });
        process.exit(2);
    }
}
