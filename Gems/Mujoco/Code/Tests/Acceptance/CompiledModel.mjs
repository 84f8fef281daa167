// Compiles an MJCF model with MuJoCo 3 (the official WebAssembly build,
// mujoco-js) and reports what the compiled model holds: the counts the stage
// of an import is compared with, the tree of bodies with their masses, and
// which bodies give their inertial explicitly in the MJCF.
//
// The model's folder is copied whole into the module's in-memory file system
// at its real path, so includes, meshes, textures and height fields resolve as
// MuJoCo resolves them and MuJoCo's messages name the real paths.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const modulePath = path.join(here, '..', '..', 'Source', 'Importer', 'Validation', 'node_modules', 'mujoco-js', 'dist', 'mujoco_wasm.js');

let modulePromise = null;
let wasmMemory = null;
const printed = [];

// MuJoCo's text for a thrown mjXError or mjCError lies in the module's linear
// memory, which it does not export; keep the instance's memory on the way in.
function loadModule() {
    if (!modulePromise) {
        const instantiate = WebAssembly.instantiate;
        WebAssembly.instantiate = async (...args) => {
            const result = await instantiate(...args);
            wasmMemory = (result.instance ?? result).exports.memory;
            return result;
        };
        modulePromise = import(modulePath)
            .then(({ default: loadMujoco }) => loadMujoco({
                print: (text) => printed.push(text),
                printErr: (text) => printed.push(text),
            }))
            .finally(() => {
                WebAssembly.instantiate = instantiate;
            });
    }
    return modulePromise;
}

function cString(bytes, address) {
    let end = address;
    while (end < bytes.length && bytes[end] !== 0) end++;
    return new TextDecoder().decode(bytes.subarray(address, end));
}

function copyTree(mj, hostPath) {
    const stat = fs.statSync(hostPath);
    if (stat.isDirectory()) {
        mj.FS.mkdirTree(hostPath);
        for (const name of fs.readdirSync(hostPath)) copyTree(mj, path.join(hostPath, name));
    } else if (stat.isFile()) {
        mj.FS.writeFile(hostPath, fs.readFileSync(hostPath));
    }
}

// MuJoCo's enumerations by value, as the module names them.
const GEOM_TYPES = ['plane', 'hfield', 'sphere', 'capsule', 'ellipsoid', 'cylinder', 'box', 'mesh', 'sdf'];
const JOINT_TYPES = ['free', 'ball', 'slide', 'hinge'];
const WRAP_JOINT = 1;

function histogram(values, names) {
    const counts = {};
    for (const value of values) {
        const name = names[value] ?? String(value);
        counts[name] = (counts[name] ?? 0) + 1;
    }
    return counts;
}

// Which bodies, by compiled id, have an inertial element in the MJCF: the
// parsed, not yet compiled model keeps that flag, the compiled model does not.
// Bodies come out of the parsed model in the order the compiler numbers them.
function explicitInertials(mj, text, folder, nbody) {
    const flags = new Array(nbody).fill(false);
    let keyframes = null;
    mj.FS.chdir(folder);
    const spec = mj.parseXMLString(text);
    try {
        let id = 0;
        for (let e = mj.mjs_firstElement(spec, mj.mjtObj.mjOBJ_BODY); e; e = mj.mjs_nextElement(spec, e)) {
            if (id < nbody) flags[id] = Boolean(mj.mjs_asBody(e).explicitinertial);
            id++;
        }
        keyframes = 0;
        for (let e = mj.mjs_firstElement(spec, mj.mjtObj.mjOBJ_KEY); e; e = mj.mjs_nextElement(spec, e)) keyframes++;
    } finally {
        spec.delete?.();
    }
    return { flags, keyframes };
}

// Compiles the model. Returns { compiled: false, message } when MuJoCo refuses
// it, else { compiled: true, mujocoMs, counts, bodies }.
export async function compileModel(modelPath) {
    const mj = await loadModule();
    const absolute = path.resolve(modelPath);
    printed.length = 0;
    try {
        copyTree(mj, path.dirname(absolute));
    } catch {
        // A model that is not there: let MuJoCo say so in its own words.
    }
    let model;
    const started = performance.now();
    try {
        model = mj.MjModel.loadFromXML(absolute);
    } catch (error) {
        if (error && typeof error.excPtr === 'number') {
            return { compiled: false, message: cString(new Uint8Array(wasmMemory.buffer), error.excPtr).replace(/\n+$/, '') };
        }
        throw error;
    }
    const mujocoMs = performance.now() - started;
    if (!model) {
        const message = printed.join('\n').replace(/^Loading error: /, '').replace(/\n+$/, '');
        return { compiled: false, message: message || 'MuJoCo could not load the model' };
    }
    try {
        const names = new Uint8Array(model.names);
        const nameAt = (address) => cString(names, address);
        const { flags, keyframes } = explicitInertials(mj, fs.readFileSync(absolute, 'utf8'), path.dirname(absolute), model.nbody);

        const bodies = [];
        for (let b = 0; b < model.nbody; b++) {
            bodies.push({
                id: b,
                name: nameAt(model.name_bodyadr[b]),
                parent: model.body_parentid[b],
                mass: model.body_mass[b],
                explicitInertial: flags[b],
                joints: [],
                geoms: model.body_geomnum[b],
                sites: 0,
                cameras: 0,
                children: 0,
            });
        }
        for (let b = 1; b < model.nbody; b++) bodies[model.body_parentid[b]].children++;
        for (let j = 0; j < model.njnt; j++) bodies[model.jnt_bodyid[j]].joints.push(JOINT_TYPES[model.jnt_type[j]]);
        for (let s = 0; s < model.nsite; s++) bodies[model.site_bodyid[s]].sites++;
        for (let c = 0; c < model.ncam; c++) bodies[model.cam_bodyid[c]].cameras++;

        let fixedTendons = 0;
        for (let t = 0; t < model.ntendon; t++) {
            if (model.tendon_num[t] > 0 && model.wrap_type[model.tendon_adr[t]] === WRAP_JOINT) fixedTendons++;
        }
        // A mesh or height field is written once per model, whatever the number of geoms using it.
        const dataIds = new Set();
        for (let g = 0; g < model.ngeom; g++) {
            const type = GEOM_TYPES[model.geom_type[g]];
            if (type === 'mesh' || type === 'hfield') dataIds.add(`${type}:${model.geom_dataid[g]}`);
        }
        const counts = {
            bodies: model.nbody - 1,
            joints: histogram(model.jnt_type, JOINT_TYPES),
            geoms: histogram(model.geom_type, GEOM_TYPES),
            sites: histogram(model.site_type, GEOM_TYPES),
            actuators: model.nu,
            tendons: { fixed: fixedTendons, spatial: model.ntendon - fixedTendons },
            equalities: histogram(model.eq_type, ['connect', 'weld', 'joint', 'tendon', 'flex', 'distance']),
            sensors: model.nsensor,
            cameras: model.ncam,
            keyframes: keyframes ?? model.nkey,
            flexes: model.nflex,
            meshData: dataIds.size,
        };
        return { compiled: true, mujocoMs, counts, bodies };
    } finally {
        model.delete();
    }
}
