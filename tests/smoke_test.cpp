/*
 * Checks that a freshly made test machine starts in text mode.
 */
#include <gtest/gtest.h>

#include "tests/test_pc.h"

namespace spindrel::testing {

TEST(Smoke, MachineStartsInTextMode) {
  TestPc t;
  EXPECT_EQ(t.pc.mode(), VideoMode::kText);
}

}  // namespace spindrel::testing
