// ResourceBuffer growth: the step sizes, growth by the larger of the request and the step,
// zero-filled storage, and the zero byte kept after the used bytes.
#include <gtest/gtest.h>

#include <cstdint>

#include "config/resource_buffer.h"

namespace vornel {
namespace {

// Exercises the buffer's size arithmetic and its zero filling, by building buffers with small or
// large steps, growing them or setting their used length, and comparing the resulting capacity.
// The helper scans the whole capacity and not just the used part, so stale bytes past the used
// length are caught as well.
bool AllZero(const ResourceBuffer& buffer) {
  for (std::int32_t i = 0; i < buffer.Capacity(); ++i)
    if (buffer.Data()[i] != 0) return false;
  return true;
}

TEST(ResourceBuffer, InitialRequestGrowsFromNothingByAtLeastOneStep) {
  // A large step is 4096 bytes and a small one 32, so a request of 32 gives 4096 here and 32
  // below, while 10000 exceeds the step and is taken as it is.
  ResourceBuffer large(32, true);
  EXPECT_EQ(large.Capacity(), 4096);
  EXPECT_EQ(large.Used(), 0);
  EXPECT_TRUE(AllZero(large));

  ResourceBuffer small(32, false);
  EXPECT_EQ(small.Capacity(), 32);

  ResourceBuffer bigRequest(10000, true);
  EXPECT_EQ(bigRequest.Capacity(), 10000);
}

struct GrowCase {
  bool largeSteps;
  std::int32_t initial;
  std::int32_t growBy;
  std::int32_t expectedCapacity;
};

class ResourceBufferGrow : public ::testing::TestWithParam<GrowCase> {};

TEST_P(ResourceBufferGrow, AddsTheLargerOfRequestAndStep) {
  const GrowCase& c = GetParam();
  ResourceBuffer buffer(c.initial, c.largeSteps);
  ASSERT_TRUE(buffer.Grow(c.growBy));
  EXPECT_EQ(buffer.Capacity(), c.expectedCapacity);
  EXPECT_TRUE(AllZero(buffer));
}

// Small-step rows start at 32 and large-step rows at 4096. A request of 33 gives 32 + 33 = 65, so
// sizes are not rounded to a multiple of the step, and a request of 0 still adds a full step.
INSTANTIATE_TEST_SUITE_P(Steps, ResourceBufferGrow,
                         ::testing::Values(GrowCase{false, 32, 1, 64}, GrowCase{false, 32, 32, 64},
                                           GrowCase{false, 32, 33, 65}, GrowCase{false, 32, 100, 132},
                                           GrowCase{true, 32, 0, 8192}, GrowCase{true, 32, 4096, 8192},
                                           GrowCase{true, 32, 5000, 9096}));

TEST(ResourceBuffer, GrowKeepsTheUsedBytesAndZeroFillsTheRest) {
  ResourceBuffer buffer(32, false);
  ASSERT_TRUE(buffer.SetUsedClearing(5));
  // The bytes are written after SetUsedClearing, since that call zeroes the storage.
  for (int i = 0; i < 5; ++i) buffer.Data()[i] = static_cast<std::uint8_t>('a' + i);
  ASSERT_TRUE(buffer.Grow(100));
  EXPECT_EQ(buffer.Capacity(), 132);
  EXPECT_EQ(buffer.Used(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(buffer.Data()[i], 'a' + i);
  for (int i = 5; i < buffer.Capacity(); ++i) ASSERT_EQ(buffer.Data()[i], 0) << i;
}

TEST(ResourceBuffer, GrowRefusesNegativeAndOverflowingRequests) {
  ResourceBuffer buffer(32, true);
  EXPECT_FALSE(buffer.Grow(-1));
  // 4096 + 0x7FFFFFFF does not fit in 32 signed bits; the refusal must leave the capacity as it
  // was.
  EXPECT_FALSE(buffer.Grow(0x7FFFFFFF));
  EXPECT_EQ(buffer.Capacity(), 4096);
}

struct UsedCase {
  std::int32_t used;
  std::int32_t expectedCapacity;
};

class ResourceBufferSetUsed : public ::testing::TestWithParam<UsedCase> {};

TEST_P(ResourceBufferSetUsed, KeepsAZeroByteAfterTheUsedBytes) {
  const UsedCase& c = GetParam();
  ResourceBuffer buffer(32, true);
  // A planted non-zero byte makes the later zero check prove that the call clears old content,
  // even for a used length of 0.
  buffer.Data()[0] = 0x55;
  ASSERT_TRUE(buffer.SetUsedClearing(c.used));
  EXPECT_EQ(buffer.Used(), c.used);
  EXPECT_EQ(buffer.Capacity(), c.expectedCapacity);
  EXPECT_GT(buffer.Capacity(), buffer.Used());
  EXPECT_TRUE(AllZero(buffer));
}

// 4095 still fits, as the zero byte takes the last place, but 4096 needs another step. For 20000
// the result is the length plus a whole step, 24096, not the bare 20001.
INSTANTIATE_TEST_SUITE_P(Lengths, ResourceBufferSetUsed,
                         ::testing::Values(UsedCase{0, 4096}, UsedCase{100, 4096}, UsedCase{4095, 4096},
                                           UsedCase{4096, 8192}, UsedCase{5000, 8192}, UsedCase{8191, 8192},
                                           UsedCase{8192, 12288}, UsedCase{20000, 24096}));

TEST(ResourceBuffer, ClearZeroesEverythingAndEmpties) {
  ResourceBuffer buffer(32, false);
  ASSERT_TRUE(buffer.SetUsedClearing(20));
  // Filled to the capacity of 32, past the 20 used bytes, so clearing just the used part would
  // fail.
  for (int i = 0; i < buffer.Capacity(); ++i) buffer.Data()[i] = 0xAA;
  buffer.Clear();
  EXPECT_EQ(buffer.Used(), 0);
  EXPECT_TRUE(AllZero(buffer));
  EXPECT_FALSE(buffer.SetUsedClearing(-1));
  EXPECT_EQ(buffer.Used(), 0);
}

}  // namespace
}  // namespace vornel
