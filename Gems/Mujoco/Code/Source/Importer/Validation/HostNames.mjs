// File names on the host are bytes, and need not be UTF-8 (a Latin-1 name
// holds 0xE9 for 'é'). The module's file system and node's strings name files
// by Unicode text: a byte that is not part of a UTF-8 sequence would come back
// as U+FFFD, and the file would be missing. Such a byte b stands for the
// private-use code point U+F700 + b while a name is inside the validator, and
// becomes the byte again on the way out to the host's file system and to the
// importer. Text that is valid UTF-8 is unchanged both ways.

import { isAscii } from 'node:buffer';

const ALIAS_FIRST = 0xf780; // the alias of byte 0x80
const ALIAS_LAST = 0xf7ff; // the alias of byte 0xff

// The length of the valid UTF-8 sequence at bytes[at], or 0.
function sequenceLength(bytes, at) {
    const lead = bytes[at];
    if (lead < 0x80) return 1;
    let length;
    let low = 0x80;
    let high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead === 0xe0) low = 0xa0; // no overlong forms
        if (lead === 0xed) high = 0x9f; // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead === 0xf0) low = 0x90;
        if (lead === 0xf4) high = 0x8f; // nothing past U+10FFFF
    } else return 0;
    if (at + length > bytes.length) return 0;
    for (let i = 1; i < length; i++) {
        const byte = bytes[at + i];
        if (byte < (i === 1 ? low : 0x80) || byte > (i === 1 ? high : 0xbf)) return 0;
    }
    return length;
}

// The text of the bytes, each byte outside a UTF-8 sequence as its alias.
export function textOfBytes(bytes) {
    let text = '';
    let run = 0; // start of the current run of valid UTF-8
    let at = 0;
    while (at < bytes.length) {
        const length = sequenceLength(bytes, at);
        if (length) {
            at += length;
            continue;
        }
        text += bytes.subarray(run, at).toString('utf8') + String.fromCharCode(ALIAS_FIRST - 0x80 + bytes[at]);
        run = ++at;
    }
    return run === 0 ? bytes.toString('utf8') : text + bytes.subarray(run).toString('utf8');
}

// The bytes of the text, each alias as its byte again.
export function bytesOfText(text) {
    const parts = [];
    let run = 0;
    for (let i = 0; i < text.length; i++) {
        const code = text.charCodeAt(i);
        if (code >= ALIAS_FIRST && code <= ALIAS_LAST) {
            parts.push(Buffer.from(text.slice(run, i), 'utf8'), Buffer.from([code - ALIAS_FIRST + 0x80]));
            run = i + 1;
        }
    }
    return run === 0 ? Buffer.from(text, 'utf8') : Buffer.concat([...parts, Buffer.from(text.slice(run), 'utf8')]);
}

// Bytes with every byte outside a UTF-8 sequence replaced by the UTF-8 form of
// its alias: the model's text as MuJoCo is given it, so that the names of
// files it opens arrive in the module's file system as their aliases.
export function aliasedBytes(bytes) {
    // ASCII has nothing to alias: a model of a hundred megabytes is not
    // decoded into a string of as many for nothing.
    if (isAscii(bytes)) {
        return bytes;
    }
    const text = textOfBytes(bytes);
    return text.length === 0 || !/[\uf780-\uf7ff]/.test(text) ? bytes : Buffer.from(text, 'utf8');
}
