#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>

namespace tarvex {

// A buffer for the bulk reads and writes of files, aligned to a page: the kernel copies into and
// out of such a buffer several times faster than into one a few bytes past a page's start, where
// the allocator puts a large block.
class TPageBuffer {
 public:
  explicit TPageBuffer(std::size_t size)
      : bytes_(static_cast<std::uint8_t*>(::operator new(size == 0 ? 1 : size, Alignment))),
        size_(size) {}

  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  std::span<std::uint8_t> first(std::size_t count) { return {bytes_.get(), count}; }

 private:
  static constexpr std::align_val_t Alignment{4096};
  struct TDelete {
    void operator()(std::uint8_t* bytes) const { ::operator delete(bytes, Alignment); }
  };
  std::unique_ptr<std::uint8_t, TDelete> bytes_;
  std::size_t size_;
};

}  // namespace tarvex
