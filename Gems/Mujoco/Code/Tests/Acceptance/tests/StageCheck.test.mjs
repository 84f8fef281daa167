// The checker itself, on a small model and hand-written stages: a stage laid
// out as the importer lays it out passes, and each kind of fault is caught.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';

import { compileModel } from '../CompiledModel.mjs';
import { madeFileName } from '../PrimNames.mjs';
import { checkLevelsOfDetail, checkModelName, checkNamedFiles, checkRenderScenes, checkSplitStages, compareWithModel, expectedBodyPaths, openStages, summarizeStages, validUsdName } from '../StageCheck.mjs';
import { parseLayerText } from '../UsdaLayer.mjs';

const MODEL = `<mujoco model="tiny">
  <asset><mesh name="cube" file="cube.obj"/></asset>
  <worldbody>
    <geom name="floor" type="plane" size="1 1 0.1"/>
    <body name="base" pos="0 0 1">
      <freejoint/>
      <inertial pos="0 0 0" mass="1.5" diaginertia="0.1 0.1 0.1"/>
      <site name="marker" size="0.01"/>
      <camera name="eye" pos="0 0 1"/>
      <body name="arm">
        <joint name="hinge" axis="0 1 0"/>
        <geom name="rod" type="capsule" size="0.02 0.2"/>
        <geom name="shell" type="mesh" mesh="cube"/>
      </body>
      <body>
        <geom type="box" size="0.1 0.1 0.1"/>
      </body>
    </body>
  </worldbody>
  <actuator><motor joint="hinge"/></actuator>
  <sensor><jointpos joint="hinge"/></sensor>
  <keyframe><key qpos="0 0 1 1 0 0 0 0"/></keyframe>
</mujoco>
`;

const CUBE_OBJ = `v -0.1 -0.1 -0.1
v 0.1 -0.1 -0.1
v 0.1 0.1 -0.1
v -0.1 0.1 -0.1
v -0.1 -0.1 0.1
v 0.1 -0.1 0.1
v 0.1 0.1 0.1
v -0.1 0.1 0.1
f 1 3 2
f 1 4 3
f 5 6 7
f 5 7 8
f 1 2 6
f 1 6 5
f 2 3 7
f 2 7 6
f 3 4 8
f 3 8 7
f 4 1 5
f 4 5 8
`;

const lods = (name, type = 'Mesh') => [0, 1, 2, 3, 4, 5].map((i) => `def ${type} "${name}_lod${i}" {}`).join('\n');

function geom(name, type, text, extra = '') {
    return `custom bool mjcfGeom = 1
            custom float4 rgba = (0.5, 0.5, 0.5, 1)
            custom string type = "${type}"
            custom string name = "${text}"
            ${extra}`;
}

// The stage of the tiny model as the importer writes it. Options: lod (add the
// level-of-detail prims), split (the mesh lives in a stage of its own), and
// edit, a function applied to the text.
function mainStage({ lod = false, split = false } = {}) {
    const shell = split
        ? `def "shell_col" (
                prepend payload = @./tiny/shell.usda@
            )
            {
                custom vector3f meshScale = (1, 1, 1)
            }`
        : `def Mesh "shell_col"
            {
                int[] faceVertexCounts = [3]
                int[] faceVertexIndices = [0, 1, 2]
                point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
                ${geom('shell', 'mesh', 'shell', 'custom string mesh = "cube"\n                custom string meshFile = "/tiny/meshes/cube.obj"')}
            }
            ${lod ? lods('shell_col') : ''}`;
    return `#usda 1.0
(
    defaultPrim = "rootPrim"
    metersPerUnit = 1
    upAxis = "Z"
)

def PhysicsScene "physicsScene" {}

def "keyframe" { def "key_0" { custom string qpos = "0 0 1 1 0 0 0 0" } }
def "sensor" { def "sensor_1" { custom string joint = "hinge" } }
def "actuators" { def "actuator_0" { custom int actuatorType = 0 custom int actuatorIdx = 1 } }

def Xform "rootPrim"
{
    def Xform "worldBody"
    {
        def Xform "floor"
        {
            def Mesh "floor_col"
            {
                float3[] extent = [(-1, -1, 0), (1, 1, 0)]
                ${geom('floor', 'plane', 'floor')}
            }
            ${lod ? lods('floor_col') : ''}
        }
    }
    def Xform "base"
    {
        def Xform "base"
        {
            uniform token[] xformOpOrder = ["xformOp:transform"]
            matrix4d xformOp:transform = ((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0, 0, 1, 1))
            custom int keyframeIndex = 0
            custom bool mocap = 0
            custom bool mjcfInertial = 1
            custom bool hasFreeJoint = 1
            custom string freeJointName = "_joint_0"
            float physics:mass = 1.5
            def Sphere "marker"
            {
                custom bool mjcfSite = 1
                custom string name = "marker"
                custom string type = "sphere"
            }
            def "cameras" { def Xform "eye" { custom bool mjCamera = 1
                uniform token[] xformOpOrder = ["xformOp:transform"]
                matrix4d xformOp:transform = ((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0, 0, 1, 1)) }
            }
            def Xform "arm"
            {
                custom int keyframeIndex = 0
                custom bool mocap = 0
                def "joints" { def PhysicsRevoluteJoint "hinge" { custom int keyframeIndex = 0 } }
                def Capsule "rod_col"
                {
                    double radius = 0.02
                    double height = 0.4
                    uniform token axis = "Z"
                    ${geom('rod', 'capsule', 'rod')}
                }
                ${shell}
            }
            def Xform "_body_0"
            {
                custom int keyframeIndex = 1
                custom bool mocap = 0
                def "joints" { def PhysicsFixedJoint "_body_0" {} }
                def Mesh "_geom_0_col"
                {
                    float3[] extent = [(-0.1, -0.1, -0.1), (0.1, 0.1, 0.1)]
                    ${geom('_geom_0', 'box', '_geom_0')}
                }
                ${lod ? lods('_geom_0_col') : ''}
            }
        }
    }
}
`;
}

function splitStage({ lod = false } = {}) {
    return `#usda 1.0
(
    defaultPrim = "shell"
    metersPerUnit = 1
    upAxis = "Z"
)

def Mesh "shell"
{
    int[] faceVertexCounts = [3]
    int[] faceVertexIndices = [0, 1, 2]
    point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
    ${geom('shell', 'mesh', 'shell', 'custom string mesh = "cube"\n    custom string meshFile = "/tiny/meshes/cube.obj"')}
}
${lod ? lods('shell') : ''}
`;
}

let modelFile;
let compiled;

const folders = [];
function tempFolder(prefix) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
    folders.push(folder);
    return folder;
}
after(() => folders.forEach((folder) => fs.rmSync(folder, { recursive: true, force: true })));

async function setUp() {
    if (compiled) return;
    const dir = tempFolder('check-stage-model-');
    fs.writeFileSync(path.join(dir, 'cube.obj'), CUBE_OBJ);
    modelFile = path.join(dir, 'tiny.xml');
    fs.writeFileSync(modelFile, MODEL);
    compiled = await compileModel(modelFile);
    assert.ok(compiled.compiled, compiled.message);
}

// Writes an output folder with the stages and the copied mesh; returns every finding.
// With relative, the stages and the output folder are named relative to the working folder.
async function check({ lod = false, split = false, splitConfigured = split, edit = (t) => t, editSplit = (t) => t, files = true, relative = false } = {}) {
    await setUp();
    const created = tempFolder('check-stage-out-');
    const out = relative ? path.relative(process.cwd(), created) : created;
    fs.writeFileSync(path.join(out, 'tiny.usda'), edit(mainStage({ lod, split })));
    fs.mkdirSync(path.join(out, 'tiny', 'meshes'), { recursive: true });
    if (files) fs.writeFileSync(path.join(out, 'tiny', 'meshes', 'cube.obj'), CUBE_OBJ);
    if (split) fs.writeFileSync(path.join(out, 'tiny', 'shell.usda'), editSplit(splitStage({ lod })));
    const stages = await openStages(path.join(out, 'tiny.usda'));
    return [
        ...checkRenderScenes(stages),
        ...compareWithModel(compiled, stages, summarizeStages(stages)),
        ...checkSplitStages(compiled, stages, splitConfigured),
        ...checkLevelsOfDetail(stages, lod),
        ...checkNamedFiles(stages, out),
    ];
}

const failures = (findings) => findings.filter((f) => !f.ok).map((f) => f.what);

test('compiled counts of the tiny model', async () => {
    await setUp();
    assert.deepEqual(compiled.counts.joints, { free: 1, hinge: 1 });
    assert.deepEqual(compiled.counts.geoms, { plane: 1, capsule: 1, mesh: 1, box: 1 });
    assert.equal(compiled.counts.keyframes, 1);
    assert.equal(compiled.counts.meshData, 1);
    assert.deepEqual(compiled.bodies.filter((b) => b.explicitInertial).map((b) => [b.name, b.mass]), [['base', 1.5]]);
});

test('a stage laid out as the importer lays it out passes, in all four configurations', async () => {
    for (const lod of [false, true]) {
        for (const split of [false, true]) {
            const findings = await check({ lod, split });
            assert.deepEqual(failures(findings), [], `lod ${lod} split ${split}`);
            assert.ok(findings.some((f) => f.what.startsWith('file named by') && f.ok), 'the mesh file is checked');
        }
    }
});

test('an output folder named relative to the working folder passes as its full path does', async () => {
    for (const split of [false, true]) {
        const findings = await check({ split, relative: true });
        assert.deepEqual(failures(findings), [], `split ${split}`);
        assert.ok(findings.some((f) => f.what.endsWith('.meshFile') && f.ok), 'the mesh file is checked');
    }
    assert.deepEqual(failures(await check({ relative: true, files: false })), ['file named by tiny.usda:/rootPrim/base/base/arm/shell_col.meshFile']);
});

test('each fault is caught by its own comparison', async () => {
    const cases = [
        // The geoms and joints of a body that is not where it should be have no prim to be compared with.
        { name: 'a body at the wrong path', edit: (t) => t.replace('def Xform "arm"', 'def Xform "forearm"'), expect: ['body prims', 'joint prims and names', 'geom poses, sizes and colours'] },
        { name: 'a missing body prim', edit: (t) => t.replace('custom bool mocap = 0\n                def "joints" { def PhysicsFixedJoint', 'def "joints" { def PhysicsFixedJoint'), expect: ['body prims', 'body prim count', 'geom poses, sizes and colours'] },
        { name: 'a hinge written as a slide', edit: (t) => t.replace('PhysicsRevoluteJoint', 'PhysicsPrismaticJoint'), expect: ['joints by type'] },
        { name: 'a lost free joint', edit: (t) => t.replace('custom bool hasFreeJoint = 1', ''), expect: ['joints by type'] },
        { name: 'a missing fixed joint', edit: (t) => t.replace('def PhysicsFixedJoint "_body_0" {}', ''), expect: ['fixed joints of bodies without joints'] },
        { name: 'a geom of the wrong type', edit: (t) => t.replace('custom string type = "capsule"', 'custom string type = "cylinder"'), expect: ['geoms by type'] },
        { name: 'a site without its mark', edit: (t) => t.replace('custom bool mjcfSite = 1', ''), expect: ['sites by type', 'site positions'] },
        { name: 'a lost camera', edit: (t) => t.replace(/def Xform "eye" \{[^}]*\}/, ''), expect: ['cameras', 'camera poses'] },
        { name: 'a lost actuator', edit: (t) => t.replace('def "actuator_0" { custom int actuatorType = 0 custom int actuatorIdx = 1 }', ''), expect: ['actuators'] },
        { name: 'an extra sensor', edit: (t) => t.replace('def "sensor_1"', 'def "sensor_2" {} def "sensor_1"'), expect: ['sensors'] },
        { name: 'a lost keyframe', edit: (t) => t.replace('def "key_0"', 'def "frame_0"'), expect: ['keyframes'] },
        { name: 'a wrong mass', edit: (t) => t.replace('physics:mass = 1.5', 'physics:mass = 1.50003'), expect: ['mass of /rootPrim/base/base'] },
        { name: 'a mass within 1e-5', edit: (t) => t.replace('physics:mass = 1.5', 'physics:mass = 1.500001'), expect: [] },
        { name: 'another up axis', edit: (t) => t.replace('upAxis = "Z"', 'upAxis = "Y"'), expect: ['up axis'] },
        { name: 'a mesh geom without its mesh', edit: (t) => t.replace('def Mesh "shell_col"', 'def "shell_col"').replace('point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]', ''), expect: ['mesh geoms with their mesh'] },
        { name: 'a mesh file that is not there', files: false, expect: ['file named by tiny.usda:/rootPrim/base/base/arm/shell_col.meshFile'] },
        { name: 'a mesh file outside the output folder', edit: (t) => t.replace('"/tiny/meshes/cube.obj"', '"/../cube.obj"'), expect: ['file named by tiny.usda:/rootPrim/base/base/arm/shell_col.meshFile'] },
        { name: 'a body moved', edit: (t) => t.replace('(0, 0, 1, 1))\n            custom int keyframeIndex', '(0, 0, 1.001, 1))\n            custom int keyframeIndex'), expect: ['body poses', 'geom poses, sizes and colours', 'site positions', 'camera poses'] },
        { name: 'a camera turned', edit: (t) => t.replace('((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0, 0, 1, 1)) }', '((0, 1, 0, 0), (-1, 0, 0, 0), (0, 0, 1, 0), (0, 0, 1, 1)) }'), expect: ['camera poses'] },
        { name: 'a capsule along another axis', edit: (t) => t.replace('uniform token axis = "Z"', 'uniform token axis = "X"'), expect: ['geom poses, sizes and colours'] },
        { name: 'a capsule of another length', edit: (t) => t.replace('double height = 0.4', 'double height = 0.5'), expect: ['geom poses, sizes and colours'] },
        { name: 'a box of another size', edit: (t) => t.replace('(0.1, 0.1, 0.1)]', '(0.1, 0.1, 0.2)]'), expect: ['geom poses, sizes and colours'] },
        { name: 'a geom of another rgba', edit: (t) => t.replace('custom string name = "rod"', 'custom string name = "rod"\n custom float4 rgba = (1, 0, 0, 1)'), expect: ['geom poses, sizes and colours'] },
        { name: 'a geom bound to a material of another colour', edit: (t) => t.replace('custom string name = "rod"', 'custom string name = "rod"\n rel material:binding = </rootPrim/base/base/arm/Looks/material_rgba>')
            .replace('def Capsule "rod_col"', 'def Scope "Looks" { def Material "material_rgba" { def Shader "PBRShader" { color3f inputs:diffuseColor = (0, 0, 1) } } }\n def Capsule "rod_col"'), expect: ['geom poses, sizes and colours'] },
        { name: 'a geom bound to the colour MuJoCo shows', edit: (t) => t.replace('custom string name = "rod"', 'custom string name = "rod"\n rel material:binding = </rootPrim/base/base/arm/Looks/material_rgba>')
            .replace('def Capsule "rod_col"', 'def Scope "Looks" { def Material "material_rgba" { def Shader "PBRShader" { color3f inputs:diffuseColor = (0.5, 0.5, 0.5) } } }\n def Capsule "rod_col"'), expect: [] },
        { name: 'a texture that is not there', edit: (t) => t.replace('def PhysicsScene "physicsScene" {}', 'def PhysicsScene "physicsScene" {}\ndef Shader "tex" { asset inputs:file = @tiny/materials/wood.png@ }'), expect: ['file named by tiny.usda:/tex.inputs:file'] },
    ];
    for (const c of cases) {
        const found = failures(await check({ edit: c.edit, files: c.files ?? true }));
        assert.deepEqual(found, c.expect, c.name);
    }
});

test('level-of-detail and split faults', async () => {
    assert.deepEqual(failures(await check({ lod: false, edit: (t) => t.replace('def Xform "rootPrim"', `${lods('stray')}\ndef Xform "rootPrim"`) })),
        ['no level-of-detail prims in tiny.usda']);
    assert.deepEqual(failures(await check({ lod: true, edit: (t) => t.replace('def Mesh "floor_col_lod5" {}', '') })),
        ['levels of detail of 3 meshes in tiny.usda']);
    assert.deepEqual(failures(await check({ lod: true, split: true, editSplit: (t) => t.replace('def Mesh "shell_lod3" {}', 'def Xform "shell_lod3" {}') })),
        ['levels of detail of 1 meshes in shell.usda']);
    // The mesh geom's attributes live in the split stage: without it the geom is lost.
    assert.deepEqual(failures(await check({ split: true, editSplit: (t) => t.replace('custom bool mjcfGeom = 1', '') })),
        ['geoms by type', 'geom poses, sizes and colours']);
    // An import configured to split that wrote the mesh into the main stage, and the reverse.
    assert.deepEqual(failures(await check({ split: false, splitConfigured: true })), ['split mesh stages']);
    assert.deepEqual(failures(await check({ split: true, splitConfigured: false })), ['split mesh stages']);
});

test('a stage that tinyusdz refuses is reported with its message', async () => {
    const dir = tempFolder('check-stage-bad-');
    const file = path.join(dir, 'bad.usda');
    fs.writeFileSync(file, '#usda 1.0\ndef Xform "a" {\n  float x = \n');
    await assert.rejects(openStages(file), /bad\.usda: tinyusdz rejects the layer/);
    // A mesh whose points are empty reads as a layer, but no render scene is built from it.
    const found = failures(await check({ split: true, editSplit: (t) => t.replace('point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]', 'point3f[] points = []') }));
    assert.deepEqual(found, ['tinyusdz builds the render scene of shell.usda']);
});

test('a stage holding a number that is not finite is refused naming its file and line', async () => {
    const dir = tempFolder('check-stage-nan-');
    const cases = [
        ['double3 xformOp:translate = (0, nan, 1)', 'nan'],
        ['float x = -inf', '-inf'],
        ['matrix4d xformOp:transform = ((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0, -nan, 1, 1))', '-nan'],
        ['float[] y = [1, +Inf]', '+Inf'],
    ];
    for (const [attribute, number] of cases) {
        const file = path.join(dir, 'nan.usda');
        fs.writeFileSync(file, `#usda 1.0\ndef Xform "a" {\n    ${attribute}\n}\n`);
        await assert.rejects(openStages(file), (error) => error.message.includes(`nan.usda:3: holds the number '${number}', which is not finite`), attribute);
    }
    // Names and strings that read "nan" or "inf" are no numbers.
    const named = path.join(dir, 'named.usda');
    fs.writeFileSync(named, '#usda 1.0\ndef Xform "nan" {\n    custom string inf = "nan"\n    asset a = @inf.usda@\n    float information = 1\n}\n');
    const stages = await openStages(named);
    assert.equal(stages.main.prims[0].path, '/nan');
});

test('the printed layer parser reads strings, arrays, relationships and arcs', () => {
    const layer = parseLayerText(`#usda 1.0
(
    defaultPrim = "r"
)
def Xform "r" (
    prepend references = @./a.usda@</x>
)
{
    custom string name = 'he said "hi" {x}'
    custom string[] keys = ["a b", "c"]
    rel physics:filteredPairs = [</r/x>, </r/y>]
    texCoord2f[] primvars:st = [(0, 0), (1, 1)] (
        interpolation = "faceVarying"
    )
    def Sphere "s" (
        prepend payload = [@./one.usda@, @./two.usda@</p>]
    )
    {
    }
}
`);
    assert.equal(layer.metadata.defaultPrim, 'r');
    const [r, s] = layer.prims;
    assert.equal(r.attributes.name.value, 'he said "hi" {x}');
    assert.deepEqual(r.attributes.keys.value, ['a b', 'c']);
    assert.deepEqual(r.relationships['physics:filteredPairs'], ['/r/x', '/r/y']);
    assert.deepEqual(r.attributes['primvars:st'].value, [[0, 0], [1, 1]]);
    assert.deepEqual(r.references, [{ asset: './a.usda', path: '/x' }]);
    assert.equal(s.path, '/r/s');
    assert.deepEqual(s.payloads.map((p) => p.asset), ['./one.usda', './two.usda']);
});

test('prim names follow the importer rule', () => {
    for (const [name, valid] of [['arm', 'arm'], ['1 arm', '_1_arm'], ['j-1', 'j_1'], ['é', '_u00E9'], ['左腿', '_u5DE6_u817F'], ['🤖x', '_u1F916x'], ['_body_3', '_body_3']]) {
        assert.equal(validUsdName(name), valid);
    }
});

test('stage names follow the importer rule for names too long for a file name', () => {
    // The same names and results as the importer's own tests of the rule.
    assert.equal(madeFileName('robot'), 'robot');
    assert.equal(madeFileName('.'), '_.');
    assert.equal(madeFileName('..'), '_..');
    assert.equal(madeFileName('a'.repeat(240)), 'a'.repeat(240));
    assert.equal(madeFileName('a'.repeat(241)), `${'a'.repeat(231)}_c824d626`);
    assert.equal(madeFileName(`${'a'.repeat(240)}b`), `${'a'.repeat(231)}_512d879c`);
    assert.equal(madeFileName('\u00e9'.repeat(120), 64), `${'\u00e9'.repeat(27)}_e44e6943`);
    // A shortened stage keeps the model's name on its root prim, a stage of the model's own name none.
    const stages = (displayName) => ({ main: { file: 'x.usda', prims: [{ path: '/rootPrim', ...(displayName ? { displayName } : {}) }] } });
    const long = 'n'.repeat(250);
    assert.equal(checkModelName(stages(long), long, madeFileName(long))[0].ok, true);
    assert.equal(checkModelName(stages(), long, madeFileName(long))[0].ok, false);
    assert.equal(checkModelName(stages(), 'robot', 'robot')[0].ok, true);
    assert.equal(checkModelName(stages('robot'), 'robot', 'robot')[0].ok, false);
});

test('two bodies written into one prim are one body prim short', async () => {
    const dir = tempFolder('check-stage-merged-');
    const file = path.join(dir, 'merged.xml');
    fs.writeFileSync(file, `<mujoco><worldbody>
  <body name="arm-left"><geom name="g1" size="0.1"/></body>
  <body name="arm_left"><geom name="g2" size="0.1"/></body>
</worldbody></mujoco>`);
    const merged = await compileModel(file);
    assert.ok(merged.compiled, merged.message);
    const sphere = (name) => `def Sphere "${name}_col" { double radius = 0.1
        custom bool mjcfGeom = 1 custom string type = "sphere" custom string name = "${name}" custom float4 rgba = (0.5, 0.5, 0.5, 1) }`;
    fs.writeFileSync(path.join(dir, 'merged.usda'), `#usda 1.0
(
    defaultPrim = "rootPrim"
    upAxis = "Z"
)
def Xform "rootPrim" { def Xform "worldBody" {}
  def Xform "arm_left" { def Xform "arm_left" { custom bool mocap = 0
    def "joints" { def PhysicsFixedJoint "arm_left" {} }
    ${sphere('g1')}
    ${sphere('g2')} } } }
`);
    const stages = await openStages(path.join(dir, 'merged.usda'));
    const found = failures(compareWithModel(merged, stages, summarizeStages(stages)));
    // The second body's prim is expected at /rootPrim/arm_left_1/arm_left_1 (no other body of the model holds its
    // name), so its geom has none.
    assert.deepEqual(found, ['body prims', 'body prim count', 'fixed joints of bodies without joints', 'geom poses, sizes and colours']);
    assert.deepEqual([...expectedBodyPaths(merged.bodies).values()], ['/rootPrim/arm_left/arm_left', '/rootPrim/arm_left_1/arm_left_1']);
});

test('a child body named as a site or geom of its parent is numbered, as the importer writes its prim', () => {
    const body = (id, name, parent, more = {}) => ({ id, name, parent, mass: 1, explicitInertial: false, joints: [], geoms: 1, sites: 0, cameras: 0, children: 0, ...more });
    const bodies = [body(0, 'world', 0, { geoms: 0, children: 1 }), body(1, 'arm', 0, { sites: 1, children: 3 }),
        body(2, 'lwrist', 1), body(3, 'arm_col', 1), body(4, 'arm_vis', 1)];
    const paths = expectedBodyPaths(bodies, { geoms: [{ body: 1, name: 'arm', collides: true }], sites: [{ body: 1, name: 'lwrist' }] });
    assert.deepEqual([...paths.values()], ['/rootPrim/arm/arm', '/rootPrim/arm/arm/lwrist_1', '/rootPrim/arm/arm/arm_col_1', '/rootPrim/arm/arm/arm_vis']);
    // A second geom of one name is numbered before its suffix: its prim is arm_1_col.
    const twoGeoms = expectedBodyPaths([...bodies.slice(0, 2), body(2, 'arm_1_col', 1)],
        { geoms: [{ body: 1, name: 'arm', collides: true }, { body: 1, name: 'arm', collides: true }] });
    assert.equal(twoGeoms.get(2), '/rootPrim/arm/arm/arm_1_col_1');
    // Without the elements the bodies keep their names.
    assert.deepEqual([...expectedBodyPaths(bodies).values()].slice(1), ['/rootPrim/arm/arm/lwrist', '/rootPrim/arm/arm/arm_col', '/rootPrim/arm/arm/arm_vis']);
});

test('two joints written into one prim are one joint prim short, and names are compared', async () => {
    const dir = tempFolder('check-stage-joints-');
    const file = path.join(dir, 'joints.xml');
    fs.writeFileSync(file, `<mujoco><worldbody>
  <body name="leg"><joint name="hip-a"/><joint name="hip_a"/><joint/><geom name="g" size="0.1"/></body>
</worldbody></mujoco>`);
    const compiled = await compileModel(file);
    assert.ok(compiled.compiled, compiled.message);
    const stage = (joints) => `#usda 1.0
(
    defaultPrim = "rootPrim"
    upAxis = "Z"
)
def Xform "rootPrim" { def Xform "worldBody" {}
  def Xform "leg" { def Xform "leg" { custom bool mocap = 0
    def "joints" { ${joints} }
    def Sphere "g_col" { double radius = 0.1
        custom bool mjcfGeom = 1 custom string type = "sphere" custom string name = "g" custom float4 rgba = (0.5, 0.5, 0.5, 1) } } } }
`;
    const check = async (joints) => {
        fs.writeFileSync(path.join(dir, 'joints.usda'), stage(joints));
        const stages = await openStages(path.join(dir, 'joints.usda'));
        return failures(compareWithModel(compiled, stages, summarizeStages(stages))).filter((what) => what.startsWith('joint'));
    };
    const unnamed = 'def PhysicsRevoluteJoint "_joint_0" {}';
    assert.deepEqual(await check(`def PhysicsRevoluteJoint "hip_a" ( displayName = "hip-a" ) {} ${unnamed}`), ['joints by type', 'joint prims and names']);
    assert.deepEqual(await check(`def PhysicsRevoluteJoint "hip_a" {} def PhysicsRevoluteJoint "hip_a_1" {} ${unnamed}`), ['joint prims and names']);
    assert.deepEqual(await check(`def PhysicsRevoluteJoint "hip_a" ( displayName = "hip-a" ) {} def PhysicsRevoluteJoint "hip_a_1" ( displayName = "hip_a" ) {} ${unnamed}`), []);
});

// A small model and a hand-written stage of it: the findings that fail.
async function compareSmall(name, model, stage, files = {}) {
    const dir = tempFolder(`check-stage-${name}-`);
    for (const [file, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, file), text);
    fs.writeFileSync(path.join(dir, `${name}.xml`), model);
    const compiled = await compileModel(path.join(dir, `${name}.xml`));
    assert.ok(compiled.compiled, compiled.message);
    fs.writeFileSync(path.join(dir, `${name}.usda`), `#usda 1.0
(
    defaultPrim = "rootPrim"
    upAxis = "Z"
)
${stage}
`);
    const stages = await openStages(path.join(dir, `${name}.usda`));
    return failures(compareWithModel(compiled, stages, summarizeStages(stages)));
}

const worldSphere = (name, extra = '') => `def Xform "${name}" { def Sphere "${name}_col" { double radius = 0.1
        custom bool mjcfGeom = 1 custom string type = "sphere" custom string name = "${name}" custom float4 rgba = (0.5, 0.5, 0.5, 1) ${extra} } }`;

test('the keys of size nkey that the model does not give are keys MuJoCo has', async () => {
    const model = '<mujoco><size nkey="3"/><worldbody><geom name="g" size="0.1"/></worldbody><keyframe><key name="k"/></keyframe></mujoco>';
    const stage = (keys) => `def "keyframe" { ${keys.map((k) => `def "key_${k}" {}`).join(' ')} }
def Xform "rootPrim" { def Xform "worldBody" { ${worldSphere('g')} } }`;
    assert.deepEqual(await compareSmall('nkey', model, stage([0, 1, 2])), []);
    assert.deepEqual(await compareSmall('nkey', model, stage([0])), ['keyframes']);
});

test('a geom shows its own rgba over the material of its class, as MuJoCo shows it', async () => {
    const model = `<mujoco><asset><material name="red" rgba="1 0 0 1"/></asset>
  <default><default class="red"><geom material="red"/></default></default>
  <worldbody><geom name="g" class="red" size="0.1" rgba="0 1 0 1"/></worldbody></mujoco>`;
    const stage = (diffuse) => `def Xform "rootPrim" { def Xform "worldBody" { def Xform "g" {
  def Scope "Looks" { def Material "material_red" { def Shader "PBRShader" { color3f inputs:diffuseColor = ${diffuse} } } }
  def Sphere "g_col" { double radius = 0.1 rel material:binding = </rootPrim/worldBody/g/Looks/material_red>
    custom bool mjcfGeom = 1 custom string type = "sphere" custom string name = "g" custom float4 rgba = (0, 1, 0, 1) } } } }`;
    assert.deepEqual(await compareSmall('colour', model, stage('(0, 1, 0)')), []);
    assert.deepEqual(await compareSmall('colour', model, stage('(1, 0, 0)')), ['geom poses, sizes and colours']);
});

test('a visual geom that discardvisual leaves out has no prim', async () => {
    const model = `<mujoco><compiler discardvisual="true"/><worldbody>
  <geom name="g" size="0.1"/><geom name="visual" size="0.1" contype="0" conaffinity="0"/></worldbody></mujoco>`;
    const stage = (geoms) => `def Xform "rootPrim" { def Xform "worldBody" { ${geoms.map((g) => worldSphere(g)).join('\n')} } }`;
    assert.deepEqual(await compareSmall('discard', model, stage(['g'])), []);
    assert.deepEqual(await compareSmall('discard', model, stage(['g', 'visual'])), ['geoms by type']);
});

test('a primitive geom fitted to a mesh has the fitted size', async () => {
    const model = `<mujoco><asset><mesh name="cube" file="cube.obj"/></asset>
  <worldbody><geom name="g" type="box" mesh="cube"/></worldbody></mujoco>`;
    const stage = (half) => `def Xform "rootPrim" { def Xform "worldBody" { def Xform "g" { def Mesh "g_col" {
    float3[] extent = [(-${half}, -${half}, -${half}), (${half}, ${half}, ${half})]
    custom bool mjcfGeom = 1 custom string type = "box" custom string name = "g" custom float4 rgba = (0.5, 0.5, 0.5, 1) } } } }`;
    assert.deepEqual(await compareSmall('fitted', model, stage(0.1), { 'cube.obj': CUBE_OBJ }), []);
    assert.deepEqual(await compareSmall('fitted', model, stage(1), { 'cube.obj': CUBE_OBJ }), ['geom poses, sizes and colours']);
});

test('a mesh geom scales its points by its mesh\'s scale in its own frame', async () => {
    const model = `<mujoco><asset><mesh name="cube" file="cube.obj" scale="0.001 -2 3"/></asset>
  <worldbody><geom name="g" type="mesh" mesh="cube" pos="1 0 0"/></worldbody></mujoco>`;
    const stage = (ops) => `def Xform "rootPrim" { def Xform "worldBody" { def Xform "g" { def Mesh "g_col" {
    int[] faceVertexCounts = [3] int[] faceVertexIndices = [0, 1, 2] point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
    ${ops}
    custom bool mjcfGeom = 1 custom string type = "mesh" custom string name = "g" custom float4 rgba = (0.5, 0.5, 0.5, 1) } } } }`;
    const place = 'matrix4d xformOp:transform = ((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (1, 0, 0, 1))';
    const cases = [
        { name: 'the mesh\'s scale after the pose', ops: `uniform token[] xformOpOrder = ["xformOp:transform", "xformOp:scale"] ${place} float3 xformOp:scale = (0.001, -2, 3)`, expect: [] },
        { name: 'no scale', ops: `uniform token[] xformOpOrder = ["xformOp:transform"] ${place}`, expect: ['geom poses, sizes and colours'] },
        { name: 'another scale', ops: `uniform token[] xformOpOrder = ["xformOp:transform", "xformOp:scale"] ${place} float3 xformOp:scale = (0.001, 2, 3)`, expect: ['geom poses, sizes and colours'] },
        { name: 'the scale outside the pose', ops: `uniform token[] xformOpOrder = ["xformOp:scale", "xformOp:transform"] ${place} float3 xformOp:scale = (0.001, -2, 3)`, expect: ['geom poses, sizes and colours'] },
    ];
    for (const c of cases) assert.deepEqual(await compareSmall('scale', model, stage(c.ops), { 'cube.obj': CUBE_OBJ }), c.expect, c.name);
});

test('a camera turned by its default class is compared with that turn', async () => {
    const model = `<mujoco><default><camera euler="0 90 0"/></default>
  <worldbody><geom name="g" size="0.1"/><camera name="eye" pos="0 0 1"/></worldbody></mujoco>`;
    const stage = (matrix) => `def Xform "rootPrim" { def Xform "worldBody" { ${worldSphere('g')}
  def "cameras" { def Xform "eye" { uniform token[] xformOpOrder = ["xformOp:transform"]
    matrix4d xformOp:transform = ${matrix} } } } }`;
    // The quarter turn about y: x goes to -z, z to x.
    assert.deepEqual(await compareSmall('camera', model, stage('((0, 0, -1, 0), (0, 1, 0, 0), (1, 0, 0, 0), (0, 0, 1, 1))')), []);
    assert.deepEqual(await compareSmall('camera', model, stage('((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0, 0, 1, 1))')), ['camera poses']);
});

test('a targeting camera is compared as MuJoCo aims it at its target', async () => {
    // From (2, 0, 2) at the ball at (0, 0, 0.5): it looks along (-4, 0, -3)/5, its x axis level.
    const model = `<mujoco><worldbody><geom name="g" size="0.1"/>
  <camera name="eye" pos="2 0 2" mode="targetbody" target="ball"/>
  <body name="ball" pos="0 0 0.5"><geom name="b" size="0.1"/></body></worldbody></mujoco>`;
    const stage = (matrix) => `def Xform "rootPrim" { def Xform "worldBody" { ${worldSphere('g')}
  def "cameras" { def Xform "eye" { uniform token[] xformOpOrder = ["xformOp:transform"]
    matrix4d xformOp:transform = ${matrix} } } }
  def Xform "ball" { def Xform "ball" { uniform token[] xformOpOrder = ["xformOp:transform"]
    matrix4d xformOp:transform = ((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0, 0, 0.5, 1))
    custom bool mocap = 0 def "joints" { def PhysicsFixedJoint "ball" {} } ${worldSphere('b').replace(/^def Xform "b" \{ /, '').replace(/ \}$/, '')} } } }`;
    assert.deepEqual(await compareSmall('aimed', model, stage('((0, 1, 0, 0), (-0.6, 0, 0.8, 0), (0.8, 0, 0.6, 0), (2, 0, 2, 1))')), []);
    // The turn the MJCF gives, which MuJoCo does not keep.
    assert.deepEqual(await compareSmall('aimed', model, stage('((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (2, 0, 2, 1))')), ['camera poses']);
});

test('the bodies a flex component makes are its one prim, and a chain that is left out has none', async () => {
    const model = `<mujoco><worldbody><geom name="g" size="0.1"/>
  <flexcomp name="sheet" type="grid" count="4 4 1" spacing="0.05 0.05 0.05" pos="0.5 0 0.5" dim="2" radius="0.005"/>
  <flexcomp name="rope" type="grid" count="5 1 1" spacing="0.05 0.05 0.05" dim="1" radius="0.01"/>
</worldbody></mujoco>`;
    const flex = (name) => `def Mesh "${name}" { custom string mujoco:type = "flexcomp"
    custom string mujoco:xml = "<flexcomp name=\\"${name}\\" type=\\"grid\\" count=\\"4 4 1\\" spacing=\\"0.05 0.05 0.05\\" dim=\\"2\\"/>"
    matrix4d xformOp:transform = ((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0.5, 0, 0.5, 1))
    uniform token[] xformOpOrder = ["xformOp:transform"] }`;
    const stage = (flexes) => `def Xform "rootPrim" { def Xform "worldBody" { def Xform "flexComps" { ${flexes.map(flex).join('\n')} }
  ${worldSphere('g')} } }`;
    assert.deepEqual(await compareSmall('flex', model, stage(['sheet'])), []);
    assert.deepEqual(await compareSmall('flex', model, stage([])), ['flex poses']);
    assert.deepEqual(await compareSmall('flex', model, stage(['sheet', 'rope'])), ['flex poses']);
});
