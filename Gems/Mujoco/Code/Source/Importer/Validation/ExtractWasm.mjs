// Build step: writes the WebAssembly binary that mujoco-js carries as base64
// text out as a file, with a copy of the package's JavaScript that reads the
// binary the validator hands it instead of decoding the text.
//
//   node ExtractWasm.mjs <package's mujoco_wasm.js> <output folder>
//
// The output folder then holds mujoco_wasm.js and mujoco_wasm.wasm. The copy
// differs from the package's file only in the one function that returns the
// binary. Exit status 1 when the package's file does not have that function.

import fs from 'node:fs';
import path from 'node:path';

const [source, folder] = process.argv.slice(2);
if (!source || !folder) {
    console.error('usage: node ExtractWasm.mjs <mujoco_wasm.js> <output folder>');
    process.exit(2);
}

const text = fs.readFileSync(source, 'latin1');
const embedded = /function findWasmBinary\(\) \{\s*return base64Decode\('([A-Za-z0-9+/=]+)'\);\s*\}/.exec(text);
if (!embedded) {
    console.error(`${source}: no embedded WebAssembly binary found; the validator will load the package as shipped`);
    process.exit(1);
}
const binary = Buffer.from(embedded[1], 'base64');
if (binary.subarray(0, 4).toString('latin1') !== '\0asm') {
    console.error(`${source}: the embedded text is not a WebAssembly binary`);
    process.exit(1);
}

// The module asks for its binary by this name and takes the caller's bytes
// when they are given for that name.
const loader = "function findWasmBinary() {\n  return 'mujoco_wasm.wasm';\n}";
fs.mkdirSync(folder, { recursive: true });
fs.writeFileSync(path.join(folder, 'mujoco_wasm.wasm'), binary);
fs.writeFileSync(path.join(folder, 'mujoco_wasm.js'), text.slice(0, embedded.index) + loader + text.slice(embedded.index + embedded[0].length), 'latin1');
