// Brings the engine's tables up once, as start-up does, then runs the tests.
#include <gtest/gtest.h>
#include "unit/engine_fixture.h"

namespace {
struct EngineEnvironment : ::testing::Environment {
    void SetUp() override { init_engine_for_tests(); }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);
    return RUN_ALL_TESTS();
}
