// The page's sound output: a queue of stereo blocks played out 128 frames at a time. Loaded as
// an audio worklet module (the processor below runs on the browser's audio thread) and, for the
// script-processor fallback, as a plain script on the page.
class SampleQueue {
  constructor() {
    this.blocks = [];  // {left, right}: Float32Arrays of one length
    this.offset = 0;   // frames of blocks[0] already played
    this.played = 0;   // frames taken from the queue so far
    this.underruns = 0;
    this.queued = 0;    // frames in the queue
    this.received = 0;  // frames pushed so far
  }
  // Drops what is queued (a new run of the show starts).
  clear() {
    this.queued = 0;
    this.blocks = [];
    this.offset = 0;
  }
  push(left, right) {
    this.blocks.push({left, right});
    this.queued += left.length;
    this.received += left.length;
  }
  // Fills the two channels; silence where the queue runs dry.
  read(left, right) {
    let i = 0;
    while (i < left.length && this.blocks.length > 0) {
      const b = this.blocks[0];
      const n = Math.min(left.length - i, b.left.length - this.offset);
      left.set(b.left.subarray(this.offset, this.offset + n), i);
      right.set(b.right.subarray(this.offset, this.offset + n), i);
      i += n;
      this.offset += n;
      if (this.offset === b.left.length) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    this.played += i;
    this.queued -= i;
    if (i < left.length) {
      left.fill(0, i);
      right.fill(0, i);
      if (this.played > 0) this.underruns++;
    }
  }
}

if (typeof registerProcessor === 'function') {
  // Reports how far it has played every kReportQuanta render quanta (about 23 ms).
  const kReportQuanta = 8;
  registerProcessor('glimbor-output', class extends AudioWorkletProcessor {
    constructor() {
      super();
      this.queue = new SampleQueue();
      this.quanta = 0;
      this.port.onmessage = (e) => {
        if (e.data.clear) {
          this.queue.clear();
        } else {
          this.queue.push(e.data.left, e.data.right);
        }
      };
    }
    process(inputs, outputs) {
      const out = outputs[0];
      this.queue.read(out[0], out[1]);
      if (++this.quanta % kReportQuanta === 0) {
        // currentTime is the start of this quantum; what it took is heard from then on.
        const q = this.queue;
        this.port.postMessage({
          received: q.received,
          queued: q.queued,
          time: currentTime + out[0].length / sampleRate,
          underruns: q.underruns,
        });
      }
      return true;
    }
  });
}
