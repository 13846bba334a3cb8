/*
 * Deflates one input in blocks on several threads and joins the results into a single raw deflate
 * stream. DeflateInBlocks starts a TBlockPool, whose threads take block numbers in rising order,
 * deflate them with a TBlockWorker of their own and leave the results in a ring of slots. The
 * calling thread waits for the blocks in order, passes them on and releases their slots, which
 * lets the workers go further ahead. One mutex guards the counters and the ready flags.
 */
#include "packs/block_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "support/stream_error.h"

namespace tarvex {

namespace {

// The window that MAX_WBITS gives deflate; matches cannot reach back further than this.
constexpr std::size_t DictionaryBytes = 32768;
// Blocks in flight beyond one per thread: done and waiting for their turn while the one before
// them is still being deflated. Handing on a block takes far less than deflating one.
constexpr std::size_t SpareSlots = 2;

// One block's result. It belongs to the worker that took the block until ready is set, then to the
// consumer until Release, so its contents are used without the lock.
struct TSlot {
  std::vector<std::uint8_t> out;
  // The used part of out, which is sized for the worst case.
  std::size_t outBytes = 0;
  std::uint32_t crc = 0;
  std::size_t inBytes = 0;
  bool ready = false;
  std::exception_ptr error;
};

// One thread's deflate state and read buffer, used again for every block it takes.
class TBlockWorker {
 public:
  TBlockWorker() {
    // Negative window bits make zlib write raw deflate data, without header or checksum.
    if (deflateInit2(&stream_, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
      throw std::bad_alloc();
    }
  }
  TBlockWorker(const TBlockWorker&) = delete;
  TBlockWorker& operator=(const TBlockWorker&) = delete;
  ~TBlockWorker() { deflateEnd(&stream_); }

  void Deflate(const TDeflateInput& input, std::uint64_t start, std::size_t count, bool last,
               TSlot& slot) {
    // With blocks of 256 KiB, block 0 has nothing before it, and block 1 starts at 262144 and
    // reads from 229376. With very small blocks the dictionary spans several of them.
    const std::size_t before =
        static_cast<std::size_t>(std::min<std::uint64_t>(start, DictionaryBytes));
    const std::uint8_t* bytes = nullptr;
    if (input.file) {
      buffer_.resize(before + count);
      if (!buffer_.empty()) {
        const std::optional<std::size_t> got =
            input.file->ReadAt(buffer_.data(), buffer_.size(), start - before);
        // A short read counts as a failure too, as when the file has shrunk since its size was
        // taken.
        if (!got || *got != buffer_.size()) throw StreamError::ReadFailed();
      }
      bytes = buffer_.data();
    } else {
      bytes = input.memory.data() + (start - before);
    }
    const std::uint8_t* own = bytes + before;
    slot.inBytes = count;
    slot.crc = static_cast<std::uint32_t>(crc32(0, own, static_cast<uInt>(count)));

    // The dictionary has to be set after the reset and before the first deflate call.
    if (deflateReset(&stream_) != Z_OK) throw std::bad_alloc();
    if (before > 0 && deflateSetDictionary(&stream_, bytes, static_cast<uInt>(before)) != Z_OK) {
      throw std::bad_alloc();
    }
    // Room for the block at its worst and the empty stored block after it.
    slot.out.resize(deflateBound(&stream_, static_cast<uLong>(count)) + 16);
    stream_.next_in = const_cast<Bytef*>(own);
    stream_.avail_in = static_cast<uInt>(count);
    stream_.next_out = slot.out.data();
    stream_.avail_out = static_cast<uInt>(slot.out.size());
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
      const int status = deflate(&stream_, flush);
      if (status == Z_STREAM_ERROR) throw std::bad_alloc();
      // A sync flush is complete only when deflate returns with room left over: a full buffer may
      // mean that more output is still waiting inside zlib.
      if (last ? status == Z_STREAM_END : stream_.avail_in == 0 && stream_.avail_out > 0) break;
      // Out of room after all: grow and go on where it stopped.
      const std::size_t used = slot.out.size() - stream_.avail_out;
      slot.out.resize(slot.out.size() * 2);
      stream_.next_out = slot.out.data() + used;
      stream_.avail_out = static_cast<uInt>(slot.out.size() - used);
    }
    slot.outBytes = slot.out.size() - stream_.avail_out;
  }

 private:
  z_stream stream_{};
  std::vector<std::uint8_t> buffer_;
};

// Block i uses slot i % slots_.size(). Workers take a block only while it is less than
// slots_.size() past released_, so no two blocks in flight share a slot. With 4 threads there are
// 6 slots, and block 6 waits until block 0 is released.
class TBlockPool {
 public:
  TBlockPool(const TDeflateInput& input, std::size_t blockBytes, std::uint64_t blocks,
             unsigned threads)
      : input_(input),
        blockBytes_(blockBytes),
        blocks_(blocks),
        slots_(static_cast<std::size_t>(threads) + SpareSlots) {
    workers_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  }
  TBlockPool(const TBlockPool&) = delete;
  TBlockPool& operator=(const TBlockPool&) = delete;
  ~TBlockPool() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // Set under the lock, or a worker that has just tested the condition could go to sleep and
      // miss the wake-up. A worker inside a block finishes it before it sees the flag.
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  // Waits for block `index`, which must be the one after the last released.
  TSlot& Wait(std::uint64_t index) {
    TSlot& slot = slots_[static_cast<std::size_t>(index % slots_.size())];
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return slot.ready; });
    // Failures come out in block order, after the blocks before them were handed on. The slot
    // stays unreleased, as the exception ends the whole run.
    if (slot.error) std::rethrow_exception(slot.error);
    return slot;
  }

  // Frees the slot of block `index` for a later block.
  void Release(std::uint64_t index) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      TSlot& slot = slots_[static_cast<std::size_t>(index % slots_.size())];
      slot.ready = false;
      released_ = index + 1;
    }
    wake_.notify_all();
  }

 private:
  void Work() {
    std::unique_ptr<TBlockWorker> worker;
    std::exception_ptr noWorker;
    try {
      worker = std::make_unique<TBlockWorker>();
    } catch (...) {
      // The thread goes on without a worker and reports this error for the blocks it takes: an
      // exception leaving a thread would end the program.
      noWorker = std::current_exception();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock,
                 [&] { return stop_ || (next_ < blocks_ && next_ < released_ + slots_.size()); });
      if (stop_) return;
      const std::uint64_t index = next_++;
      TSlot& slot = slots_[static_cast<std::size_t>(index % slots_.size())];
      lock.unlock();
      const std::uint64_t start = index * blockBytes_;
      // The last block takes the rest: 600000 bytes in blocks of 262144 make three, the last of
      // 75712.
      const std::size_t count =
          static_cast<std::size_t>(std::min<std::uint64_t>(blockBytes_, input_.size - start));
      std::exception_ptr error = noWorker;
      try {
        if (worker) worker->Deflate(input_, start, count, index + 1 == blocks_, slot);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      slot.error = error;
      slot.ready = true;
      done_.notify_all();
    }
  }

  // Held by reference, so the input must outlive the pool.
  const TDeflateInput& input_;
  const std::size_t blockBytes_;
  const std::uint64_t blocks_;
  std::vector<TSlot> slots_;
  std::mutex mutex_;
  std::condition_variable wake_;  // for the workers: a slot came free, or stop
  std::condition_variable done_;  // for the consumer: a block is ready
  // The next block to be taken; released_ is the number of blocks the consumer is done with.
  std::uint64_t next_ = 0;
  std::uint64_t released_ = 0;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace

TDeflated DeflateInBlocks(const TDeflateInput& input, const TDeflateOutput& output,
                          const TDeflateReport& report, unsigned threads, std::size_t blockBytes) {
  if (blockBytes == 0) blockBytes = DeflateBlockBytes;
  // An empty input is one empty final block.
  const std::uint64_t blocks =
      std::max<std::uint64_t>(1, (input.size + blockBytes - 1) / blockBytes);
  // hardware_concurrency may return 0 when the count is unknown.
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<std::uint64_t>(threads, blocks));

  TDeflated result;
  TBlockPool pool(input, blockBytes, blocks, threads);
  std::uint64_t done = 0;
  for (std::uint64_t index = 0; index < blocks; ++index) {
    TSlot& slot = pool.Wait(index);
    output({slot.out.data(), slot.outBytes});
    // Joins the CRCs of neighbouring stretches by the second one's length, so the input need not
    // be read again in order.
    result.crc = static_cast<std::uint32_t>(
        crc32_combine(result.crc, slot.crc, static_cast<z_off_t>(slot.inBytes)));
    result.deflatedBytes += slot.outBytes;
    done += slot.inBytes;
    pool.Release(index);
    // Asked after the release, so the workers carry on meanwhile. On a cancel, the CRC and byte
    // count cover the blocks handed on so far, and the pool's destructor joins the threads.
    if (report && report(done)) {
      result.cancelled = true;
      return result;
    }
  }
  return result;
}

}  // namespace tarvex
