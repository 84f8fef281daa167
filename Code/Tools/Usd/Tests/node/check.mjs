// Opens each .usda file given on the command line with an independent USD
// implementation (tinyusdz, a WebAssembly build), which parses the layer and
// converts it into its render scene, and fails on any error it reports.
// Usage: node check.mjs <file.usda>...
import { readFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

// The module is built for browsers; these make it take its web code path.
globalThis.window = {};
process.type = 'renderer';

const here = dirname(fileURLToPath(import.meta.url));
const moduleDir = join(here, 'node_modules', 'tinyusdz');
const { default: init } = await import(join(moduleDir, 'tinyusdz.js'));
const native = await init({ wasmBinary: readFileSync(join(moduleDir, 'tinyusdz.wasm')) });

const files = process.argv.slice(2);
if (files.length === 0) {
  console.error('usage: node check.mjs <file.usda>...');
  process.exit(2);
}
let failed = 0;
for (const file of files) {
  const loader = new native.TinyUSDZLoaderNative();
  const ok = loader.loadFromBinary(readFileSync(file), basename(file));
  const error = loader.error();
  if (!ok || error) {
    console.error(`${file}: rejected: ${error || '(no message)'}`);
    failed++;
  } else {
    console.log(`${file}: ok`);
  }
}
process.exit(failed ? 1 : 0);
