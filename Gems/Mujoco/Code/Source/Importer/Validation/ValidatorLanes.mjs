// Runs MjcfValidator.mjs on several lanes in one node process, so that a batch
// validating on many cores compiles MuJoCo's 8 MB module once instead of once
// per process, and every lane runs the code the others have tiered up.
//   node ValidatorLanes.mjs <lanes>
// Lane i talks on the socket at file descriptor 3 + i, line for line as the
// validator talks on its standard input and output (MjcfValidator.mjs). Each
// lane's validator runs on a worker thread of its own, with a module instance
// and memory of its own; this thread only passes lines, so it stays free to
// act on the two lines of its own a lane's caller may send:
//   {"restart":true}  ends the lane's validator wherever it is and starts a
//                     fresh one, which says it is ready as a new process would
//                     (a validation past its time limit, a module in an unknown
//                     state, a validator asking to retire);
// and the end of a lane's socket ends its validator. A validator that dies
// while a request of its lane is out (out of memory) is answered for with a
// fatal failure; one that dies while idle is replaced unseen. The process ends
// once every lane has closed, or its standard input ends.

import fs from 'node:fs';
import net from 'node:net';
import { Worker } from 'node:worker_threads';

const VALIDATOR = new URL('./MjcfValidator.mjs', import.meta.url);
const EXTRACTED_WASM = new URL('./mujoco-wasm/mujoco_wasm.wasm', import.meta.url);
const FIRST_LANE_FD = 3;
// The main thread's JavaScript stack is V8's default of 984 kB; a worker's
// usable stack is its size less node's 192 kB reserve. The same room on every
// lane keeps a model that runs past it failing the same way on each.
const STACK_SIZE_MB = (984 + 192) / 1024;
const RESTART = '{"restart":true}';

const endNow = () => process.kill(process.pid, 'SIGKILL');
const lanes = Number(process.argv[2]);
if (!Number.isInteger(lanes) || lanes < 1) {
    console.error('usage: node ValidatorLanes.mjs <lanes>');
    process.exit(1);
}

let module = null;
let failure = null;
try {
    const bytes = await fs.promises.readFile(EXTRACTED_WASM);
    module = await WebAssembly.compile(bytes);
} catch (error) {
    failure = `MuJoCo's module did not load: ${error?.message ?? error}`;
}

let open = lanes;
class Lane {
    constructor(fd) {
        this.socket = new net.Socket({ fd, readable: true, writable: true });
        this.pending = Buffer.alloc(0);
        this.worker = null;
        this.outstanding = 0; // requests handed to the validator and not answered yet
        this.announce = true; // the caller waits for a ready line
        this.closed = false;
        this.socket.on('data', (chunk) => this.receive(chunk));
        this.socket.on('end', () => this.close());
        this.socket.on('error', () => this.close());
        this.socket.on('close', () => this.close());
        this.start();
    }

    write(bytes) {
        if (!this.closed) {
            this.socket.write(bytes);
        }
    }

    start() {
        if (failure) {
            this.write(JSON.stringify({ ready: false, message: failure }) + '\n');
            return;
        }
        const worker = new Worker(VALIDATOR, { workerData: { module }, resourceLimits: { stackSizeMb: STACK_SIZE_MB } });
        this.worker = worker;
        worker.on('message', (message) => {
            if (worker !== this.worker) {
                return; // the answer of a validator that was ended meanwhile
            }
            if (message.ready) {
                // A validator started unseen in place of one that died idle says nothing.
                if (!this.announce) {
                    return;
                }
                this.announce = false;
            }
            if (message.answer && this.outstanding > 0) {
                this.outstanding--;
            }
            this.write(message.bytes);
        });
        worker.on('error', () => {});
        worker.on('exit', () => {
            if (worker !== this.worker) {
                return;
            }
            this.worker = null;
            if (this.outstanding > 0 && !this.closed) {
                this.outstanding = 0;
                this.write(JSON.stringify({ compiled: false, message: 'MuJoCo failed: its validator thread ended', fatal: true }) + '\n');
            }
        });
    }

    stop() {
        const worker = this.worker;
        this.worker = null;
        this.outstanding = 0;
        worker?.terminate();
    }

    receive(chunk) {
        this.pending = this.pending.length ? Buffer.concat([this.pending, chunk]) : chunk;
        for (let end = this.pending.indexOf(0x0a); end >= 0; end = this.pending.indexOf(0x0a)) {
            const line = this.pending.subarray(0, end);
            this.pending = this.pending.subarray(end + 1);
            if (line.toString('latin1').trim() === RESTART) {
                this.stop();
                this.announce = true;
                this.start();
                continue;
            }
            if (!this.worker && !failure) {
                this.start();
            }
            if (line.toString('latin1').trim()) {
                this.outstanding++;
            }
            // A copy: the validator's thread takes the bytes as they are.
            this.worker?.postMessage(Buffer.from(line));
        }
    }

    close() {
        if (this.closed) {
            return;
        }
        this.closed = true;
        this.stop();
        this.socket.destroy();
        if (--open === 0) {
            endNow();
        }
    }
}

for (let lane = 0; lane < lanes; lane++) {
    new Lane(FIRST_LANE_FD + lane);
}
process.stdin.on('end', endNow);
process.stdin.resume();
