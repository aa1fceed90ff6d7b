// The split-mix generator: a fixed sequence for a given seed, the same on every platform, good
// enough for random walks and for replayable test inputs.
#pragma once

#include "arith64/montgomery.hpp"

namespace arith64 {

struct SplitMix {
  u64 state;
  u64 next() {
    u64 z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform enough in 0 .. bound-1 for bound >= 1; 0 for bound = 0.
  u64 below(u64 bound) { return static_cast<u64>((static_cast<u128>(next()) * bound) >> 64); }
};

}  // namespace arith64
