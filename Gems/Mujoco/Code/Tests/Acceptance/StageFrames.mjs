// Compares where the stages put each body, geom, site and camera, and what they
// show of each geom (size, colour, material), with the frames MuJoCo 3
// computes for the compiled model at its reference pose.
//
// A prim's world frame is the product of the transform ops of the prim and of
// all its ancestors, as any USD reader composes it; a prim that loads a split
// stage as a payload takes the attributes of that stage's root prim under its
// own. The importer's layout, as far as it matters here:
//
// - A geom is the prim carrying "mjcfGeom", below its body's prim (a world geom
//   below /rootPrim/worldBody). A capsule or cylinder prim runs along its
//   "axis" token, which is the geom's z axis; its turn about that axis shows in
//   nothing, so only the axis is compared. A sphere shows no turn at all.
// - A site is the prim carrying "mjcfSite"; only its position is compared.
// - A camera is an Xform child of the typeless "cameras" prim of its body,
//   named by its display name where it has one, else by its prim name;
//   it looks along its -z axis with y up, as MuJoCo's camera does. A
//   targetbody or targetbodycom camera is turned towards its target, and a
//   trackcom camera with a target placed, as MuJoCo does at the model's
//   initial pose.
// - Sizes: the radius and height of spheres, capsules and cylinders, the
//   extent of boxes, the corners of planes of finite size.
// - Scales: a geom prim's scale ops that come after its pose ops scale its
//   points in its own frame; a mesh geom's points are the mesh file's, so
//   these must make the scale of MuJoCo's mesh, and 1 for any other geom.
// - Colours: the "rgba" attribute holds the geom's compiled rgba; the bound
//   material is material_<name> (or a numbered copy, material_<name>_<n>) for
//   a geom with a material, and the
//   diffuseColor of an untextured one is the colour MuJoCo shows the geom in.
//
// - A flex component is the prim whose "mujoco:type" is "flexcomp", named as
//   its flex. For a grid, its origin is the centre of MuJoCo's vertices and its
//   x and y axes run along the grid's first two counts. A chain (dim 1) is
//   left out and has no prim.
//
// Elements are matched to their prims body by body: by name where MuJoCo has
// one, the unnamed ones in order.

import { ROOT_PRIM, validUsdName } from './PrimNames.mjs';

const WORLD = `${ROOT_PRIM}/worldBody`;
const POSITION_TOLERANCE = 1e-4;
const ROTATION_TOLERANCE = 1e-4;
const SIZE_TOLERANCE = 1e-5;
const COLOUR_TOLERANCE = 1e-6;
const SHOWN = 4;

const IDENTITY = [[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]];

function multiply(a, b) {
    return a.map((row) => [0, 1, 2, 3].map((j) => row[0] * b[0][j] + row[1] * b[1][j] + row[2] * b[2][j] + row[3] * b[3][j]));
}

function quatRows([w, x, y, z]) {
    // USD's row-vector form: row i is the image of axis i.
    return [
        [1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0],
        [2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x), 0],
        [2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y), 0],
        [0, 0, 0, 1],
    ];
}

const isScaleOp = (op) => op.startsWith('xformOp:scale');

// How many ops at the end of the order are scales: the innermost, applied
// to the prim's points in its own frame before any pose op.
function ownScaleOps(order) {
    let n = 0;
    while (n < order.length && isScaleOp(order[order.length - 1 - n])) n++;
    return n;
}

// The local matrix of one prim's transform ops, in USD's row-vector form
// (v' = v · M, the translation in the last row). The prim's own scale is left
// out (ownScale): a pose is a position and a turn. A scale among the pose ops
// moves what lies inside it and stays in.
function localMatrix(attributes) {
    const order = attributes.xformOpOrder?.value;
    if (!Array.isArray(order)) return IDENTITY;
    let m = IDENTITY;
    // The first op in the order is the outermost: v · M_last · … · M_first.
    for (const op of order.slice(0, order.length - ownScaleOps(order)).reverse()) {
        const v = attributes[op]?.value;
        if (v === undefined) continue;
        let local = IDENTITY;
        if (op.startsWith('xformOp:transform')) local = v;
        else if (op.startsWith('xformOp:translate')) local = [[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [v[0], v[1], v[2], 1]];
        else if (op.startsWith('xformOp:orient')) local = quatRows(v);
        else if (isScaleOp(op)) local = [[v[0], 0, 0, 0], [0, v[1], 0, 0], [0, 0, v[2], 0], [0, 0, 0, 1]];
        else continue;
        m = multiply(m, local);
    }
    return m;
}

// The scale a prim applies to its points in its own frame: the product of
// its innermost scale ops.
function ownScale(attributes) {
    const order = attributes.xformOpOrder?.value;
    const scale = [1, 1, 1];
    if (!Array.isArray(order)) return scale;
    for (const op of order.slice(order.length - ownScaleOps(order))) {
        const v = attributes[op]?.value;
        if (Array.isArray(v)) v.forEach((s, i) => { scale[i] *= s; });
    }
    return scale;
}

function normalizedRows(m) {
    return m.slice(0, 3).map((row) => {
        const length = Math.hypot(row[0], row[1], row[2]) || 1;
        return [row[0] / length, row[1] / length, row[2] / length];
    });
}

// The prims of the main stage, each with its attributes merged over those of
// the split stage it loads, its world matrix, and the layer its relationships
// resolve in.
export function composedPrims(stages) {
    const splitRoots = new Map();
    for (const layer of stages.splits) {
        const root = layer.prims.find((prim) => prim.name === layer.metadata.defaultPrim) ?? layer.prims[0];
        if (root) splitRoots.set(layer.file, { root, layer });
    }
    const byPath = new Map();
    const prims = [];
    for (const prim of stages.main.prims) {
        let attributes = prim.attributes;
        let relationships = prim.relationships;
        let layer = stages.main;
        for (const arc of [...prim.payloads, ...prim.references]) {
            const split = [...splitRoots.entries()].find(([file]) => arc.asset && file.endsWith(arc.asset.replace(/^\.\//, '')));
            if (!split) continue;
            attributes = { ...split[1].root.attributes, ...prim.attributes };
            relationships = { ...split[1].root.relationships, ...prim.relationships };
            layer = split[1].layer;
        }
        const parent = byPath.get(prim.path.slice(0, prim.path.lastIndexOf('/')));
        const world = multiply(localMatrix({ ...attributes }), parent ? parent.world : IDENTITY);
        const composed = { path: prim.path, name: prim.name, displayName: prim.displayName, type: prim.type, attributes, relationships, layer, world, parent };
        byPath.set(prim.path, composed);
        prims.push(composed);
    }
    return { prims, byPath };
}

const value = (prim, name) => prim.attributes[name]?.value;
const isTrue = (prim, name) => [1, true, 'true'].includes(value(prim, name));
const isBody = (prim) => prim.type === 'Xform' && 'mocap' in prim.attributes;

// The body prim an element prim belongs to: its nearest body ancestor, or the
// world body.
function ownerPath(prim) {
    for (let p = prim.parent; p; p = p.parent) {
        if (isBody(p)) return p.path;
        if (p.path === WORLD) return WORLD;
    }
    return null;
}

// Pairs each compiled element with its prim, body by body.
function pair(elements, prims, bodyPaths, primName, elementName = (element) => element.name) {
    const byOwner = new Map();
    for (const prim of prims) {
        const owner = ownerPath(prim);
        if (!byOwner.has(owner)) byOwner.set(owner, []);
        byOwner.get(owner).push(prim);
    }
    const pairs = [];
    const byBody = new Map();
    for (const element of elements) {
        if (!byBody.has(element.body)) byBody.set(element.body, []);
        byBody.get(element.body).push(element);
    }
    for (const [body, list] of byBody) {
        const owner = body === 0 ? WORLD : bodyPaths.get(body);
        const candidates = [...(byOwner.get(owner) ?? [])];
        const take = (prim) => candidates.splice(candidates.indexOf(prim), 1)[0];
        const unnamed = [];
        for (const element of list) {
            const prim = element.name ? candidates.find((p) => primName(p) === elementName(element)) : undefined;
            if (prim) pairs.push([element, take(prim)]);
            else if (element.name) pairs.push([element, undefined]);
            else unnamed.push(element);
        }
        // The unnamed elements take the prims no named element took, in order.
        const left = candidates.filter((p) => !list.some((e) => e.name && primName(p) === elementName(e)));
        unnamed.forEach((element, i) => pairs.push([element, left[i]]));
    }
    return pairs;
}

const near = (a, b, tolerance) => Math.abs(a - b) <= tolerance * Math.max(1, Math.abs(b));
const text = (v) => (Array.isArray(v) ? `(${v.map((x) => Number(x.toPrecision(6))).join(' ')})` : String(v));
const column = (xmat, j) => [xmat[j], xmat[3 + j], xmat[6 + j]];
const AXIS_ROW = { X: 0, Y: 1, Z: 2 };

// The difference between a prim's world position and MuJoCo's, as a text; empty when they agree.
function positionDifference(prim, xpos) {
    const position = prim.world[3].slice(0, 3);
    return xpos.every((v, i) => near(position[i], v, POSITION_TOLERANCE)) ? '' : `position ${text(position)}, MuJoCo ${text(xpos)}`;
}

// The same for the axes: row i of the prim's matrix is its axis i, column i of MuJoCo's xmat.
function axesDifference(prim, xmat) {
    const rows = normalizedRows(prim.world);
    const same = [0, 1, 2].every((i) => column(xmat, i).every((v, k) => Math.abs(rows[i][k] - v) <= ROTATION_TOLERANCE));
    return same ? '' : `axes ${text(rows.flat())}, MuJoCo ${text([0, 1, 2].flatMap((i) => column(xmat, i)))}`;
}

// The differences between one geom and its prim, as texts.
function geomDifferences(geom, prim, material) {
    const found = [];
    found.push(positionDifference(prim, geom.xpos));
    if (geom.type === 'capsule' || geom.type === 'cylinder') {
        const axis = normalizedRows(prim.world)[AXIS_ROW[value(prim, 'axis')] ?? 2];
        const z = column(geom.xmat, 2);
        if (Math.abs(Math.abs(axis[0] * z[0] + axis[1] * z[1] + axis[2] * z[2]) - 1) > ROTATION_TOLERANCE) found.push(`axis ${text(axis)}, MuJoCo ${text(z)}`);
    } else if (geom.type !== 'sphere') {
        found.push(axesDifference(prim, geom.xmat));
    }
    const scale = ownScale(prim.attributes);
    if (!scale.every((v, i) => near(v, geom.scale[i], SIZE_TOLERANCE))) found.push(`scale ${text(scale)}, MuJoCo ${text(geom.scale)}`);
    const size = shownSize(geom, prim);
    if (size && !size.found.every((v, i) => near(v, size.expected[i], SIZE_TOLERANCE))) found.push(`size ${text(size.found)}, MuJoCo ${text(size.expected)}`);
    const rgba = value(prim, 'rgba');
    if (!Array.isArray(rgba) || !geom.rgba.every((v, i) => near(rgba[i], v, COLOUR_TOLERANCE))) found.push(`rgba ${text(rgba)}, MuJoCo ${text(geom.rgba)}`);
    // A Looks scope that holds the material already numbers a further copy.
    const materialPrim = new RegExp(`^material_${validUsdName(geom.material)}(_\\d+)?$`);
    if (geom.material && !materialPrim.test(material?.name ?? '')) found.push(`material ${material?.name ?? 'none'}, MuJoCo ${geom.material}`);
    const diffuse = material?.diffuse;
    if (!geom.textured && Array.isArray(diffuse) && !geom.shownRgba.slice(0, 3).every((v, i) => near(diffuse[i], v, COLOUR_TOLERANCE))) {
        found.push(`colour ${text(diffuse)}, MuJoCo ${text(geom.shownRgba.slice(0, 3))}`);
    }
    return found.filter(Boolean);
}

// The size a geom's prim shows, beside the compiled size it must equal; null
// where the prim's geometry does not state it.
function shownSize(geom, prim) {
    const [a, b, c] = geom.size;
    const radius = value(prim, 'radius');
    const height = value(prim, 'height');
    switch (geom.type) {
    case 'sphere':
        return typeof radius === 'number' ? { found: [radius], expected: [a] } : null;
    case 'capsule':
    case 'cylinder':
        return typeof radius === 'number' ? { found: [radius, height / 2], expected: [a, b] } : null;
    case 'box': {
        const extent = value(prim, 'extent');
        return Array.isArray(extent) ? { found: extent[1], expected: [a, b, c] } : null;
    }
    case 'plane': {
        const extent = value(prim, 'extent');
        if (!(a > 0 && b > 0) || !Array.isArray(extent)) return null;
        return { found: extent[1].slice(0, 2), expected: [a, b] };
    }
    default:
        return null;
    }
}

// The material a prim's binding names, resolved in the layer that holds it.
function boundMaterial(prim) {
    const target = prim.relationships['material:binding']?.[0];
    if (!target) return null;
    const shader = prim.layer.prims.find((p) => p.type === 'Shader' && p.path.startsWith(`${target}/`) && 'inputs:diffuseColor' in p.attributes);
    return { name: target.slice(target.lastIndexOf('/') + 1), diffuse: shader?.attributes['inputs:diffuseColor']?.value };
}

function finding(what, differences, count) {
    return {
        what,
        ok: differences.length === 0,
        expected: `${count} as MuJoCo computes them`,
        found: differences.length ? `${differences.length} differ: ${differences.slice(0, SHOWN).join('; ')}${differences.length > SHOWN ? '; …' : ''}` : `${count} as MuJoCo computes them`,
    };
}

// Where a grid flex component's prim differs from MuJoCo's vertices: its
// origin from their centre, its x and y axes from the grid's steps. Other
// kinds of flex are not compared.
function gridDifferences(flex, prim) {
    const xml = String(value(prim, 'mujoco:xml') ?? '');
    const attribute = (name) => new RegExp(`\\s${name}\\s*=\\s*"([^"]*)"`).exec(xml)?.[1];
    if ((attribute('type') ?? 'grid') !== 'grid') return [];
    const [nx, ny, nz] = (attribute('count') ?? '10 10 10').trim().split(/\s+/).map(Number);
    const v = flex.vertices;
    if (v.length !== nx * ny * nz) return [`${v.length} vertices, not the grid's ${nx * ny * nz}`];
    const centre = [0, 1, 2].map((i) => v.reduce((sum, p) => sum + p[i], 0) / v.length);
    const differences = [positionDifference(prim, centre)];
    const rows = normalizedRows(prim.world);
    const along = (step, row, axis) => {
        if (step >= v.length) return '';
        const d = [0, 1, 2].map((i) => v[step][i] - v[0][i]);
        const length = Math.hypot(...d);
        const apart = Math.hypot(...d.map((c, i) => c / length - rows[row][i]));
        return apart > ROTATION_TOLERANCE ? `${axis} axis ${rows[row].map((c) => c.toFixed(4)).join(' ')}, MuJoCo's ${d.map((c) => (c / length).toFixed(4)).join(' ')}` : '';
    };
    if (nx > 1) differences.push(along(ny * nz, 0, 'x'));
    if (ny > 1) differences.push(along(nz, 1, 'y'));
    return differences.filter(Boolean);
}

// Compares; returns findings { what, ok, expected, found }, one per kind.
export function compareFrames(compiled, stages, bodyPaths) {
    const { prims, byPath } = composedPrims(stages);
    const label = (kind, element, prim) => `${kind} ${element.name || `#${element.id}`}${prim ? ` (${prim.path})` : ''}`;

    const geomPrims = prims.filter((p) => isTrue(p, 'mjcfGeom'));
    const geomDiffs = [];
    for (const [geom, prim] of pair(compiled.geoms, geomPrims, bodyPaths, (p) => value(p, 'name'))) {
        if (!prim) {
            geomDiffs.push(`${label('geom', geom)}: no prim`);
            continue;
        }
        for (const d of geomDifferences(geom, prim, boundMaterial(prim))) geomDiffs.push(`${label('geom', geom, prim)}: ${d}`);
    }

    const sitePrims = prims.filter((p) => isTrue(p, 'mjcfSite'));
    const siteDiffs = [];
    for (const [site, prim] of pair(compiled.sites, sitePrims, bodyPaths, (p) => value(p, 'name'))) {
        if (!prim) {
            siteDiffs.push(`${label('site', site)}: no prim`);
            continue;
        }
        const moved = positionDifference(prim, site.xpos);
        if (moved) siteDiffs.push(`${label('site', site, prim)}: ${moved}`);
    }

    const cameraPrims = prims.filter((p) => p.type === 'Xform' && p.parent?.name === 'cameras' && p.parent.type === '');
    const cameraDiffs = [];
    for (const [camera, prim] of pair(compiled.cameras, cameraPrims, bodyPaths, (p) => p.displayName ?? p.name)) {
        if (!prim) {
            cameraDiffs.push(`${label('camera', camera)}: no prim`);
            continue;
        }
        // A targeting camera is compared as MuJoCo turns it towards its target at the initial pose.
        for (const d of [positionDifference(prim, camera.xpos), axesDifference(prim, camera.xmat)]) {
            if (d) cameraDiffs.push(`${label('camera', camera, prim)}: ${d}`);
        }
    }

    const bodyDiffs = [];
    for (const [id, primPath] of bodyPaths) {
        const frame = compiled.bodyFrames?.[id];
        const prim = byPath.get(primPath);
        if (!frame || !prim) continue;
        for (const d of [positionDifference(prim, frame.xpos), axesDifference(prim, frame.xmat)]) {
            if (d) bodyDiffs.push(`body ${primPath}: ${d}`);
        }
    }

    const flexDiffs = [];
    const flexPrims = new Map(prims.filter((p) => value(p, 'mujoco:type') === 'flexcomp').map((p) => [p.name, p]));
    for (const flex of compiled.flexes ?? []) {
        const prim = flexPrims.get(validUsdName(flex.name));
        // A chain (dim 1) has no surface: the importer leaves it out, counted
        // on standard error, and an empty prim would hide that.
        if (flex.dim === 1) {
            if (prim) flexDiffs.push(`flex ${flex.name} (${prim.path}): a prim for a chain that is left out`);
            continue;
        }
        if (!prim) {
            flexDiffs.push(`flex ${flex.name}: no prim`);
            continue;
        }
        for (const d of gridDifferences(flex, prim)) flexDiffs.push(`flex ${flex.name} (${prim.path}): ${d}`);
    }

    return [
        finding('body poses', bodyDiffs, bodyPaths.size),
        finding('flex poses', flexDiffs, compiled.flexes?.length ?? 0),
        finding('geom poses, sizes and colours', geomDiffs, compiled.geoms.length),
        finding('site positions', siteDiffs, compiled.sites.length),
        finding('camera poses', cameraDiffs, compiled.cameras.length),
    ];
}
