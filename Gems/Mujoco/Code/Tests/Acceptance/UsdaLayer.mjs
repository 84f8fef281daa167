// Opens .usda layers with the independent USD implementation (tinyusdz, a
// WebAssembly build) and turns the layer as tinyusdz read it into plain
// objects: one record per prim spec with its type, attributes, relationships,
// references and payloads.
//
// tinyusdz has no prim-walking API in its WebAssembly build, but it prints the
// layer it parsed (layerToString) in a canonical text form; that text is what
// is parsed here, so everything reported is what tinyusdz itself understood of
// the file, not what our own writer meant to write.

import { readFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { catchExports, loadStackOf } from './LoadStack.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const moduleDir = join(here, '..', '..', '..', '..', '..', 'Code', 'Tools', 'Usd', 'Tests', 'node', 'node_modules', 'tinyusdz');

let nativePromise = null;

// tinyusdz recurses once or more per level of a layer's prims: its calls run
// on a load stack (LoadStack.mjs).
let onLoadStack = (call) => call();

// The module is built for browsers; these make it take its web code path.
function loadNative() {
    if (!nativePromise) {
        globalThis.window ??= {};
        process.type = 'renderer';
        const exportsCaught = catchExports();
        nativePromise = import(join(moduleDir, 'tinyusdz.js'))
            .then(({ default: init }) => init({ wasmBinary: readFileSync(join(moduleDir, 'tinyusdz.wasm')) }))
            .finally(() => {
                onLoadStack = loadStackOf(exportsCaught());
            });
    }
    return nativePromise;
}

// Where the text holds a number that is not finite (nan, inf), as the line
// number and the number; null when it holds none. Strings and asset paths are
// left out of the search, so a prim or file named "nan" is no finding.
export function nonFiniteNumber(text) {
    const lines = text.split('\n');
    for (let i = 0; i < lines.length; i++) {
        const bare = lines[i].replace(/"(?:[^"\\]|\\.)*"|@[^@]*@/g, '""');
        const found = /[=(\[,]\s*([-+]?(?:nan|inf)\w*)/i.exec(bare);
        if (found) {
            return { line: i + 1, number: found[1] };
        }
    }
    return null;
}

// Reads one layer file. Throws naming the file and line when it holds a number
// that is not finite (USD readers reject it, and no compiled model holds one),
// and with tinyusdz's own message when it cannot read the layer. Building its render scene from the layer (meshes, materials,
// transforms) is stricter; when that fails, sceneError holds tinyusdz's message
// and the layer is still returned.
export async function openLayer(file) {
    const native = await loadNative();
    const bytes = readFileSync(file);
    const nonFinite = nonFiniteNumber(bytes.toString('utf8'));
    if (nonFinite) {
        throw new Error(`${file}:${nonFinite.line}: holds the number '${nonFinite.number}', which is not finite; USD readers reject it`);
    }
    // The loaders live in the module's memory until deleted: a run over
    // thousands of stages would otherwise run out of it.
    const layer = new native.TinyUSDZLoaderNative();
    let text;
    try {
        if (!onLoadStack(() => layer.loadAsLayerFromBinary(bytes, basename(file))) || layer.error()) {
            throw new Error(`${file}: tinyusdz rejects the layer: ${layer.error() || '(no message)'}`);
        }
        text = onLoadStack(() => layer.layerToString());
    } finally {
        onLoadStack(() => layer.delete?.());
    }
    const scene = new native.TinyUSDZLoaderNative();
    let sceneError;
    try {
        const built = onLoadStack(() => scene.loadFromBinary(bytes, basename(file))) && !scene.error();
        sceneError = built ? '' : (scene.error() || '(no message)').trim();
    } finally {
        onLoadStack(() => scene.delete?.());
    }
    return { file, sceneError, ...parseLayerText(text) };
}

// ---- the printed layer ----------------------------------------------------

const PUNCTUATION = new Set(['(', ')', '{', '}', '[', ']', '=', ',']);
const WORD = /[^\s()[\]{}=,"'@<]+/y;

function tokenize(text) {
    const tokens = [];
    let i = 0;
    const n = text.length;
    while (i < n) {
        const c = text[i];
        if (c === '#') {
            while (i < n && text[i] !== '\n') i++;
        } else if (c === ' ' || c === '\n' || c === '\t' || c === '\r') {
            i++;
        } else if (c === '"' || c === "'") {
            const triple = text.startsWith(c.repeat(3), i);
            const quote = triple ? c.repeat(3) : c;
            let j = i + quote.length;
            let value = '';
            while (j < n && !text.startsWith(quote, j)) {
                if (text[j] === '\\' && j + 1 < n) {
                    const e = text[j + 1];
                    value += e === 'n' ? '\n' : e === 't' ? '\t' : e;
                    j += 2;
                } else {
                    value += text[j++];
                }
            }
            tokens.push({ kind: 'string', value });
            i = j + quote.length;
        } else if (c === '@') {
            const triple = text.startsWith('@@@', i);
            const quote = triple ? '@@@' : '@';
            const end = text.indexOf(quote, i + quote.length);
            tokens.push({ kind: 'asset', value: text.slice(i + quote.length, end) });
            i = end + quote.length;
        } else if (c === '<') {
            const end = text.indexOf('>', i);
            tokens.push({ kind: 'path', value: text.slice(i + 1, end) });
            i = end + 1;
        } else if (PUNCTUATION.has(c)) {
            tokens.push({ kind: c });
            i++;
        } else {
            WORD.lastIndex = i;
            const j = WORD.test(text) ? WORD.lastIndex : i + 1;
            tokens.push({ kind: 'word', value: text.slice(i, j) });
            i = j;
        }
    }
    return tokens;
}

class Parser {
    constructor(tokens) {
        this.tokens = tokens;
        this.at = 0;
    }

    peek(offset = 0) {
        return this.tokens[this.at + offset] ?? { kind: 'end' };
    }

    next() {
        return this.tokens[this.at++] ?? { kind: 'end' };
    }

    expect(kind) {
        const token = this.next();
        if (token.kind !== kind) {
            throw new Error(`printed layer: expected ${kind}, found ${token.kind} ${token.value ?? ''}`);
        }
        return token;
    }

    // A value: atoms, lists [..], tuples (..) and dictionaries {..}; an asset
    // directly followed by a prim path is one reference.
    value() {
        const token = this.next();
        switch (token.kind) {
            case 'string':
                return token.value;
            case 'path':
                return { path: token.value };
            case 'asset':
                if (this.peek().kind === 'path') {
                    return { asset: token.value, path: this.next().value };
                }
                return { asset: token.value };
            case 'word':
                return /^[-+]?(\d|\.\d|inf|nan)/i.test(token.value) ? Number(token.value) : token.value;
            case '[':
            case '(': {
                const close = token.kind === '[' ? ']' : ')';
                const items = [];
                while (this.peek().kind !== close) {
                    items.push(this.value());
                    if (this.peek().kind === ',') this.next();
                }
                this.next();
                return items;
            }
            case '{':
                this.skipBalanced('{', '}');
                return {};
            default:
                throw new Error(`printed layer: unexpected ${token.kind} in a value`);
        }
    }

    // Skips to the closer of an opener already taken.
    skipBalanced(open, close) {
        let depth = 1;
        while (depth > 0) {
            const token = this.next();
            if (token.kind === 'end') throw new Error('printed layer: unbalanced ' + open);
            if (token.kind === open) depth++;
            if (token.kind === close) depth--;
        }
    }

    // A metadata block "( ... )": list-edit keywords, key = value entries and
    // bare doc strings. Returns the entries by key.
    metadata() {
        const entries = {};
        this.expect('(');
        while (this.peek().kind !== ')') {
            const token = this.next();
            if (token.kind === 'string') continue;
            if (token.kind !== 'word') throw new Error(`printed layer: unexpected ${token.kind} in metadata`);
            let key = token.value;
            let edit = 'explicit';
            if (['prepend', 'append', 'add', 'delete', 'reorder'].includes(key) && this.peek().kind === 'word') {
                edit = key;
                key = this.next().value;
            }
            if (this.peek().kind === '=') {
                this.next();
                const value = this.value();
                entries[key] = { edit, value };
            }
            if (this.peek().kind === ',') this.next();
        }
        this.next();
        return entries;
    }

    layer() {
        const layer = { metadata: {}, prims: [] };
        if (this.peek().kind === '(') layer.metadata = this.metadata();
        while (this.peek().kind !== 'end') {
            this.prim('', layer.prims);
        }
        return layer;
    }

    prim(parentPath, out) {
        const specifier = this.expect('word').value;
        if (!['def', 'over', 'class'].includes(specifier)) {
            throw new Error(`printed layer: expected a prim, found ${specifier}`);
        }
        const type = this.peek().kind === 'word' ? this.next().value : '';
        const name = this.expect('string').value;
        const prim = { path: `${parentPath}/${name}`, name, specifier, type, attributes: {}, relationships: {}, references: [], payloads: [] };
        if (this.peek().kind === '(') {
            const meta = this.metadata();
            prim.references = assetList(meta.references?.value);
            prim.payloads = assetList(meta.payload?.value);
            if (typeof meta.displayName?.value === 'string') prim.displayName = meta.displayName.value;
        }
        out.push(prim);
        this.expect('{');
        while (this.peek().kind !== '}') {
            const token = this.peek();
            if (this.atPrim()) {
                this.prim(prim.path, out);
            } else if (token.kind === 'word' && token.value === 'variantSet') {
                this.next();
                this.next();
                this.expect('=');
                this.expect('{');
                this.skipBalanced('{', '}');
            } else {
                this.property(prim);
            }
        }
        this.next();
        return prim;
    }

    // def, over or class, an optional type name and the prim's name.
    atPrim() {
        const token = this.peek();
        if (token.kind !== 'word' || !['def', 'over', 'class'].includes(token.value)) return false;
        return this.peek(1).kind === 'string' || (this.peek(1).kind === 'word' && this.peek(2).kind === 'string');
    }

    property(prim) {
        const words = [];
        while (this.peek().kind === 'word' && ['custom', 'uniform', 'varying', 'prepend', 'append', 'add', 'delete', 'reorder'].includes(this.peek().value)) {
            words.push(this.next().value);
        }
        const typeToken = this.expect('word');
        let type = typeToken.value;
        if (this.peek().kind === '[' && this.peek(1).kind === ']') {
            this.next();
            this.next();
            type += '[]';
        }
        const name = this.expect('word').value;
        let value;
        if (this.peek().kind === '=') {
            this.next();
            value = this.value();
        }
        if (this.peek().kind === '(') this.metadata();
        if (type === 'rel') {
            prim.relationships[name] = value === undefined ? [] : [value].flat().map((target) => target.path);
        } else {
            prim.attributes[name] = { type, custom: words.includes('custom'), value };
        }
    }
}

function assetList(value) {
    if (value === undefined) return [];
    return [value].flat().filter((item) => item && typeof item.asset === 'string');
}

// Parses the text that tinyusdz prints for a layer.
export function parseLayerText(text) {
    const body = text.replace(/^#usda[^\n]*\n/, '');
    const parsed = new Parser(tokenize(body)).layer();
    const meta = Object.fromEntries(Object.entries(parsed.metadata).map(([key, entry]) => [key, entry.value]));
    return { metadata: meta, prims: parsed.prims };
}
