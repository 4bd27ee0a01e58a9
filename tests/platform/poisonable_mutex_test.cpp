#include <gtest/gtest.h>

#include "platform/poisonable_mutex.h"
#include "support/result_assertions.h"

#include <stdexcept>

namespace qv {
namespace {

TEST(PoisonableMutex, HolderThatThrowsPoisonsForGood)
{
    PoisonableMutex<int> counter(1);
    {
        auto guard = counter.lock();
        ASSERT_OK(guard);
        *guard.value() = 2;
    }
    EXPECT_FALSE(counter.is_poisoned());

    try {
        auto guard = counter.lock().release_value();
        *guard = 3;
        throw std::runtime_error("failed inside");
    } catch (std::runtime_error const&) {
    }
    EXPECT_TRUE(counter.is_poisoned());
    ASSERT_ERROR(counter.lock(), "poisoned lock: another task failed inside");
    ASSERT_ERROR(counter.lock(), "poisoned lock: another task failed inside");
}

} // namespace
} // namespace qv
