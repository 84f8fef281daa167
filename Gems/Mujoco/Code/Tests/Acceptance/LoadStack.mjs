// A stack of its own for the calls into a WebAssembly module built by
// emscripten. Such a module's stack is 64 kB inside its memory, with its heap
// below it; MuJoCo's XML reader and tinyusdz's layer reader recurse once or
// more per level of nesting, so a model or stage whose bodies nest some 60 to
// 70 deep ran past that stack and left the module trapping ("table index is
// out of bounds", "memory access out of bounds", "null function or function
// signature mismatch") on input it reads well. The load stack is taken from
// the module's heap once and set as the stack pointer for each call: room for
// the deepest nesting MuJoCo compiles (bodies 496 deep in one file) many times
// over. The validator gives MuJoCo its own load stack the same way
// (Validation/MjcfValidator.mjs).

const LOAD_STACK_BYTES = 32 * 1024 * 1024;

// Keeps the exports of the next module instantiated, which emscripten keeps to
// itself: call before the module is loaded, and the returned function once it
// is, to put WebAssembly.instantiate back and get the exports. One module is
// loaded at a time (the checker awaits each before it loads the next).
export function catchExports() {
    const instantiate = WebAssembly.instantiate;
    let exports = null;
    WebAssembly.instantiate = async (...args) => {
        const result = await instantiate(...args);
        exports = (result.instance ?? result).exports;
        return result;
    };
    return () => {
        WebAssembly.instantiate = instantiate;
        return exports;
    };
}

// A function that runs a call with the module's stack pointer on a load stack
// of the module's own; the module's stack is as it was afterwards, whatever the
// call threw. Without the exports or the memory the call runs on the module's
// own stack, as far as it goes.
export function loadStackOf(exports) {
    const start = exports?.malloc?.(LOAD_STACK_BYTES);
    if (!start || !exports._emscripten_stack_restore || !exports.emscripten_stack_get_current) {
        return (call) => call();
    }
    const base = (start + LOAD_STACK_BYTES) & ~15;
    return (call) => {
        const saved = exports.emscripten_stack_get_current();
        exports._emscripten_stack_restore(base);
        try {
            return call();
        } finally {
            exports._emscripten_stack_restore(saved);
        }
    };
}
