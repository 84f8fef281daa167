// The names the importer gives prims, as the stage checker predicts them.

export const ROOT_PRIM = '/rootPrim';

// The importer's rule for prim names: bytes other than ASCII letters, digits
// and '_' become '_', and a leading digit gets a '_' in front.
export function validUsdName(name) {
    const bytes = Buffer.from(name, 'utf8');
    let out = bytes.length && bytes[0] >= 0x30 && bytes[0] <= 0x39 ? '_' : '';
    for (const byte of bytes) {
        const c = String.fromCharCode(byte);
        out += /[A-Za-z0-9_]/.test(c) ? c : '_';
    }
    return out;
}
