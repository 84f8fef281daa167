// Sizes past which MuJoCo's validation of a model would run for minutes or
// exhaust the module, checked on the files before MuJoCo reads them. MuJoCo's
// compiler is superlinear in the number of generated elements (copies of a
// replicate, points of a flex grid) and its OBJ reader in the corners of one
// polygon, so a few short attributes can ask for hours of work. Far below
// these sizes the validator's time limit is what bounds a validation.
//
// A check returns null when the text is within the limits, else the message
// naming the file, the line and the limit.

import path from 'node:path';
import { attributeValue, tags } from './MjcfRewrite.mjs';

export const LIMITS = {
    replicatedCopies: 10000, // copies made by one replicate, nested replicates multiplied
    flexPoints: 100000, // points of one generated flex component
    faceCorners: 10000, // corners of one OBJ face
    fileOpens: 10000, // files MuJoCo opens for one model, an included file counted every time
    // Elements of the whole model, the copies of replicates counted: MuJoCo
    // compiles 20000 plain sites in over a minute, and the importer's stage
    // takes tens of kilobytes per element, so past this a model would only
    // hold the validation and the importer's memory until the time limit.
    modelElements: 20000,
    // How deep an element may stand, the model's root counted as 1 and an
    // included file's elements where its include stands: as deep as MuJoCo's
    // XML reader takes in one file (it refuses 500 itself, with its own
    // message). Through includes a model could nest deeper, past what the
    // validator's stack and node's own allow.
    elementDepth: 499,
    // Includes inside included files: each level takes MuJoCo about 3 kB of
    // stack (the model's own includes are level 1).
    includeDepth: 200,
};

// Flex component types whose points are laid out on a grid of `count`.
const VOLUME_FLEX_TYPES = new Set(['box', 'cylinder', 'ellipsoid']);

function lineAt(text, offset) {
    let line = 1;
    for (let at = text.indexOf('\n'); at >= 0 && at < offset; at = text.indexOf('\n', at + 1)) {
        line++;
    }
    return line;
}

function integers(value, fallback) {
    if (value === undefined) return fallback;
    return value.trim().split(/\s+/).map((word) => Number.parseInt(word, 10));
}

// Points a flexcomp generates; 0 when its points come from a file or a list.
function flexPoints(text, tag) {
    const type = attributeValue(text, tag, 'type') ?? 'grid';
    const [x = 1, y = 1, z = 1] = integers(attributeValue(text, tag, 'count'), [10, 10, 10]).map((n) => (Number.isFinite(n) && n > 0 ? n : 1));
    if (type === 'grid') return x * y * z;
    if (VOLUME_FLEX_TYPES.has(type)) return 2 * (x * y + y * z + z * x);
    return 0;
}

// A file's text is checked as MuJoCo opens it, an included file after the file
// that includes it. MuJoCo puts an included file's elements where its include
// stands, so a replicate around an include multiplies every copy inside the
// included file: the copies in force at each include are kept in
// context.enclosing under the paths the included file may be opened by (beside
// the model, and beside the file that includes it), and an included file starts
// from the most any of its includes gives it.
//
// context.includedAt keeps, for every path an include names, where the first
// such include stands ({ file, text, offset }; see includeLocation), so that a
// refusal made when MuJoCo opens the file can name that file and line.
//
// context.elements counts the elements of the files checked so far, each
// multiplied by the copies the replicates around it make.
//
// context.depthOffset keeps, for every path an include names, how much deeper
// than in its own text the included file's elements stand (the most of its
// includes), and context.includeDepth how many includes deep it is opened;
// context.deepest and context.deepestInclude are the most seen so far.
// context.tooDeepInFile says where the first file whose own elements nest
// past MuJoCo's XML reader does so ("<file>:<line>: elements nest <N> deep;
// ..."), which MuJoCo's own refusal leaves out; null while none does.
export function newLimitContext(modelFolder) {
    return {
        enclosing: new Map(), includedAt: new Map(), modelFolder, elements: 0,
        depthOffset: new Map(), includeDepth: new Map(), deepest: 0, deepestInclude: 0, tooDeepInFile: null,
    };
}

export function checkModelText(text, file, context = newLimitContext(path.posix.dirname(file))) {
    const inherited = context.enclosing.get(file) ?? 1;
    const offset = context.depthOffset.get(file) ?? 0;
    const includeDepth = context.includeDepth.get(file) ?? 0;
    const replicates = []; // copies made by each open replicate, outermost first
    const copiesNow = () => (replicates.length ? replicates[replicates.length - 1] : inherited);
    const stack = [];
    let ownDeepest = 0;
    let firstPast = -1; // where the file's own elements first stand past the reader's limit
    for (const tag of tags(text)) {
        if (tag.kind === 'end') {
            if (stack.pop() === 'replicate') replicates.pop();
            continue;
        }
        context.elements = (context.elements ?? 0) + copiesNow();
        if (context.elements > LIMITS.modelElements) {
            return `${file}:${lineAt(text, tag.start)}: the model has more than ${LIMITS.modelElements} elements; MuJoCo validation takes at most ${LIMITS.modelElements}`;
        }
        // Deeper within one file, MuJoCo's XML reader refuses the file itself.
        const depth = stack.length + 1 + offset;
        context.deepest = Math.max(context.deepest, depth);
        ownDeepest = Math.max(ownDeepest, stack.length + 1);
        if (firstPast < 0 && stack.length + 1 > LIMITS.elementDepth) firstPast = tag.start;
        if (depth > LIMITS.elementDepth && stack.length + 1 <= LIMITS.elementDepth) {
            return `${file}:${lineAt(text, tag.start)}: elements nest ${depth} deep through includes; MuJoCo validation takes at most ${LIMITS.elementDepth}`;
        }
        if (tag.name === 'replicate') {
            const [count] = integers(attributeValue(text, tag, 'count'), [1]);
            const copies = copiesNow() * (Number.isFinite(count) && count > 0 ? count : 1);
            if (copies > LIMITS.replicatedCopies) {
                return `${file}:${lineAt(text, tag.start)}: replicate makes ${copies} copies; MuJoCo validation takes at most ${LIMITS.replicatedCopies}`;
            }
            if (!tag.selfClosing) replicates.push(copies);
        } else if (tag.name === 'flexcomp') {
            const points = flexPoints(text, tag) * copiesNow();
            if (points > LIMITS.flexPoints) {
                return `${file}:${lineAt(text, tag.start)}: flexcomp makes ${points} points; MuJoCo validation takes at most ${LIMITS.flexPoints}`;
            }
        } else if (tag.name === 'include') {
            const named = attributeValue(text, tag, 'file');
            if (named && includeDepth + 1 > LIMITS.includeDepth) {
                return `${file}:${lineAt(text, tag.start)}: includes nest ${includeDepth + 1} deep; MuJoCo validation takes at most ${LIMITS.includeDepth}`;
            }
            if (named) {
                context.deepestInclude = Math.max(context.deepestInclude, includeDepth + 1);
                for (const opened of new Set([path.posix.resolve(context.modelFolder, named), path.posix.resolve(path.posix.dirname(file), named)])) {
                    if (copiesNow() > 1) {
                        context.enclosing.set(opened, Math.max(context.enclosing.get(opened) ?? 1, copiesNow()));
                    }
                    // The included root's children stand where the include does.
                    context.depthOffset.set(opened, Math.max(context.depthOffset.get(opened) ?? 0, depth - 2));
                    context.includeDepth.set(opened, Math.max(context.includeDepth.get(opened) ?? 0, includeDepth + 1));
                    if (!context.includedAt.has(opened)) {
                        context.includedAt.set(opened, { file, text, offset: tag.start });
                    }
                }
            }
        }
        if (!tag.selfClosing) stack.push(tag.name);
    }
    if (firstPast >= 0 && context.tooDeepInFile === null) {
        context.tooDeepInFile = `${file}:${lineAt(text, firstPast)}: elements nest ${ownDeepest} deep; MuJoCo's XML reader takes at most ${LIMITS.elementDepth}`;
    }
    return null;
}

// OBJ faces are lines "f v1 v2 ...": only a line long enough to hold more
// corners than the limit is split into its words.
export function checkObjText(text, file) {
    const shortest = 2 * LIMITS.faceCorners;
    for (let start = 0; start < text.length;) {
        let end = text.indexOf('\n', start);
        if (end < 0) end = text.length;
        // The OBJ reader skips blanks before a line's keyword, so the check does too.
        let at = start;
        while (text[at] === ' ' || text[at] === '\t') at++;
        if (end - at > shortest && text[at] === 'f' && (text[at + 1] === ' ' || text[at + 1] === '\t')) {
            const corners = text.slice(at + 1, end).trim().split(/\s+/).length;
            if (corners > LIMITS.faceCorners) {
                return `${file}:${lineAt(text, start)}: a face has ${corners} corners; MuJoCo validation takes at most ${LIMITS.faceCorners}`;
            }
        }
        start = end + 1;
    }
    return null;
}

// "<file>:<line>" of the first include that names the path, or null.
export function includeLocation(context, opened) {
    const at = context.includedAt.get(opened);
    return at ? `${at.file}:${lineAt(at.text, at.offset)}` : null;
}
