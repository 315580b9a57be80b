// Brings the engine's tables up once, as start-up does, then runs the tests.
#include <gtest/gtest.h>
#include "unit/engine_fixture.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    init_engine_for_tests();
    return RUN_ALL_TESTS();
}
