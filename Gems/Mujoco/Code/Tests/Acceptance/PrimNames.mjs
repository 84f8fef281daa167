// The names the importer gives prims and the files it writes, as the stage
// checker predicts them.

import zlib from 'node:zlib';

export const ROOT_PRIM = '/rootPrim';

// The importer's rule for prim names: ASCII letters, digits and '_' stay, a
// character outside ASCII becomes '_u' and its code point in upper-case hex
// (four digits at least), every other character '_'; a leading digit gets a
// '_' in front. (Text that is not UTF-8 never reaches here: MuJoCo refuses it.)
export function validUsdName(name) {
    let out = /^[0-9]/.test(name) ? '_' : '';
    for (const c of name) {
        const code = c.codePointAt(0);
        if (code >= 0x80) out += `_u${code.toString(16).toUpperCase().padStart(4, '0')}`;
        else out += /[A-Za-z0-9_]/.test(c) ? c : '_';
    }
    return out;
}

// The prim name of an element among prims already named: its own, or the
// first of name_1, name_2, ... that is free.
export function uniqueName(name, taken) {
    let candidate = name;
    for (let n = 1; taken.has(candidate); n++) candidate = `${name}_${n}`;
    taken.add(candidate);
    return candidate;
}

// The prim name of an element of a kind that others refer to by name (bodies,
// joints, sites): free among its siblings, and held by no other element of the
// kind anywhere in the model; a clash takes the next number after the last one
// the kind gave that name. kind is { taken: Set, last: Map }.
export function kindUniqueName(name, siblings, kind) {
    const free = (base) => {
        let candidate = base;
        for (let n = 1; siblings.has(candidate); n++) candidate = `${base}_${n}`;
        return candidate;
    };
    let candidate = free(name);
    while (kind.taken.has(candidate)) {
        const last = (kind.last.get(name) ?? 0) + 1;
        kind.last.set(name, last);
        candidate = free(`${name}_${last}`);
    }
    kind.taken.add(candidate);
    siblings.add(candidate);
    return candidate;
}

export function newKind() {
    return { taken: new Set(), last: new Map() };
}

// The importer's rule for names of the files it makes (the stage after the
// model file's name): a name of at most maxBytes bytes stays; a longer one
// keeps its longest beginning of whole characters of at most maxBytes - 9
// bytes, then '_' and the eight lower-case hexadecimal digits of the CRC-32
// of the whole name. An empty name, "." or "..", which would name the output
// folder or the one above it, takes a '_' in front. (Names that are not UTF-8
// are not predicted here.)
export const MAX_MADE_FILE_NAME_BYTES = 240;

export function madeFileName(name, maxBytes = MAX_MADE_FILE_NAME_BYTES) {
    if (name === '' || name === '.' || name === '..') return `_${name}`;
    const bytes = Buffer.from(name, 'utf8');
    if (bytes.length <= maxBytes) return name;
    let kept = '';
    for (const c of name) {
        if (Buffer.byteLength(kept + c) > maxBytes - 9) break;
        kept += c;
    }
    return `${kept}_${zlib.crc32(bytes).toString(16).padStart(8, '0')}`;
}
