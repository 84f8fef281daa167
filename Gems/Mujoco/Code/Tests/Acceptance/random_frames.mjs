// Random body trees, each body, geom, site and camera turned by one of the
// orientation forms MJCF has (quat, axisangle, euler in any of the 24 axis
// sequences, xyaxes, zaxis, none), with angles in degrees or radians, and body
// names that collide once made prim names or are written in another script,
// and frames (nested, posed in any form) around bodies, geoms, sites and
// cameras; every
// tree is imported in one batch and each pose in its stage is compared with the
// pose MuJoCo 3 computes for the same file:
//   node random_frames.mjs <MujocoImporter binary>
// The seeds are fixed. VQ_RANDOM_ROUNDS=<n> sets the number of trees (24 by
// default); a tree that differs is printed with its seed, after removing every
// body whose removal keeps the difference.
// Exit status: 0 when every pose agrees, 1 when one does not, 2 on a failed run.

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { compileModel } from './CompiledModel.mjs';
import { compareWithModel, openStages, summarizeStages } from './StageCheck.mjs';

const BATCH = 500;
const POSE_CHECKS = new Set(['body poses', 'geom poses, sizes and colours', 'site positions', 'camera poses', 'body prim count']);

// A small, fixed generator (mulberry32), so that a seed names one tree.
function generator(seed) {
    let a = seed >>> 0;
    return () => {
        a = (a + 0x6d2b79f5) >>> 0;
        let t = a;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

const SEQUENCES = [];
for (const a of 'xyz') for (const b of 'xyz') for (const c of 'xyz') if (a !== b && b !== c) SEQUENCES.push(a + b + c);
const ALL_SEQUENCES = [...SEQUENCES, ...SEQUENCES.map((s) => s.toUpperCase())];

function makeTree(seed) {
    const random = generator(seed);
    const pick = (list) => list[Math.floor(random() * list.length)];
    const number = (scale = 1) => Number(((random() * 2 - 1) * scale).toFixed(3));
    const radians = random() < 0.3;
    const angle = () => (radians ? number(Math.PI) : number(180));
    const vector = () => {
        for (;;) {
            const v = [number(), number(), number()];
            if (Math.hypot(...v) > 0.1) return v;
        }
    };
    const orientation = () => {
        switch (pick(['none', 'quat', 'axisangle', 'euler', 'xyaxes', 'zaxis'])) {
        case 'quat': return `quat="${[number(), number(), number(), number()].map((v, i) => (i === 0 ? v + 1.5 : v)).join(' ')}"`;
        case 'axisangle': return `axisangle="${[...vector(), angle()].join(' ')}"`;
        case 'euler': return `euler="${[angle(), angle(), angle()].join(' ')}"`;
        case 'xyaxes': {
            const x = vector();
            for (;;) {
                const y = vector();
                const c = [x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]];
                if (Math.hypot(...c) > 0.1 * Math.hypot(...x) * Math.hypot(...y)) return `xyaxes="${[...x, ...y].join(' ')}"`;
            }
        }
        case 'zaxis': return `zaxis="${vector().join(' ')}"`;
        default: return '';
        }
    };
    const position = () => `pos="${vector().join(' ')}"`;
    // Frames, nested up to twice, each with a pose in any form, around some elements.
    const framesAround = () => {
        const frames = [];
        while (frames.length < 2 && random() < 0.25) frames.push(`<frame ${position()} ${orientation()}>`);
        return frames;
    };
    const framed = (text) => {
        const frames = framesAround();
        return `${frames.join('')}${text}${'</frame>'.repeat(frames.length)}`;
    };
    // Bodies 2k and 2k+1 have names that give one prim name (q-k, q_k), or a
    // name in another script: each must still get a prim of its own.
    const bodyName = (id) => (random() < 0.2 ? `腿${id}` : `q${id % 2 ? '_' : '-'}${id >> 1}`);
    let bodies = 0;
    const body = (depth) => {
        const id = bodies++;
        const node = {
            id,
            open: `<body name="${bodyName(id)}" ${position()} ${orientation()}>`,
            inner: [
                `<joint name="j${id}" type="hinge" axis="${vector().join(' ')}"/>`,
                framed(`<geom name="g${id}" type="${pick(['box', 'ellipsoid', 'capsule', 'cylinder', 'sphere'])}" size="0.1 0.2 0.3" ${position()} ${orientation()}/>`),
                ...(random() < 0.5 ? [framed(`<site name="s${id}" ${position()} ${orientation()}/>`)] : []),
                ...(random() < 0.4 ? [framed(`<camera name="c${id}" ${position()} ${orientation()}/>`)] : []),
            ],
            // A body in frames: the opening and closing tags around it.
            frames: framesAround(),
            children: [],
        };
        while (depth < 4 && bodies < 10 && random() < 0.6) node.children.push(body(depth + 1));
        return node;
    };
    const roots = [];
    do roots.push(body(0)); while (bodies < 10 && random() < 0.3);
    return {
        seed,
        compiler: `<compiler angle="${radians ? 'radian' : 'degree'}" eulerseq="${pick(ALL_SEQUENCES)}"/>`,
        world: random() < 0.5 ? [`<camera name="w" ${position()} ${orientation()}/>`, `<geom name="wg" type="box" size="0.1 0.1 0.1" ${position()} ${orientation()}/>`] : [],
        roots,
    };
}

function modelText(tree, dropped = new Set()) {
    const write = (node, indent) => {
        if (dropped.has(node.id)) return '';
        return `${indent}${node.frames.join('')}${node.open}\n${node.inner.map((line) => `${indent}  ${line}\n`).join('')}${node.children.map((c) => write(c, `${indent}  `)).join('')}${indent}</body>${'</frame>'.repeat(node.frames.length)}\n`;
    };
    return `<mujoco model="t${tree.seed}">\n  ${tree.compiler}\n  <worldbody>\n${tree.world.map((line) => `    ${line}\n`).join('')}${tree.roots.map((r) => write(r, '    ')).join('')}  </worldbody>\n</mujoco>\n`;
}

function bodyIds(tree) {
    const ids = [];
    const walk = (node) => {
        ids.push(node.id);
        node.children.forEach(walk);
    };
    tree.roots.forEach(walk);
    return ids;
}

const [tool] = process.argv.slice(2);
if (!tool || !fs.existsSync(tool)) {
    console.error('usage: node random_frames.mjs <MujocoImporter binary>');
    process.exit(2);
}
const rounds = Number(process.env.VQ_RANDOM_ROUNDS ?? 24);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'random-frames-'));
process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));

// Imports the named models in one run; returns the output folder.
function importAll(files, run) {
    const project = path.join(work, `project${run}`);
    fs.rmSync(project, { recursive: true, force: true });
    fs.mkdirSync(path.join(project, 'Assets'), { recursive: true });
    fs.writeFileSync(path.join(project, 'project.json'), '{"project_name":"random","project_id":"{6C1B3E8A-0F4D-4B57-9E21-7A5D2C9B4E11}","version":"1.0.0"}');
    const config = path.join(work, `config${run}.xml`);
    fs.writeFileSync(config, `<?xml version="1.0" encoding="UTF-8"?>\n<config split_usd="false" smooth_mesh="false" smooth_ratio="1" generate_global_config="false" generate_lod="false" use_hub_cli="true"><mjcf_files>${files.map((f) => `<file>${f}</file>`).join('')}</mjcf_files></config>\n`);
    const result = spawnSync(tool, [`--project-path=${project}`, config], { cwd: work, encoding: 'utf8', maxBuffer: 1 << 28, env: { ...process.env, TMPDIR: work } });
    if (result.status !== 0) {
        console.error(`random_frames: the import ended with ${result.status}: ${(result.stderr ?? '').split('\n').filter(Boolean).slice(-3).join(' | ')}`);
        process.exit(2);
    }
    return path.join(project, 'Assets', 'Importer');
}

// The pose findings that fail for one model file, against its stage.
async function poseFailures(file, outputDir) {
    const compiled = await compileModel(file);
    if (!compiled.compiled) return [`MuJoCo refuses it: ${compiled.message}`];
    const stage = path.join(outputDir, `${path.basename(file, '.xml')}.usda`);
    if (!fs.existsSync(stage)) return ['no stage was written'];
    const stages = await openStages(stage);
    return compareWithModel(compiled, stages, summarizeStages(stages)).filter((f) => POSE_CHECKS.has(f.what) && !f.ok).map((f) => `${f.what}: ${f.found}`);
}

let run = 0;
// Removes bodies while the tree keeps failing; returns the smallest text found.
async function shrink(tree) {
    const dropped = new Set();
    for (const id of bodyIds(tree)) {
        if (dropped.has(id)) continue;
        dropped.add(id);
        const file = path.join(work, `shrink${run}`, `t${tree.seed}.xml`);
        fs.mkdirSync(path.dirname(file), { recursive: true });
        fs.writeFileSync(file, modelText(tree, dropped));
        const failures = await poseFailures(file, importAll([file], run++));
        if (!failures.length || failures[0].startsWith('MuJoCo refuses')) dropped.delete(id);
    }
    return modelText(tree, dropped);
}

const started = performance.now();
let failed = 0;
for (let first = 1; first <= rounds; first += BATCH) {
    const trees = [];
    const folder = path.join(work, `models${run}`);
    fs.mkdirSync(folder, { recursive: true });
    for (let seed = first; seed < first + BATCH && seed <= rounds; seed++) {
        const tree = makeTree(seed);
        tree.file = path.join(folder, `t${seed}.xml`);
        fs.writeFileSync(tree.file, modelText(tree));
        trees.push(tree);
    }
    const outputDir = importAll(trees.map((t) => t.file), run++);
    for (const tree of trees) {
        const failures = await poseFailures(tree.file, outputDir);
        if (!failures.length) continue;
        failed++;
        if (failed <= 3) {
            console.log(`FAIL seed ${tree.seed}: ${failures.join('; ')}`);
            console.log(`shrunk model:\n${await shrink(tree)}`);
        }
    }
}
console.log(`random_frames: ${rounds} trees, ${failed} differ from MuJoCo (${((performance.now() - started) / 1000).toFixed(1)} s)`);
process.exit(failed ? 1 : 0);
