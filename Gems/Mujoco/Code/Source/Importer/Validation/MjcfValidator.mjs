// Parses and compiles MJCF models with MuJoCo's own parser and compiler (the
// official WebAssembly build of MuJoCo 3) and answers whether each compiled.
//
// Protocol, one JSON object per line:
//   first line out:  {"ready":true,"version":"3.3.8","plugins":[names MuJoCo knows]}
//                    or {"ready":false,"missing":"mujoco-js","message":"..."} and exit 1
//   request in:      {"model":"/abs/or/relative/path.xml","plugins":["mujoco.pid", ...]}
//                    plugins: plug-ins whose libraries the importer found; the
//                    WebAssembly build cannot load them, so the validator takes
//                    their instances out of the model (see MjcfRewrite.mjs)
//   answer out:      {"compiled":true,"mujocoMs":1.8} or {"compiled":false,"message":"MuJoCo's text"}
//                    mujocoMs: the time MuJoCo spent parsing and compiling,
//                    without the time of copying the files it asked for;
//                    "retire":true asks the caller to end this process and use
//                    a fresh one from the next model on
// The process serves requests until its input ends. After a fault that leaves
// the module in an unknown state it answers once more and exits, so that the
// caller starts a fresh one.
//
// MuJoCo reads files from its in-memory file system only. The model's folder is
// mirrored there at its real path, file by file as MuJoCo asks for them, so the
// model, its includes, meshes, textures and height fields resolve exactly as
// MuJoCo resolves them and MuJoCo's messages name the real paths. Nothing
// outside the model's folder is ever copied: a path that climbs out of it (by
// "..", an absolute path or a symbolic link) is simply not there.

import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';

import { placeholderObjText, rewriteModelText, isUsdFileName, USD_PLACEHOLDER_DIR } from './MjcfRewrite.mjs';

const PACKAGE = 'mujoco-js';
const KNOWN_PLUGINS = ['mujoco.sensor.touch_grid', 'mujoco.elasticity.cable', 'mujoco.pid'];
const ENOENT = 44; // the module's file-system error number

function send(object) {
    process.stdout.write(JSON.stringify(object) + '\n');
}

// The module keeps its linear memory to itself; MuJoCo's error text of a thrown
// mjXError or mjCError lies there, so keep the instance's memory on the way in.
let wasmMemory = null;
const instantiate = WebAssembly.instantiate;
WebAssembly.instantiate = async (...args) => {
    const result = await instantiate(...args);
    wasmMemory = (result.instance ?? result).exports.memory;
    return result;
};

let loadMujoco;
try {
    ({ default: loadMujoco } = await import(`${PACKAGE}/dist/mujoco_wasm.js`));
} catch (error) {
    const missing = error?.code === 'ERR_MODULE_NOT_FOUND' && String(error?.message).includes(PACKAGE);
    send({ ready: false, ...(missing ? { missing: PACKAGE } : {}), message: String(error?.message ?? error) });
    process.exit(1);
}

const printed = [];
const mj = await loadMujoco({
    print: (text) => printed.push(text),
    printErr: (text) => printed.push(text),
});
WebAssembly.instantiate = instantiate;

function cString(address) {
    const bytes = new Uint8Array(wasmMemory.buffer);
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

// ---- the mirror of the model's folder -------------------------------------

const mirror = {
    root: null, // absolute path of the model's folder, mirrored at the same path
    realRoot: null, // the folder with its symbolic links resolved
    created: [], // the root and the folders above it that had to be made
    copied: [], // what was copied from the host, in order
    placeholders: 0, // placeholder files made for "usd:" resources
    copyMs: 0, // time spent copying files while MuJoCo loads, not MuJoCo's own
    stamp: 0, // the modification time, in seconds, of this validation's copies
    plugins: new Set(), // plug-ins the validator stands in for
    rewriteState: { instances: new Map() },
};

// The text is handled as Latin-1 so that every byte comes back unchanged; the
// module's file system names files by their UTF-8 text.
function rewrite(bytes) {
    const text = rewriteModelText(bytes.toString('latin1'), (resource) => {
        const base = Buffer.from(resource, 'latin1').toString('utf8').split('/').pop();
        const folder = path.posix.join(USD_PLACEHOLDER_DIR, String(mirror.placeholders++));
        mj.FS.mkdirTree(folder);
        mj.FS.writeFile(path.posix.join(folder, base), placeholderObjText);
        return Buffer.from(path.posix.join(folder, base), 'utf8').toString('latin1');
    }, mirror.plugins, mirror.rewriteState);
    return Buffer.from(text, 'latin1');
}

function isInside(child, parent) {
    return child === parent || child.startsWith(parent.endsWith('/') ? parent : parent + '/');
}

function hostContent(hostPath) {
    if (isUsdFileName(hostPath)) {
        return Buffer.from(placeholderObjText, 'latin1');
    }
    const bytes = fs.readFileSync(hostPath);
    if (hostPath.toLowerCase().endsWith('.xml')) {
        return rewrite(bytes);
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

// Copies one entry of the host's folder into the module's file system; false
// when the host has nothing there that may be copied.
function copyFromHost(memPath) {
    if (!mirror.root || !isInside(memPath, mirror.root) || memPath === mirror.root) {
        return false;
    }
    let real;
    try {
        real = fs.realpathSync(memPath);
    } catch {
        return false;
    }
    if (!isInside(real, mirror.realRoot)) {
        return false;
    }
    const stat = fs.statSync(real);
    if (stat.isDirectory()) {
        mj.FS.mkdir(memPath);
    } else if (stat.isFile()) {
        writeCopy(memPath, hostContent(real));
    } else {
        return false;
    }
    mirror.copied.push(memPath);
    return true;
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

function openMirror(modelPath, plugins) {
    const root = path.dirname(modelPath);
    mirror.root = null;
    mirror.created = [];
    mirror.copied = [];
    mirror.placeholders = 0;
    mirror.stamp++;
    mirror.plugins = new Set(plugins);
    mirror.rewriteState = { instances: new Map() };
    // Folders above the model's folder stay empty: only the root is mirrored.
    let current = '';
    for (const part of root.split('/').filter(Boolean)) {
        current += '/' + part;
        if (!exists(current)) {
            mj.FS.mkdir(current);
            mirror.created.push(current);
        }
    }
    mirror.realRoot = fs.realpathSync(root);
    // The model file itself is named by the caller, so it is taken even when
    // it is a link to a file elsewhere.
    const real = fs.realpathSync(modelPath);
    if (fs.statSync(real).isFile()) {
        writeCopy(modelPath, rewrite(fs.readFileSync(real)));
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

function validate(modelPath, plugins) {
    const absolute = path.resolve(modelPath);
    printed.length = 0;
    try {
        try {
            openMirror(absolute, plugins);
        } catch (error) {
            // The file or its folder is not there or not readable: let MuJoCo
            // say so in its own words.
            mirror.root = null;
        }
        let model = null;
        mirror.copyMs = 0;
        const started = performance.now();
        try {
            model = mj.MjModel.loadFromXML(absolute);
        } catch (error) {
            if (error && typeof error.excPtr === 'number' && /^mj[XC]Error$/.test(error.name ?? '')) {
                const message = cString(error.excPtr).replace(/\n+$/, '');
                printed.length = 0;
                return { compiled: false, message };
            }
            throw error;
        }
        if (!model) {
            return { compiled: false, message: loaderText() || 'MuJoCo could not load the model' };
        }
        const mujocoMs = performance.now() - started - mirror.copyMs;
        model.delete();
        printed.length = 0;
        return { compiled: true, mujocoMs };
    } finally {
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

send({ ready: true, version: mj.mj_versionString(), plugins: builtinPlugins() });

const input = readline.createInterface({ input: process.stdin, crlfDelay: Infinity, terminal: false });
input.on('line', (line) => {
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
        const answer = validate(request.model, Array.isArray(request.plugins) ? request.plugins : []);
        if (wasmMemory.buffer.byteLength > RETIRE_BYTES) {
            answer.retire = true;
        }
        send(answer);
    } catch (error) {
        // A trap or an error of the module itself: its state is unknown now.
        send({ compiled: false, message: `MuJoCo failed: ${error?.message ?? error}`, fatal: true });
        process.exit(2);
    }
});
