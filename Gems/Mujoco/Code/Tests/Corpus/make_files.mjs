// Writes the corpus's binary files into a copy of it, so that the tree keeps
// only text: the six face images of a cube texture and a wood image (PNG), and
// a binary STL mesh.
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

// An RGB image of width x height whose pixel (x, y) is colour(x, y).
function png(width, height, colour) {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header[8] = 8;
    header[9] = 2;
    const rows = Buffer.alloc((width * 3 + 1) * height);
    for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
            rows.set(colour(x, y), y * (width * 3 + 1) + 1 + x * 3);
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
const faces = { right: [200, 40, 40], left: [40, 200, 40], up: [40, 40, 200], down: [200, 200, 40], front: [40, 200, 200], back: [200, 40, 200] };
for (const [face, rgb] of Object.entries(faces)) {
    fs.writeFileSync(path.join(folder, 'textures', `sky_${face}.png`), png(4, 4, (x, y) => (x + y) % 2 ? rgb : rgb.map((c) => c / 2)));
}
fs.writeFileSync(path.join(folder, 'textures', 'wood.png'), png(8, 4, (x, y) => [120 + 10 * x, 80 + 5 * y, 40]));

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
