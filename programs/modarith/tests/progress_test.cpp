// The block runners when a block fails: the exception reaches the calling thread, whichever
// thread threw it, with every thread joined and no block after the failure handed over.
#include "progress.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <vector>

namespace {

using explorer::run_ordered;
using explorer::run_unordered;

constexpr std::size_t kBlocks = 200;
constexpr std::size_t kFailing = 37;

void compute(std::size_t i, std::size_t& result, unsigned) {
  if (i == kFailing) throw std::bad_alloc();
  result = i;
}

TEST(RunOrdered, AFailedBlockStopsTheRunAndIsThrownOnTheCallingThread) {
  for (unsigned threads : {1u, 4u}) {
    std::vector<std::size_t> consumed;
    EXPECT_THROW((run_ordered<std::size_t>(kBlocks, threads, compute,
                                           [&](std::size_t i, std::size_t& r) {
                                             EXPECT_EQ(r, i);
                                             consumed.push_back(i);
                                             return true;
                                           })),
                 std::bad_alloc)
        << threads << " threads";
    // Blocks in order, none from the failed one on.
    ASSERT_LE(consumed.size(), kFailing);
    for (std::size_t k = 0; k < consumed.size(); ++k) EXPECT_EQ(consumed[k], k);
  }
}

TEST(RunOrdered, AFailureInConsumeJoinsTheThreads) {
  EXPECT_THROW((run_ordered<std::size_t>(
                   kBlocks, 4, [](std::size_t i, std::size_t& r, unsigned) { r = i; },
                   [](std::size_t i, std::size_t&) -> bool {
                     if (i == 5) throw std::bad_alloc();
                     return true;
                   })),
               std::bad_alloc);
}

TEST(RunUnordered, AFailedBlockIsThrownOnTheCallingThread) {
  std::size_t merged = 0;
  EXPECT_THROW((run_unordered<std::size_t>(
                   kBlocks, 4, compute, [&](const std::size_t&) { ++merged; }, [](std::size_t) {})),
               std::bad_alloc);
  EXPECT_LT(merged, kBlocks);
}

}  // namespace
