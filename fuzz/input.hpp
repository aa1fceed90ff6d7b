// Reads a fuzzer's input as a sequence of little-endian integers. Bytes past the end read as
// 0, so every input, the empty one included, decodes to something, and a seed file is just the
// integers written out in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint64_t bits(int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
      std::uint64_t byte = pos_ < size_ ? data_[pos_] : 0;
      ++pos_;
      value |= byte << (8 * i);
    }
    return value;
  }
  int next_int() { return static_cast<int>(static_cast<std::uint32_t>(bits(4))); }
  unsigned next_byte() { return static_cast<unsigned>(bits(1)); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A mismatch: says what was called and what came back, then aborts so that libFuzzer keeps
// the input.
[[noreturn]] inline void mismatch(const char* what, long long expected, long long actual) {
  std::fprintf(stderr, "MISMATCH %s: expected %lld, got %lld\n", what, expected, actual);
  std::abort();
}

}  // namespace fuzz
