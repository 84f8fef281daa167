// Compiles an MJCF model with MuJoCo 3 (the official WebAssembly build,
// mujoco-js) and reports what the compiled model holds: the counts the stage
// of an import is compared with, the tree of bodies with their masses, and
// which bodies give their inertial explicitly in the MJCF.
//
// The model's folder is copied whole into the module's in-memory file system
// at its real path, and what the model names outside it as MuJoCo looks it up,
// so includes, meshes, textures and height fields resolve as MuJoCo resolves
// them and MuJoCo's messages name the real paths.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { catchExports, loadStackOf } from './LoadStack.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const modulePath = path.join(here, '..', '..', 'Source', 'Importer', 'Validation', 'node_modules', 'mujoco-js', 'dist', 'mujoco_wasm.js');

let modulePromise = null;
let wasmMemory = null;
let wasmExports = null;
// MuJoCo's XML reader recurses once per level of nesting: its loads run on a
// load stack (LoadStack.mjs).
let onLoadStack = (call) => call();
const printed = [];

// MuJoCo's text for a thrown mjXError or mjCError lies in the module's linear
// memory, which it does not export; keep the instance's memory on the way in.
function loadModule() {
    if (!modulePromise) {
        const exportsCaught = catchExports();
        modulePromise = import(modulePath)
            .then(({ default: loadMujoco }) => loadMujoco({
                print: (text) => printed.push(text),
                printErr: (text) => printed.push(text),
            }))
            .then((mj) => {
                mirrorOnLookup(mj);
                return mj;
            })
            .finally(() => {
                const exports = exportsCaught();
                wasmExports = exports;
                wasmMemory = exports?.memory ?? null;
                onLoadStack = loadStackOf(exports);
            });
    }
    return modulePromise;
}

function cString(bytes, address) {
    let end = address;
    while (end < bytes.length && bytes[end] !== 0) end++;
    return new TextDecoder().decode(bytes.subarray(address, end));
}

// What MuJoCo looks up outside the copied folder (a shared scene included
// through "..", meshes of a folder beside the model's) is copied from the host
// when it is a folder or a regular file, as the validator mirrors it.
function mirrorOnLookup(mj) {
    const lookupNode = mj.FS.lookupNode;
    let copying = false;
    mj.FS.lookupNode = (parent, name) => {
        try {
            return lookupNode(parent, name);
        } catch (error) {
            if (copying || name === '.' || name === '..' || name.includes('/')) throw error;
            const hostPath = path.posix.join(mj.FS.getPath(parent), name);
            let stat;
            try {
                stat = fs.statSync(hostPath);
            } catch {
                throw error;
            }
            copying = true;
            try {
                if (stat.isDirectory()) mj.FS.mkdir(hostPath);
                else if (stat.isFile()) mj.FS.writeFile(hostPath, fs.readFileSync(hostPath));
                else throw error;
            } finally {
                copying = false;
            }
            return lookupNode(parent, name);
        }
    };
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
const CAMERA_MODES = ['fixed', 'track', 'trackcom', 'targetbody', 'targetbodycom'];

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
    mj.FS.chdir(folder);
    const spec = onLoadStack(() => mj.parseXMLString(text));
    try {
        let id = 0;
        for (let e = mj.mjs_firstElement(spec, mj.mjtObj.mjOBJ_BODY); e; e = mj.mjs_nextElement(spec, e)) {
            if (id < nbody) flags[id] = Boolean(mj.mjs_asBody(e).explicitinertial);
            id++;
        }
    } finally {
        onLoadStack(() => spec.delete?.());
    }
    return flags;
}

const DEFAULT_RGBA = [0.5, 0.5, 0.5, 1];

function slice(array, index, width) {
    return Array.from(array.subarray(index * width, index * width + width));
}

// q's rotation matrix, row-major as MuJoCo's xmat.
function quatMatrix([w, x, y, z]) {
    return [
        1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y),
        2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
        2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y),
    ];
}

// The frame the MJCF gives a mesh geom. MuJoCo moves a mesh geom's frame onto
// the mesh's own inertial frame (mesh_pos, mesh_quat, in the geom's given frame)
// while the stage keeps the mesh's vertices as the file has them: undo the move.
function givenMeshFrame(xpos, xmat, meshPos, meshQuat) {
    const m = quatMatrix(meshQuat);
    // given rotation R = xmat · mᵀ; given position = xpos − R · meshPos.
    const r = new Array(9).fill(0);
    for (let i = 0; i < 3; i++) for (let j = 0; j < 3; j++) for (let k = 0; k < 3; k++) r[i * 3 + j] += xmat[i * 3 + k] * m[j * 3 + k];
    const pos = [0, 1, 2].map((i) => xpos[i] - (r[i * 3] * meshPos[0] + r[i * 3 + 1] * meshPos[1] + r[i * 3 + 2] * meshPos[2]));
    return { xpos: pos, xmat: r };
}

// The world frames of bodies, geoms, sites and cameras at the reference pose
// (and where each flex's vertices lie), with
// what the stage shows of each geom: its size, its colour and its material.
function compiledFrames(mj, model, nameAt) {
    const data = new mj.MjData(model);
    try {
        mj.mj_kinematics(model, data);
        mj.mj_comPos(model, data);
        mj.mj_camlight(model, data);
        mj.mj_flex(model, data);
        const materialName = (id) => (id >= 0 ? nameAt(model.name_matadr[id]) : '');
        const geoms = [];
        for (let g = 0; g < model.ngeom; g++) {
            const type = GEOM_TYPES[model.geom_type[g]];
            let frame = { xpos: slice(data.geom_xpos, g, 3), xmat: slice(data.geom_xmat, g, 9) };
            // The scale MuJoCo applies to the vertices of the geom's mesh; 1 for every other geom.
            let scale = [1, 1, 1];
            if (type === 'mesh' && model.geom_dataid[g] >= 0) {
                const mesh = model.geom_dataid[g];
                frame = givenMeshFrame(frame.xpos, frame.xmat, slice(model.mesh_pos, mesh, 3), slice(model.mesh_quat, mesh, 4));
                scale = slice(model.mesh_scale, mesh, 3);
            }
            const rgba = slice(model.geom_rgba, g, 4);
            const matid = model.geom_matid[g];
            // MuJoCo shows a geom in its own rgba unless that is the default
            // and a material is bound: then in the material's.
            const isDefault = rgba.every((v, i) => v === DEFAULT_RGBA[i]);
            geoms.push({
                id: g,
                body: model.geom_bodyid[g],
                name: nameAt(model.name_geomadr[g]),
                type,
                // The importer writes a geom that collides with anything as "<name>_col", others as "<name>_vis".
                collides: model.geom_contype[g] !== 0 || model.geom_conaffinity[g] !== 0,
                ...frame,
                scale,
                size: slice(model.geom_size, g, 3),
                rgba,
                material: materialName(matid),
                shownRgba: matid >= 0 && isDefault ? slice(model.mat_rgba, matid, 4) : rgba,
                textured: matid >= 0 && Array.from(model.mat_texid.subarray(matid * 10, matid * 10 + 10)).some((t) => t >= 0),
            });
        }
        const sites = [];
        for (let s = 0; s < model.nsite; s++) {
            sites.push({ id: s, body: model.site_bodyid[s], name: nameAt(model.name_siteadr[s]), xpos: slice(data.site_xpos, s, 3) });
        }
        const cameras = [];
        for (let c = 0; c < model.ncam; c++) {
            cameras.push({ id: c, body: model.cam_bodyid[c], name: nameAt(model.name_camadr[c]), mode: CAMERA_MODES[model.cam_mode[c]], xpos: slice(data.cam_xpos, c, 3), xmat: slice(data.cam_xmat, c, 9) });
        }
        const bodyFrames = [];
        for (let b = 0; b < model.nbody; b++) bodyFrames.push({ xpos: slice(data.xpos, b, 3), xmat: slice(data.xmat, b, 9) });
        const flexes = [];
        for (let f = 0; f < model.nflex; f++) {
            const vertices = [];
            for (let v = model.flex_vertadr[f]; v < model.flex_vertadr[f] + model.flex_vertnum[f]; v++) vertices.push(slice(data.flexvert_xpos, v, 3));
            flexes.push({ id: f, name: nameAt(model.name_flexadr[f]), dim: model.flex_dim[f], vertices });
        }
        return { geoms, sites, cameras, bodyFrames, flexes };
    } finally {
        data.delete();
    }
}

// Compiles the model. Returns { compiled: false, message } when MuJoCo refuses
// it, else { compiled: true, mujocoMs, counts, bodies }.
// The model compiled by MuJoCo, or { refused: message } when it refuses it.
async function loadCompiled(modelPath) {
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
        model = onLoadStack(() => mj.MjModel.loadFromXML(absolute));
    } catch (error) {
        if (error && typeof error.excPtr === 'number') {
            return { refused: cString(new Uint8Array(wasmMemory.buffer), error.excPtr).replace(/\n+$/, '') };
        }
        throw error;
    }
    const mujocoMs = performance.now() - started;
    if (!model) {
        const message = printed.join('\n').replace(/^Loading error: /, '').replace(/\n+$/, '');
        return { refused: message || 'MuJoCo could not load the model' };
    }
    return { mj, model, absolute, mujocoMs };
}

// The compiled textures: name, width, height (six faces for a cube), channels
// and the pixels as hexadecimal text, rows top first.
export async function compiledTextures(modelPath) {
    const loaded = await loadCompiled(modelPath);
    if (loaded.refused !== undefined) return { compiled: false, message: loaded.refused };
    const { model } = loaded;
    try {
        const names = new Uint8Array(model.names);
        const data = model.tex_data;
        const textures = [];
        for (let t = 0; t < model.ntex; t++) {
            const [width, height, nchannel] = [model.tex_width[t], model.tex_height[t], model.tex_nchannel[t]];
            const start = model.tex_adr[t];
            textures.push({
                name: cString(names, model.name_texadr[t]),
                width, height, nchannel,
                data: Buffer.from(data.slice(start, start + width * height * nchannel)).toString('hex'),
            });
        }
        return { compiled: true, textures };
    } finally {
        model.delete();
    }
}

// The height fields as MuJoCo compiles them: name, rows, columns and the
// elevations scaled to 0..1, the bottom row of an image first.
export async function compiledHeightFields(modelPath) {
    const loaded = await loadCompiled(modelPath);
    if (loaded.refused !== undefined) return { compiled: false, message: loaded.refused };
    const { model } = loaded;
    try {
        const names = new Uint8Array(model.names);
        const hfields = [];
        for (let h = 0; h < model.nhfield; h++) {
            const [nrow, ncol, start] = [model.hfield_nrow[h], model.hfield_ncol[h], model.hfield_adr[h]];
            hfields.push({ name: cString(names, model.name_hfieldadr[h]), nrow, ncol, data: Array.from(model.hfield_data.slice(start, start + nrow * ncol)) });
        }
        return { compiled: true, hfields };
    } finally {
        model.delete();
    }
}

// The meshes as MuJoCo's XML reader makes them, before its compile moves them
// onto their inertial frames: name, the corners and the triangles' corner
// indices (none for a mesh of points only, whose convex hull the compile
// takes), or { compiled: false, message } when MuJoCo refuses the model.
export async function madeMeshes(modelPath) {
    const loaded = await loadCompiled(modelPath);
    if (loaded.refused !== undefined) return { compiled: false, message: loaded.refused };
    const { mj, model, absolute } = loaded;
    model.delete();
    mj.FS.chdir(path.dirname(absolute));
    const spec = onLoadStack(() => mj.parseXMLString(fs.readFileSync(absolute, 'utf8')));
    try {
        const meshes = [];
        for (let e = mj.mjs_firstElement(spec, mj.mjtObj.mjOBJ_MESH); e; e = mj.mjs_nextElement(spec, e)) {
            const mesh = mj.mjs_asMesh(e);
            const list = (vector) => Array.from({ length: vector.size() }, (_, i) => vector.get(i));
            meshes.push({ name: mj.mjs_getName(e), vertices: list(mesh.uservert), faces: list(mesh.userface) });
        }
        return { compiled: true, meshes };
    } finally {
        onLoadStack(() => spec.delete?.());
    }
}

// The principal moments and axes MuJoCo's compiler finds for each symmetric
// matrix (nine numbers, row by row): { moments, quat } per matrix, quat as w x y z.
export async function principalAxes(matrices) {
    const mj = await loadModule();
    const bytes = 8 * 16;
    const address = wasmExports.malloc(bytes);
    try {
        // mju_eig3 writes its results where the arrays lie in the module's memory.
        const at = (offset, length) => new Float64Array(wasmMemory.buffer, address + 8 * offset, length);
        return matrices.map((matrix) => {
            mj.mju_eig3(at(0, 3), at(3, 9), at(12, 4), matrix);
            return { moments: Array.from(at(0, 3)), quat: Array.from(at(12, 4)) };
        });
    } finally {
        wasmExports.free(address);
    }
}

export async function compileModel(modelPath) {
    const loaded = await loadCompiled(modelPath);
    if (loaded.refused !== undefined) return { compiled: false, message: loaded.refused };
    const { mj, model, absolute, mujocoMs } = loaded;
    try {
        const names = new Uint8Array(model.names);
        const nameAt = (address) => cString(names, address);
        const flags = explicitInertials(mj, fs.readFileSync(absolute, 'utf8'), path.dirname(absolute), model.nbody);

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
        // A flex component makes a body of its own, "<flex>_<index>", for each
        // vertex (or node) that is not pinned; the stage holds the component as
        // one prim instead of those bodies.
        for (let f = 0; f < model.nflex; f++) {
            const flex = nameAt(model.name_flexadr[f]);
            const markMade = (bodyIds, first, count) => {
                for (let i = 0; i < count; i++) {
                    const b = bodyIds[first + i];
                    if (b > 0 && bodies[b].name === `${flex}_${i}`) bodies[b].flexComponent = flex;
                }
            };
            markMade(model.flex_vertbodyid, model.flex_vertadr[f], model.flex_vertnum[f]);
            markMade(model.flex_nodebodyid, model.flex_nodeadr[f], model.flex_nodenum[f]);
        }
        for (let j = 0; j < model.njnt; j++) {
            bodies[model.jnt_bodyid[j]].joints.push(JOINT_TYPES[model.jnt_type[j]]);
            (bodies[model.jnt_bodyid[j]].jointNames ??= []).push(nameAt(model.name_jntadr[j]));
        }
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
        const frames = compiledFrames(mj, model, nameAt);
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
            // The keys of size's nkey that the model does not give count as well.
            keyframes: model.nkey,
            flexes: model.nflex,
            // What the importer leaves out, counted on standard error.
            lights: model.nlight,
            skins: model.nskin,
            meshData: dataIds.size,
        };
        return { compiled: true, mujocoMs, counts, bodies, ...frames };
    } finally {
        model.delete();
    }
}
