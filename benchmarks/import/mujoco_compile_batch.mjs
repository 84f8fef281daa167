// MuJoCo 3 alone on a batch: starts MuJoCo's WebAssembly build (mujoco-js,
// the module the importer's validator runs) in this node process and parses
// and compiles each model given, one after the other, as the validator does
// (the model's folder copied into the module's file system first). Prints
// {"compiled":N,"failed":M,"mujocoMs":...,"startMs":...} with MuJoCo's own
// parse-and-compile time summed and the time to load the module; the caller
// times the whole process from outside.
//   node mujoco_compile_batch.mjs <model.xml>...
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const modulePath = path.join(here, '..', '..', 'Gems', 'Mujoco', 'Code', 'Source', 'Importer', 'Validation',
    'node_modules', 'mujoco-js', 'dist', 'mujoco_wasm.js');

const started = performance.now();
const { default: loadMujoco } = await import(modulePath);
const mj = await loadMujoco({ print: () => {}, printErr: () => {} });
const startMs = performance.now() - started;

function copyTree(hostPath) {
    const stat = fs.statSync(hostPath);
    if (stat.isDirectory()) {
        mj.FS.mkdirTree(hostPath);
        for (const name of fs.readdirSync(hostPath)) copyTree(path.join(hostPath, name));
    } else if (stat.isFile()) {
        mj.FS.writeFile(hostPath, fs.readFileSync(hostPath));
    }
}

let compiled = 0;
let failed = 0;
let mujocoMs = 0;
for (const model of process.argv.slice(2)) {
    const absolute = path.resolve(model);
    copyTree(path.dirname(absolute));
    const t = performance.now();
    let loaded = null;
    try {
        loaded = mj.MjModel.loadFromXML(absolute);
    } catch {
        loaded = null;
    }
    mujocoMs += performance.now() - t;
    if (loaded) {
        compiled++;
        loaded.delete?.();
    } else {
        failed++;
    }
}
console.log(JSON.stringify({ compiled, failed, mujocoMs: Number(mujocoMs.toFixed(1)), startMs: Number(startMs.toFixed(1)) }));
