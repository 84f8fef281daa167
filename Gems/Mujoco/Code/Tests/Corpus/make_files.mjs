// Writes the corpus's binary files into a copy of it, so that the tree keeps
// only text: the six face images of a cube texture, a cube texture of one
// image, a wood image and a height field (PNG), a skin in MuJoCo's binary
// form and a binary STL mesh.
//   node make_files.mjs <copy of the corpus folder>
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) {
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    }
    return c >>> 0;
});

function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) {
        c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    }
    return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, crc]);
}

// An image of width x height whose pixel (x, y) is colour(x, y): grey (one
// channel), RGB (three) or RGBA (four), as many as colour gives.
function png(width, height, colour) {
    const channels = colour(0, 0).length;
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header[8] = 8;
    header[9] = { 1: 0, 3: 2, 4: 6 }[channels];
    const rows = Buffer.alloc((width * channels + 1) * height);
    for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
            rows.set(colour(x, y), y * (width * channels + 1) + 1 + x * channels);
        }
    }
    return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
        chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

// A binary STL of the triangles, each three corners of x y z.
function stl(triangles) {
    const bytes = Buffer.alloc(84 + 50 * triangles.length);
    bytes.write('corpus bowl', 0, 'latin1');
    bytes.writeUInt32LE(triangles.length, 80);
    triangles.forEach((corners, t) => {
        corners.flat().forEach((value, k) => bytes.writeFloatLE(value, 84 + 50 * t + 12 + 4 * k));
    });
    return bytes;
}

const folder = process.argv[2];
if (!folder) {
    console.error('usage: node make_files.mjs <corpus folder>');
    process.exit(2);
}
// The textures folder holds only what this writes, and git keeps no empty folder.
fs.mkdirSync(path.join(folder, 'textures'), { recursive: true });
fs.mkdirSync(path.join(folder, 'objects'), { recursive: true });
const faces = { right: [200, 40, 40], left: [40, 200, 40], up: [40, 40, 200], down: [200, 200, 40], front: [40, 200, 200], back: [200, 40, 200] };
for (const [face, rgb] of Object.entries(faces)) {
    fs.writeFileSync(path.join(folder, 'textures', `sky_${face}.png`), png(4, 4, (x, y) => (x + y) % 2 ? rgb : rgb.map((c) => c / 2)));
}
// The faces of a cube texture need not share a kind of image: one grey, one with alpha.
fs.writeFileSync(path.join(folder, 'textures', 'face_grey.png'), png(4, 4, (x, y) => [x * 60 + y * 3]));
fs.writeFileSync(path.join(folder, 'textures', 'face_alpha.png'), png(4, 4, (x, y) => [200, y * 60, x * 60, 128 + x * 30]));
fs.writeFileSync(path.join(folder, 'textures', 'wood.png'), png(8, 4, (x, y) => [120 + 10 * x, 80 + 5 * y, 40]));

// A cube texture of one image: a grid of 4 x 3 faces of 4 x 4 pixels.
fs.writeFileSync(path.join(folder, 'textures', 'cross.png'), png(16, 12, (x, y) => [x * 16, y * 20, ((x >> 2) + (y >> 2)) * 40]));
// A height field of 6 x 5 grey levels.
fs.writeFileSync(path.join(folder, 'objects', 'hills.png'), png(6, 5, (x, y) => Array(3).fill((x * 40 + y * 10) % 256)));

// A skin of four corners on the crate's body, in MuJoCo's binary skin form:
// the counts, the corners, the texture corners, the faces, then each bone
// with its body's name, bind pose and weighted corners.
const skin = Buffer.alloc(16 + 4 * 12 + 4 * 6 + 40 + 4 * 7 + 4 + 4 * 4 + 4 * 4);
let at = 0;
const int = (n) => { skin.writeInt32LE(n, at); at += 4; };
const float = (x) => { skin.writeFloatLE(x, at); at += 4; };
[4, 0, 2, 1].forEach(int);
[0, 0, 0, 0.2, 0, 0, 0.2, 0.2, 0, 0, 0.2, 0].forEach(float);
[0, 1, 2, 0, 2, 3].forEach(int);
skin.write('crate', at, 'latin1');
at += 40;
[0, 0, 0, 1, 0, 0, 0].forEach(float);
int(4);
[0, 1, 2, 3].forEach(int);
[1, 1, 1, 1].forEach(float);
fs.writeFileSync(path.join(folder, 'objects', 'moss.skn'), skin);

// An open bowl: a ring of eight quads around a bottom fan, no lid.
const ring = (radius, z) => Array.from({ length: 8 }, (_, i) => [radius * Math.cos(i * Math.PI / 4), radius * Math.sin(i * Math.PI / 4), z]);
const bottom = ring(0.04, 0);
const rim = ring(0.06, 0.04);
const triangles = [];
for (let i = 0; i < 8; i++) {
    const j = (i + 1) % 8;
    triangles.push([[0, 0, 0], bottom[j], bottom[i]], [bottom[i], bottom[j], rim[j]], [bottom[i], rim[j], rim[i]]);
}
fs.writeFileSync(path.join(folder, 'objects', 'bowl.stl'), stl(triangles));
// A handle as a file of another tool would name it, its extension in capitals.
fs.writeFileSync(path.join(folder, 'objects', 'Handle.STL'), stl([[[0, 0, 0], [0.1, 0, 0], [0, 0.02, 0]], [[0, 0, 0], [0, 0.02, 0], [0, 0, 0.02]],
    [[0, 0, 0], [0, 0, 0.02], [0.1, 0, 0]], [[0.1, 0, 0], [0, 0, 0.02], [0, 0.02, 0]]]));

// Text files as Windows tools write them: a byte-order mark and CR LF line ends.
const windows = (file, to) => fs.writeFileSync(path.join(folder, to), '\ufeff' + fs.readFileSync(path.join(folder, file), 'utf8').replace(/\n/g, '\r\n'));
windows('objects/cup.obj', 'objects/cup_windows.obj');
windows('reach/reach.xml', 'reach/reach_windows.xml');
