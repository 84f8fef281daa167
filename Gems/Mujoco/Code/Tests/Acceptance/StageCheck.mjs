// Compares the stages of one import with the model MuJoCo 3 compiled from the
// same file. Where the importer maps one MJCF element to one prim the counts
// must match MuJoCo's; elsewhere the expectation follows the importer's own
// layout, written down here:
//
// - Bodies: a body prim is an Xform carrying "mocap"; a top-level body B sits
//   at /rootPrim/B/B, a child below its parent's prim. Bodies with no inertial,
//   geom, site, child body or camera are not written at all.
// - Joints: hinge, slide and ball become PhysicsRevoluteJoint,
//   PhysicsPrismaticJoint and PhysicsSphericalJoint prims; a free joint is
//   "hasFreeJoint" on its body prim; every written body without joints gets one
//   PhysicsFixedJoint (the root joint of a top-level body, else its own).
// - Geoms and sites: prims carrying "mjcfGeom" or "mjcfSite", by their "type"
//   text, counted over the main stage and the split mesh stages (the first geom
//   of a mesh keeps its attributes in the mesh's own stage). A mesh geom's prim
//   is a Mesh with points, or loads one by a reference or payload.
// - Actuators, tendons, equalities, sensors, keyframes: the numbered prims
//   below /actuators, /tendons (fixed_ and spatial_), /equalities (by
//   "equalityType"), /sensor and /keyframe.
// - Cameras: the Xform children of the typeless "cameras" prims.
// - Masses: where the MJCF gives a body's inertial, physics:mass on its prim
//   equals the compiled body mass to 1e-5 relative.
// - Level of detail: with it on, every mesh prim the post-processing reaches
//   (through Xform, Scope and typeless prims without references or payloads)
//   has the siblings _lod0 to _lod5; with it off no such prim exists.
// - Split stages: with split_usd on, each mesh and height field is written once
//   into a stage of its own that the geoms load as a payload; with it off no
//   stage loads another.
// - Files: every payload, reference, asset-valued attribute and "meshFile" or
//   "hfieldFile" names a file that exists inside the output folder.
// - Reading: tinyusdz reads every stage as a layer and builds its render scene.
// - Names: the stage is named after the model file, shortened as the importer
//   shortens names too long for a file name; then its root prim's displayName
//   is the model's own name.

import fs from 'node:fs';
import path from 'node:path';

import { ROOT_PRIM, kindUniqueName, newKind, uniqueName, validUsdName } from './PrimNames.mjs';
import { compareFrames } from './StageFrames.mjs';
import { openLayer } from './UsdaLayer.mjs';

export { ROOT_PRIM, validUsdName };

const LOD_SUFFIXES = ['_lod0', '_lod1', '_lod2', '_lod3', '_lod4', '_lod5'];
const GEOM_TYPE_TEXT = { plane: 'plane', hfield: 'hfield', sphere: 'sphere', capsule: 'capsule', ellipsoid: 'ellipsoid', cylinder: 'cylinder', box: 'box', mesh: 'mesh', sdf: 'other' };
const JOINT_PRIM_TYPES = { PhysicsRevoluteJoint: 'hinge', PhysicsPrismaticJoint: 'slide', PhysicsSphericalJoint: 'ball' };
const EQUALITY_CODES = ['connect', 'weld', 'joint', 'tendon', 'flex', 'distance', 'other'];

function value(prim, name) {
    return prim.attributes[name]?.value;
}

function isTrue(prim, name) {
    const v = value(prim, name);
    return v === 1 || v === true || v === 'true';
}

function bump(counts, key, by = 1) {
    counts[key] = (counts[key] ?? 0) + by;
}

function parentPath(primPath) {
    return primPath.slice(0, primPath.lastIndexOf('/')) || '/';
}

// ---- what the stages hold -------------------------------------------------

// Opens the main stage and, through its payloads, every split stage.
export async function openStages(stageFile) {
    const main = await openLayer(stageFile);
    const splits = [];
    const seen = new Set([path.resolve(stageFile)]);
    const queue = [main];
    while (queue.length) {
        const layer = queue.shift();
        for (const prim of layer.prims) {
            for (const arc of [...prim.payloads, ...prim.references]) {
                if (!arc.asset || !/\.usda$/.test(arc.asset)) continue;
                const file = path.resolve(path.dirname(layer.file), arc.asset);
                if (seen.has(file) || !fs.existsSync(file)) continue;
                seen.add(file);
                const split = await openLayer(file);
                splits.push(split);
                queue.push(split);
            }
        }
    }
    return { main, splits };
}

// A mesh geom's prim holds its mesh's points, or loads them: by a reference
// to the geom that wrote them, by a payload of the mesh's own stage, or (a USD
// mesh file) by an arc of a prim below it.
function holdsGeometry(layer, prim) {
    if (prim.type === 'Mesh' && 'points' in prim.attributes) return true;
    const loads = (p) => p.references.length > 0 || p.payloads.length > 0;
    return loads(prim) || layer.prims.some((child) => child.path.startsWith(prim.path + '/') && loads(child));
}

// Counts what the stages hold, in the terms of the compiled counts.
export function summarizeStages({ main, splits }) {
    const summary = {
        bodies: 0,
        bodyPaths: [],
        joints: {},
        jointPrims: [],
        fixedJoints: 0,
        geoms: {},
        sites: {},
        actuators: 0,
        tendons: { fixed: 0, spatial: 0 },
        equalities: {},
        sensors: 0,
        cameras: 0,
        keyframes: 0,
        masses: {},
        meshGeomsWithoutGeometry: [],
    };
    const byPath = new Map(main.prims.map((prim) => [prim.path, prim]));
    for (const prim of main.prims) {
        if (prim.type === 'Xform' && 'mocap' in prim.attributes) {
            summary.bodies++;
            summary.bodyPaths.push(prim.path);
            if (isTrue(prim, 'hasFreeJoint')) bump(summary.joints, 'free');
            if ('physics:mass' in prim.attributes) summary.masses[prim.path] = value(prim, 'physics:mass');
        }
        if (prim.type in JOINT_PRIM_TYPES) {
            bump(summary.joints, JOINT_PRIM_TYPES[prim.type]);
            summary.jointPrims.push({ path: prim.path, name: prim.displayName ?? prim.name });
        }
        if (prim.type === 'PhysicsFixedJoint') summary.fixedJoints++;
        if (isTrue(prim, 'mjcfSite')) bump(summary.sites, value(prim, 'type'));
        const parent = byPath.get(parentPath(prim.path));
        if (prim.type === 'Xform' && parent && parent.name === 'cameras' && parent.type === '') summary.cameras++;
        if (/^\/actuators\/actuator_\d+$/.test(prim.path)) summary.actuators++;
        if (/^\/tendons\/fixed_\d+$/.test(prim.path)) summary.tendons.fixed++;
        if (/^\/tendons\/spatial_\d+$/.test(prim.path)) summary.tendons.spatial++;
        if (/^\/equalities\/equality_\d+$/.test(prim.path)) bump(summary.equalities, EQUALITY_CODES[value(prim, 'equalityType')] ?? String(value(prim, 'equalityType')));
        if (/^\/sensor\/sensor_\d+$/.test(prim.path)) summary.sensors++;
        if (/^\/keyframe\/key_\d+$/.test(prim.path)) summary.keyframes++;
    }
    for (const layer of [main, ...splits]) {
        for (const prim of layer.prims) {
            if (!isTrue(prim, 'mjcfGeom')) continue;
            bump(summary.geoms, value(prim, 'type'));
            if (value(prim, 'type') === 'mesh' && !holdsGeometry(layer, prim)) summary.meshGeomsWithoutGeometry.push(prim.path);
        }
    }
    return summary;
}

// ---- what MuJoCo's model says the stages must hold ------------------------

// The body prims the importer writes for the compiled bodies, by body id.
// Unnamed bodies are numbered as the importer's reader numbers them; bodies
// whose names give one prim name below one parent keep a prim each, the later
// ones numbered in document order. A body's geoms (named with _col or _vis)
// and sites are written before its child bodies: a child body whose name gives
// one of theirs is numbered, as a later sibling is. A geom whose name gives the
// name of an earlier geom anywhere in the model is numbered before its suffix;
// a body's prim name, likewise, is held by no other body of the model (a top-
// level body's outer Xform is only free at the root).
// The bodies a flex component makes for its vertices have none: the
// component's one prim stands for them.
export function expectedBodyPaths(bodies, { geoms = [], sites = [] } = {}) {
    const paths = new Map();
    const taken = new Map([[ROOT_PRIM, new Set(['worldBody'])]]);
    const writtenFirst = new Map();
    const namesOf = (body) => {
        if (!writtenFirst.has(body)) writtenFirst.set(body, new Set());
        return writtenFirst.get(body);
    };
    const geomNames = new Set();
    for (const geom of geoms) {
        if (geom.name) namesOf(geom.body).add(`${uniqueName(validUsdName(geom.name), geomNames)}_${geom.collides === false ? 'vis' : 'col'}`);
    }
    for (const site of sites) {
        if (site.name) uniqueName(validUsdName(site.name), namesOf(site.body));
    }
    const bodyKind = newKind();
    let unnamed = 0;
    for (const body of bodies) {
        if (body.id === 0) continue;
        if (body.flexComponent) continue;
        const name = validUsdName(body.name || `_body_${unnamed++}`);
        const written = body.explicitInertial || body.geoms > 0 || body.sites > 0 || body.children > 0 || body.cameras > 0;
        if (!written) continue;
        if (body.parent === 0) {
            const outer = `${ROOT_PRIM}/${uniqueName(name, taken.get(ROOT_PRIM))}`;
            paths.set(body.id, `${outer}/${kindUniqueName(name, new Set(), bodyKind)}`);
        } else {
            const parent = paths.get(body.parent);
            if (parent === undefined) continue;
            if (!taken.has(parent)) taken.set(parent, new Set(writtenFirst.get(body.parent)));
            paths.set(body.id, `${parent}/${kindUniqueName(name, taken.get(parent), bodyKind)}`);
        }
    }
    return paths;
}

// The joint prims the importer writes for the named joints that have one (all
// but free joints), as "path = MJCF name": below the body's prim, in "joints",
// named as bodies are: a joint's prim name is held by no other joint of the
// model, clashes numbered in document order. Unnamed joints are numbered by the reader over the whole
// model, so only their count is compared.
export function expectedJointPrims(bodies, bodyPaths) {
    const prims = [];
    const jointKind = newKind();
    for (const [id, bodyPath] of bodyPaths) {
        const taken = new Set();
        const body = bodies[id];
        body.joints.forEach((type, j) => {
            const name = body.jointNames[j];
            if (type === 'free' || !name) return;
            prims.push(`${bodyPath}/joints/${kindUniqueName(validUsdName(name), taken, jointKind)} = ${name}`);
        });
    }
    return prims.sort();
}

function foundJointPrims(jointPrims) {
    return jointPrims
        .filter((prim) => !/\/joints\/_joint_\d+$/.test(prim.path) || prim.name !== prim.path.split('/').pop())
        .map((prim) => `${prim.path} = ${prim.name}`)
        .sort();
}

function sameCounts(a, b) {
    const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
    return [...keys].every((key) => (a[key] ?? 0) === (b[key] ?? 0));
}

function show(counts) {
    return JSON.stringify(Object.fromEntries(Object.entries(counts).filter(([, n]) => n !== 0).sort()));
}

// Compares; returns a list of findings, each { what, ok, expected, found }.
export function compareWithModel(compiled, stages, summary) {
    const findings = [];
    const check = (what, expected, found, ok = expected === found) => findings.push({ what, ok, expected, found });
    const counts = compiled.counts;

    const meta = stages.main.metadata;
    check('default prim', ROOT_PRIM.slice(1), meta.defaultPrim);
    check('up axis', 'Z', meta.upAxis);

    // Not de-duplicated: two bodies written into one prim are one prim short.
    const bodyPaths = expectedBodyPaths(compiled.bodies, compiled);
    const expectedPaths = [...bodyPaths.values()].sort();
    const foundPaths = [...summary.bodyPaths].sort();
    check('body prims', expectedPaths.join(' '), foundPaths.join(' '));
    check('body prim count', expectedPaths.length, summary.bodies);

    // A body that moves has mass, so it has an inertial or geoms and is
    // written: every compiled joint has its prim.
    let fixed = 0;
    for (const [id] of bodyPaths) {
        if (compiled.bodies[id].joints.length === 0) fixed++;
    }
    // The joints of the bodies a flex component makes stay with its one prim.
    const joints = {};
    for (const body of compiled.bodies) {
        if (!body.flexComponent) body.joints.forEach((type) => bump(joints, type, 1));
    }
    check('joints by type', show(joints), show(summary.joints), sameCounts(joints, summary.joints));
    check('fixed joints of bodies without joints', fixed, summary.fixedJoints);
    check('joint prims and names', expectedJointPrims(compiled.bodies, bodyPaths).join(' '), foundJointPrims(summary.jointPrims).join(' '));

    const geoms = {};
    for (const [type, n] of Object.entries(counts.geoms)) bump(geoms, GEOM_TYPE_TEXT[type] ?? type, n);
    check('geoms by type', show(geoms), show(summary.geoms), sameCounts(geoms, summary.geoms));
    // MuJoCo compiles no mesh geom without vertices.
    check('mesh geoms with their mesh', 'all', summary.meshGeomsWithoutGeometry.length ? `none in ${summary.meshGeomsWithoutGeometry.join(' ')}` : 'all');
    check('sites by type', show(counts.sites), show(summary.sites), sameCounts(counts.sites, summary.sites));
    check('actuators', counts.actuators, summary.actuators);
    check('tendons', show(counts.tendons), show(summary.tendons), sameCounts(counts.tendons, summary.tendons));
    check('equalities by type', show(counts.equalities), show(summary.equalities), sameCounts(counts.equalities, summary.equalities));
    check('sensors', counts.sensors, summary.sensors);
    check('cameras', counts.cameras, summary.cameras);
    check('keyframes', counts.keyframes, summary.keyframes);

    for (const [id, primPath] of bodyPaths) {
        const body = compiled.bodies[id];
        if (!body.explicitInertial) continue;
        const mass = summary.masses[primPath];
        const ok = typeof mass === 'number' && Math.abs(mass - body.mass) <= 1e-5 * Math.abs(body.mass);
        check(`mass of ${primPath}`, body.mass, mass ?? 'none', ok);
    }
    findings.push(...compareFrames(compiled, stages, bodyPaths));
    return findings;
}

// The mesh prims the post-processing reaches in one layer: it walks down
// through Xform, Scope and typeless prims and stops at any prim with a
// reference or payload.
function meshesReached(layer) {
    const byPath = new Map(layer.prims.map((prim) => [prim.path, prim]));
    const reached = (prim) => {
        for (let p = parentPath(prim.path); p !== '/'; p = parentPath(p)) {
            const ancestor = byPath.get(p);
            if (!ancestor) return false;
            if (!['Xform', 'Scope', ''].includes(ancestor.type) || ancestor.references.length || ancestor.payloads.length) return false;
        }
        return !prim.references.length && !prim.payloads.length;
    };
    return layer.prims.filter((prim) => prim.type === 'Mesh' && !/_lod[0-5]$/.test(prim.name) && reached(prim));
}

// Level-of-detail prims: present beside every mesh reached when on, absent when off.
export function checkLevelsOfDetail(stages, lodOn) {
    const findings = [];
    for (const layer of [stages.main, ...stages.splits]) {
        const byPath = new Map(layer.prims.map((prim) => [prim.path, prim]));
        const levels = layer.prims.filter((prim) => /_lod[0-5]$/.test(prim.name));
        if (!lodOn) {
            findings.push({ what: `no level-of-detail prims in ${path.basename(layer.file)}`, ok: levels.length === 0, expected: 0, found: levels.length });
            continue;
        }
        const meshes = meshesReached(layer);
        const missing = [];
        for (const mesh of meshes) {
            for (const suffix of LOD_SUFFIXES) {
                const level = byPath.get(mesh.path + suffix);
                if (!level || level.type !== 'Mesh') missing.push(mesh.path + suffix);
            }
        }
        findings.push({ what: `levels of detail of ${meshes.length} meshes in ${path.basename(layer.file)}`, ok: missing.length === 0, expected: 'all six levels', found: missing.length ? `missing ${missing.join(' ')}` : 'all six levels' });
    }
    return findings;
}

// Split stages: one per mesh or height field with split_usd on, none with it off.
export function checkSplitStages(compiled, stages, splitOn) {
    const expected = splitOn ? compiled.counts.meshData : 0;
    return [{ what: 'split mesh stages', ok: stages.splits.length === expected, expected, found: stages.splits.length }];
}

// A stage named by a shortened model name keeps the model's own name as its
// root prim's displayName; one named by the model's name has none.
export function checkModelName(stages, modelName, stageName) {
    const root = stages.main.prims.find((prim) => prim.path === ROOT_PRIM);
    const found = root?.displayName ?? 'none';
    const expected = stageName === modelName ? 'none' : modelName;
    return [{ what: `the model's name on ${path.basename(stages.main.file)}`, ok: found === expected, expected, found }];
}

// tinyusdz builds its render scene from every stage.
export function checkRenderScenes(stages) {
    return [stages.main, ...stages.splits].map((layer) => ({
        what: `tinyusdz builds the render scene of ${path.basename(layer.file)}`,
        ok: !layer.sceneError,
        expected: 'no error',
        found: layer.sceneError ? layer.sceneError.split('\n')[0] : 'no error',
    }));
}

// Every file a stage names exists inside the output folder.
export function checkNamedFiles(stages, outputDir) {
    const root = path.resolve(outputDir);
    const findings = [];
    const inside = (file) => file === root || file.startsWith(root + path.sep);
    for (const layer of [stages.main, ...stages.splits]) {
        const base = path.dirname(layer.file);
        const named = [];
        for (const prim of layer.prims) {
            for (const arc of [...prim.payloads, ...prim.references]) {
                if (arc.asset) named.push([prim.path, path.resolve(base, arc.asset)]);
            }
            for (const [name, attribute] of Object.entries(prim.attributes)) {
                if (attribute.type === 'asset' && attribute.value?.asset) named.push([`${prim.path}.${name}`, path.resolve(base, attribute.value.asset)]);
                if ((name === 'meshFile' || name === 'hfieldFile') && typeof attribute.value === 'string' && attribute.value) {
                    // Written relative to the folder that holds the main stage, with a
                    // leading slash: joined to that folder's full path, as the files
                    // of arcs are, so that an output folder named relative to the
                    // working folder compares with the full path of the root.
                    named.push([`${prim.path}.${name}`, path.join(path.resolve(path.dirname(stages.main.file)), attribute.value)]);
                }
            }
        }
        for (const [where, file] of named) {
            const ok = inside(file) && fs.existsSync(file) && fs.statSync(file).isFile();
            findings.push({ what: `file named by ${path.basename(layer.file)}:${where}`, ok, expected: 'a file in the output folder', found: ok ? path.relative(root, file) : `${file} ${inside(file) ? 'missing' : 'outside the output folder'}` });
        }
    }
    return findings;
}
