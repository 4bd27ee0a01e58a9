#pragma once

#include <gtest/gtest.h>

// Fails the test with the error text when a Result is not a success.
#define ASSERT_OK(expression)                                                       \
    do {                                                                            \
        auto const& _assert_result = (expression);                                  \
        ASSERT_TRUE(_assert_result.ok()) << "error: " << _assert_result.error();    \
    } while (0)

// Fails the test unless a Result is an error with exactly the given text.
#define ASSERT_ERROR(expression, text)                                              \
    do {                                                                            \
        auto const& _assert_result = (expression);                                  \
        ASSERT_FALSE(_assert_result.ok()) << "expected error: " << (text);          \
        ASSERT_EQ(_assert_result.error(), (text));                                  \
    } while (0)
