/*
 * Pins conversions between Int and built-in unsigned integers, plus decimal text and bit lengths,
 * at the values where a width runs out.
 */
#include "arithmp/integer.hpp"

#include <gtest/gtest.h>

namespace arithmp {
namespace {

TEST(Integer, ConvertsAtTheEdgesOf64And128Bits) {
  const u64 max64 = ~u64{0};
  EXPECT_EQ(decimal(from_u64(max64)), "18446744073709551615");
  EXPECT_TRUE(fits_u64(from_u64(max64)));
  EXPECT_EQ(to_u64(from_u64(max64)), max64);
  const Int two64 = Int(1) << 64;
  EXPECT_FALSE(fits_u64(two64));
  EXPECT_FALSE(fits_u64(Int(-1)));
  // An oversized value is reduced mod 2^64, not refused: 2^64 + 5 gives 5.
  EXPECT_EQ(to_u64(two64 + 5), 5u);
  EXPECT_EQ(decimal(from_u128(~u128{0})), "340282366920938463463374607431768211455");
  // 2^64 is a one followed by 64 zeros, hence 65 bits.
  EXPECT_EQ(bit_length(two64), 65u);
  EXPECT_EQ(bit_length(Int(0)), 0u);
  EXPECT_EQ(decimal(Int(-42)), "-42");
}

}  // namespace
}  // namespace arithmp
