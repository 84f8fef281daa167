// Puts a placeholder cube in the place of meshes that are USD files or "usd:"
// resources, which MuJoCo itself cannot read, and keeps the simulation memory
// that <size> asks for within the validator's heap (ARENA_LIMITS). The model
// text is changed only inside the start tags, so every line keeps its number
// and MuJoCo's messages point at the lines the author wrote.

export const USD_PLACEHOLDER_DIR = '/.usd-placeholder';

const USD_EXTENSIONS = ['.usd', '.usda', '.usdc'];

export function isUsdFileName(name) {
    const lower = name.toLowerCase();
    return USD_EXTENSIONS.some((extension) => lower.endsWith(extension));
}

export function isUsdResource(name) {
    return name.length >= 4 && name.startsWith('usd:');
}

// The cube that stands for a USD mesh: eight vertices and twelve triangles,
// written as OBJ text (1-based) so that MuJoCo's own OBJ reader builds it.
export const placeholderCubeObj = (() => {
    const vertices = [
        [-1, -1, -1], [1, -1, -1], [1, 1, -1], [-1, 1, -1],
        [-1, -1, 1], [1, -1, 1], [1, 1, 1], [-1, 1, 1],
    ];
    const triangles = [
        [0, 1, 2], [0, 2, 3], [4, 6, 5], [4, 7, 6], [0, 4, 5], [0, 5, 1],
        [1, 5, 6], [1, 6, 2], [2, 6, 7], [2, 7, 3], [3, 7, 4], [3, 4, 0],
    ];
    return vertices.map((v) => `v ${v.join(' ')}\n`).join('') +
        triangles.map((t) => `f ${t.map((i) => i + 1).join(' ')}\n`).join('');
})();

// What a "usd:" resource that is not a USD file reads as: a Wavefront OBJ cube
// of 1025 bytes: an empty line, the object line, then
// then eight vertices, fourteen texture coordinates, six normals and twelve
// triangles, every line ending in a blank before its newline.
export const placeholderObjText = (() => {
    const vertices = [
        [1, -1, -1], [1, -1, 1], [-1, -1, 1], [-1, -1, -1],
        [1, 1, -0.999999], [0.999999, 1, 1.000001], [-1, 1, 1], [-1, 1, -1],
    ];
    const texcoords = [
        [1, 0.333333], [1, 0.666667], [0.666667, 0.666667], [0.666667, 0.333333],
        [0.666667, 0], [0, 0.333333], [0, 0], [0.333333, 0],
        [0.333333, 1], [0, 1], [0, 0.666667], [0.333333, 0.333333],
        [0.333333, 0.666667], [1, 0],
    ];
    const normals = [[0, -1, 0], [0, 1, 0], [1, 0, 0], [-0, -0, 1], [-1, 0, -0], [0, 0, -1]];
    const faces = [
        [[2, 1, 1], [3, 2, 1], [4, 3, 1]], [[8, 1, 2], [7, 4, 2], [6, 5, 2]],
        [[5, 6, 3], [6, 7, 3], [2, 8, 3]], [[6, 8, 4], [7, 5, 4], [3, 4, 4]],
        [[3, 9, 5], [7, 10, 5], [8, 11, 5]], [[1, 12, 6], [4, 13, 6], [8, 11, 6]],
        [[1, 4, 1], [2, 1, 1], [4, 3, 1]], [[5, 14, 2], [8, 1, 2], [6, 5, 2]],
        [[1, 12, 3], [5, 6, 3], [2, 8, 3]], [[2, 12, 4], [6, 8, 4], [3, 4, 4]],
        [[4, 13, 5], [3, 9, 5], [8, 11, 5]], [[5, 6, 6], [1, 12, 6], [8, 11, 6]],
    ];
    const number = (value) => value.toFixed(6);
    let text = '\no Cube \n';
    for (const v of vertices) text += `v ${v.map(number).join(' ')} \n`;
    for (const t of texcoords) text += `vt ${t.map(number).join(' ')} \n`;
    for (const n of normals) text += `vn ${n.map((value) => (Object.is(value, -0) ? '-0.000000' : number(value))).join(' ')} \n`;
    for (const f of faces) text += `f ${f.map((corner) => corner.join('/')).join(' ')} \n`;
    return text;
})();

function escapeAttribute(value) {
    return value.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;').replace(/'/g, '&apos;');
}

function unescapeAttribute(value) {
    return value.replace(/&(lt|gt|amp|quot|apos|#x[0-9a-fA-F]+|#[0-9]+);/g, (whole, entity) => {
        switch (entity) {
            case 'lt': return '<';
            case 'gt': return '>';
            case 'amp': return '&';
            case 'quot': return '"';
            case 'apos': return "'";
            default:
                return String.fromCodePoint(entity[1] === 'x' ? parseInt(entity.slice(2), 16) : parseInt(entity.slice(1), 10));
        }
    });
}

// The tags of the text in order: start tags with their attributes and where
// each value lies, and end tags.
export function* tags(text) {
    const skips = [['<!--', '-->'], ['<![CDATA[', ']]>'], ['<?', '?>'], ['<!', '>']];
    let at = text.indexOf('<');
    outer: while (at >= 0 && at < text.length) {
        for (const [open, close] of skips) {
            if (text.startsWith(open, at)) {
                const end = text.indexOf(close, at + open.length);
                if (end < 0) return;
                at = text.indexOf('<', end + close.length);
                continue outer;
            }
        }
        if (text.startsWith('</', at)) {
            const end = text.indexOf('>', at);
            if (end < 0) return;
            yield { kind: 'end', name: text.slice(at + 2, end).trim(), start: at, end: end + 1 };
            at = text.indexOf('<', end + 1);
            continue;
        }
        const name = /^<([^\s/>]+)/.exec(text.slice(at, at + 256));
        if (!name) {
            at = text.indexOf('<', at + 1);
            continue;
        }
        const tag = { kind: 'start', name: name[1], start: at, attributes: [] };
        let i = at + name[0].length;
        const attribute = /\s*([^\s=/>]+)\s*=\s*(["'])/y;
        for (;;) {
            attribute.lastIndex = i;
            const match = attribute.exec(text);
            if (!match) break;
            const valueStart = match.index + match[0].length;
            const valueEnd = text.indexOf(match[2], valueStart);
            if (valueEnd < 0) return;
            const nameStart = match.index + match[0].indexOf(match[1]);
            tag.attributes.push({ name: match[1], nameStart, valueStart, valueEnd, end: valueEnd + 1 });
            i = valueEnd + 1;
        }
        const close = text.indexOf('>', i);
        if (close < 0) return;
        tag.selfClosing = text[close - 1] === '/';
        tag.end = close + 1;
        yield tag;
        at = text.indexOf('<', close + 1);
    }
}

export function attributeValue(text, tag, name) {
    const found = tag.attributes.find((a) => a.name === name);
    return found ? unescapeAttribute(text.slice(found.valueStart, found.valueEnd)) : undefined;
}

// Blank keeps the line breaks, so that the lines that follow keep their numbers.
function blank(text) {
    return text.replace(/[^\r\n]/g, ' ');
}

// The text with every USD mesh turned into the placeholder cube, and with the
// instances of the plug-ins the validator stands in for taken out: such a
// plug-in's actuator becomes a general actuator on the same transmission, every
// other use of it goes. A "usd:" resource names no file: it points at a
// placeholder file of the same base name, so that a mesh without a name of its
// own is named as MuJoCo would name it; placeholderFor(value, content) makes
// that file and gives its path. A USD file reads as the placeholder cube, any
// other "usd:" resource as the placeholder OBJ text. state.instances carries the declared plug-in instances from one
// file of the model to the next.
export function rewriteModelText(text, placeholderFor, plugins = new Set(), state = { instances: new Map() }) {
    const edits = [];
    const stack = [];
    for (const tag of tags(text)) {
        if (tag.kind === 'end') {
            const open = stack.pop();
            if (open?.edit === 'remove') {
                edits.push({ start: open.tag.start, end: tag.end, blank: true });
            } else if (open?.edit === 'general') {
                edits.push({ start: open.tag.end, end: tag.start, blank: true });
                edits.push({ start: tag.start + 2, end: tag.start + 2 + open.tag.name.length, text: 'general' });
            }
            continue;
        }
        const parent = stack.length ? stack[stack.length - 1] : null;
        let edit = null;
        if (tag.name === 'mesh') {
            meshEdits(text, tag, placeholderFor, edits);
        } else if (tag.name === 'size') {
            sizeEdits(text, tag, edits);
        } else if (tag.name === 'instance' && parent?.tag.name === 'plugin' && parent.plugin) {
            const name = attributeValue(text, tag, 'name');
            if (name !== undefined) state.instances.set(name, parent.plugin);
        }
        let plugin = null;
        if (tag.name === 'plugin') {
            plugin = attributeValue(text, tag, 'plugin') ?? state.instances.get(attributeValue(text, tag, 'instance'));
            if (plugin !== undefined && plugins.has(plugin)) {
                edit = parent?.tag.name === 'actuator' ? 'general' : 'remove';
            }
        }
        if (edit === 'general') {
            edits.push({ start: tag.start + 1, end: tag.start + 1 + tag.name.length, text: 'general' });
            for (const a of tag.attributes) {
                if (a.name === 'plugin' || a.name === 'instance' || a.name === 'actdim') {
                    edits.push({ start: a.nameStart, end: a.end, blank: true });
                }
            }
        }
        if (tag.selfClosing) {
            if (edit === 'remove') edits.push({ start: tag.start, end: tag.end, blank: true });
        } else {
            stack.push({ tag, edit, plugin });
        }
    }
    edits.sort((a, b) => b.start - a.start);
    for (const edit of edits) {
        const replacement = edit.blank ? blank(text.slice(edit.start, edit.end)) : edit.text;
        text = text.slice(0, edit.start) + replacement + text.slice(edit.end);
    }
    return text;
}

// What a simulation's memory may take in the validator. MuJoCo's compile makes
// the model's data once, with the arena that <size> asks for, while validation
// needs only the compiled model; the module's heap of 2 GB cannot hold the
// arena of njmax 7000 (about 51 bytes times njmax squared), which native
// MuJoCo allocates. Settings beyond these are validated at these values: the
// model compiles as it would with its own, and what the stage holds does not
// depend on them.
export const ARENA_LIMITS = {
    njmax: 1000n,
    nconmax: 1000n,
    nstack: 1000000n,
    memory: 256n * 1024n * 1024n,
};
const MEMORY_UNITS = { '': 1n, K: 1n << 10n, M: 1n << 20n, G: 1n << 30n, T: 1n << 40n, P: 1n << 50n, E: 1n << 60n };

// The value's number (memory in bytes), or null where MuJoCo would not read it
// as one it takes; such a value is left to MuJoCo to refuse.
function arenaSetting(name, value) {
    if (name === 'memory') {
        const match = /^\s*([0-9]{1,18})\s*([KMGTPE]?)\s*$/.exec(value);
        const bytes = match ? BigInt(match[1]) * MEMORY_UNITS[match[2]] : null;
        return bytes !== null && bytes < (1n << 63n) ? bytes : null;
    }
    const match = /^\s*([0-9]{1,10})\s*$/.exec(value);
    const number = match ? BigInt(match[1]) : null;
    return number !== null && number < (1n << 31n) ? number : null;
}

function sizeEdits(text, tag, edits) {
    for (const a of tag.attributes) {
        if (!(a.name in ARENA_LIMITS)) continue;
        const value = arenaSetting(a.name, unescapeAttribute(text.slice(a.valueStart, a.valueEnd)));
        if (value !== null && value > ARENA_LIMITS[a.name]) {
            edits.push({ start: a.valueStart, end: a.valueEnd, text: String(ARENA_LIMITS[a.name]) });
        }
    }
}

function meshEdits(text, tag, placeholderFor, edits) {
    const file = tag.attributes.find((a) => a.name === 'file');
    if (!file) return;
    const value = unescapeAttribute(text.slice(file.valueStart, file.valueEnd));
    const resource = isUsdResource(value);
    const usdFile = isUsdFileName(value);
    if (resource) {
        const placeholder = placeholderFor(value, usdFile ? placeholderCubeObj : placeholderObjText);
        edits.push({ start: file.valueStart, end: file.valueEnd, text: escapeAttribute(placeholder) });
    }
    if (!usdFile) return;
    // MuJoCo chooses its reader by the file's extension unless told the type.
    const contentType = tag.attributes.find((a) => a.name === 'content_type');
    if (contentType) {
        edits.push({ start: contentType.valueStart, end: contentType.valueEnd, text: 'model/obj' });
    } else {
        edits.push({ start: file.end, end: file.end, text: ' content_type="model/obj"' });
    }
}
