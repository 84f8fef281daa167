// Checks the output of one import against the model MuJoCo 3 compiles from the
// same MJCF file (see StageCheck.mjs for what is compared).
//
//   node check_stage.mjs compile <model.xml>... [--repeat N]
//       prints MuJoCo's compiled counts as JSON, or {"compiled":false,"message":...},
//       one line per model; with --repeat each model is compiled N times and
//       mujocoMs is the fastest
//   node check_stage.mjs textures <model.xml>
//       prints one line per compiled texture: name, width, height, channels and
//       its pixels in hexadecimal, rows top first
//   node check_stage.mjs hfields <model.xml>
//       prints one line per height field as MuJoCo compiles it: name, rows,
//       columns, then the elevations scaled to 0..1, the image's bottom row first
//   node check_stage.mjs meshes <model.xml>
//       prints one line per mesh as MuJoCo's XML reader makes it, before the
//       compile: name, corner count, triangle count, then the corners' x y z
//       and the triangles' corner indices
//   node check_stage.mjs axes <m00 m01 ... m22>...
//       prints one line per symmetric matrix of nine numbers: the principal
//       moments and axes (a quaternion w x y z) MuJoCo's compiler finds for it
//   node check_stage.mjs list <stage.usda>
//       prints the prims of the stage and of every split stage it loads, by
//       type, with their attributes, as JSON
//   node check_stage.mjs check <model.xml> <output folder> [<model.xml> <output folder> ...] [--split] [--lod]
//       compares <output folder>/<model name>.usda (the model name shortened
//       as the importer shortens names too long for a file name) and its split
//       stages with the compiled model; --split and --lod say how the import
//       was configured. Each pair is checked in turn, with a closing line of
//       its own: many outputs cost one start of MuJoCo and the reader
//
// Exit status: 0 when every comparison holds, 1 when one does not or MuJoCo
// refuses the model in check mode, 2 on wrong usage or a stage that cannot be read.

import path from 'node:path';

import { compileModel, compiledHeightFields, compiledTextures, madeMeshes, principalAxes } from './CompiledModel.mjs';
import { madeFileName } from './PrimNames.mjs';
import { checkLevelsOfDetail, checkModelName, checkNamedFiles, checkRenderScenes, checkSplitStages, compareWithModel, openStages, summarizeStages } from './StageCheck.mjs';

function usage() {
    console.error('usage: node check_stage.mjs compile <model.xml>... [--repeat N]\n'
        + '       node check_stage.mjs textures <model.xml>\n'
        + '       node check_stage.mjs hfields <model.xml>\n'
        + '       node check_stage.mjs meshes <model.xml>\n'
        + '       node check_stage.mjs axes <m00 m01 ... m22>...\n'
        + '       node check_stage.mjs list <stage.usda>\n'
        + '       node check_stage.mjs check <model.xml> <output folder> [<model.xml> <output folder> ...] [--split] [--lod]');
    process.exit(2);
}

function byType(layer) {
    const prims = {};
    for (const prim of layer.prims) {
        (prims[prim.type || '(typeless)'] ??= []).push({
            path: prim.path,
            // Geometry arrays are summarised: the comparison needs their presence, not their data.
            attributes: Object.fromEntries(Object.entries(prim.attributes).map(([name, a]) =>
                [name, Array.isArray(a.value) && a.value.length > 8 ? `${a.type} of ${a.value.length}` : a.value])),
            ...(Object.keys(prim.relationships).length ? { relationships: prim.relationships } : {}),
            ...(prim.references.length ? { references: prim.references } : {}),
            ...(prim.payloads.length ? { payloads: prim.payloads } : {}),
        });
    }
    return { file: layer.file, ...(layer.sceneError ? { sceneError: layer.sceneError } : {}), metadata: layer.metadata, prims };
}

const [mode, ...args] = process.argv.slice(2);
const repeatAt = args.indexOf('--repeat');
const repeat = repeatAt >= 0 ? Number(args.splice(repeatAt, 2)[1]) : 1;
const flags = new Set(args.filter((a) => a.startsWith('--')));
const operands = args.filter((a) => !a.startsWith('--'));

try {
    if (mode === 'compile' && operands.length >= 1 && Number.isInteger(repeat) && repeat >= 1) {
        for (const model of operands) {
            const result = await compileModel(model);
            for (let i = 1; i < repeat && result.compiled; i++) {
                const again = await compileModel(model);
                result.mujocoMs = Math.min(result.mujocoMs, again.mujocoMs);
            }
            console.log(JSON.stringify(result));
        }
    } else if (mode === 'textures' && operands.length === 1) {
        const result = await compiledTextures(operands[0]);
        if (!result.compiled) {
            console.log(`refused ${result.message.replace(/\n/g, ' ')}`);
            process.exit(1);
        }
        for (const t of result.textures) {
            console.log(`${t.name} ${t.width} ${t.height} ${t.nchannel} ${t.data}`);
        }
    } else if (mode === 'hfields' && operands.length === 1) {
        const result = await compiledHeightFields(operands[0]);
        if (!result.compiled) {
            console.log(`refused ${result.message.replace(/\n/g, ' ')}`);
            process.exit(1);
        }
        for (const h of result.hfields) console.log([h.name, h.nrow, h.ncol, ...h.data].join(' '));
    } else if (mode === 'meshes' && operands.length === 1) {
        const result = await madeMeshes(operands[0]);
        if (!result.compiled) {
            console.log(`refused ${result.message.replace(/\n/g, ' ')}`);
            process.exit(1);
        }
        for (const m of result.meshes) {
            console.log([m.name, m.vertices.length / 3, m.faces.length / 3, ...m.vertices, ...m.faces].join(' '));
        }
    } else if (mode === 'axes' && operands.length > 0 && operands.length % 9 === 0 && operands.every((o) => Number.isFinite(Number(o)))) {
        const matrices = [];
        for (let i = 0; i < operands.length; i += 9) matrices.push(operands.slice(i, i + 9).map(Number));
        for (const { moments, quat } of await principalAxes(matrices)) console.log([...moments, ...quat].join(' '));
    } else if (mode === 'list' && operands.length === 1) {
        const stages = await openStages(operands[0]);
        console.log(JSON.stringify([stages.main, ...stages.splits].map(byType), null, 1));
    } else if (mode === 'check' && operands.length >= 2 && operands.length % 2 === 0) {
        let anyFailed = false;
        for (let at = 0; at < operands.length; at += 2) {
            const [model, outputDir] = operands.slice(at, at + 2);
            const name = path.basename(model).replace(/\.[^.]*$/, '');
            const compiled = await compileModel(model);
            if (!compiled.compiled) {
                console.log(`FAIL MuJoCo refuses ${model}: ${compiled.message}`);
                process.exit(1);
            }
            const stageName = madeFileName(name);
            const stages = await openStages(path.join(outputDir, `${stageName}.usda`));
            const summary = summarizeStages(stages);
            const findings = [
                ...checkModelName(stages, name, stageName),
                ...checkRenderScenes(stages),
                ...compareWithModel(compiled, stages, summary),
                ...checkSplitStages(compiled, stages, flags.has('--split')),
                ...checkLevelsOfDetail(stages, flags.has('--lod')),
                ...checkNamedFiles(stages, outputDir),
            ];
            for (const f of findings) {
                console.log(f.ok ? `ok   ${f.what}: ${f.found}` : `FAIL ${f.what}: expected ${f.expected}, found ${f.found}`);
            }
            const failed = findings.filter((f) => !f.ok).length;
            console.log(`check_stage ${name}: ${findings.length} checks, ${failed} failed`);
            anyFailed ||= failed > 0;
        }
        process.exit(anyFailed ? 1 : 0);
    } else {
        usage();
    }
} catch (error) {
    console.error(`check_stage: ${error.message}`);
    process.exit(2);
}
