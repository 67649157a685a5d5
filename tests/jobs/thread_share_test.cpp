/*
 * Tests the per-child thread count: a table of cores and children with expected results, where a
 * lone child gets 0, and an environment variable that yields a count only for a plain number from
 * 1 to 256.
 */
#include "jobs/run/thread_share.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(ThreadShare, SeveralChildrenShareTheCoresAndOneTakesTheEnginesOwnChoice) {
    struct Case {
        int cores, children, threads;
    } cases[] = {{2, 1, 0}, {2, 2, 1}, {2, 3, 1}, {8, 4, 2}, {8, 3, 2}, {16, 2, 8}, {1, 2, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ThreadShare(c.cores, c.children), c.threads) << c.cores << " cores, " << c.children;
}

TEST(ThreadShare, TheEnvironmentNamesAShareOnlyWithAPlainCount) {
    struct Case {
        const char* text;
        int threads;
    } cases[] = {{"1", 1}, {"4", 4}, {"256", 256}, {"", 0}, {"0", 0}, {"-2", 0}, {"3x", 0}, {"257", 0}};
    for (const Case& c : cases) {
        setenv(thread_share_variable, c.text, 1);
        EXPECT_EQ(ThreadShareFromEnvironment(), c.threads) << '"' << c.text << '"';
    }
    // Clearing the variable keeps it from reaching later tests; with it unset the result is 0.
    unsetenv(thread_share_variable);
    EXPECT_EQ(ThreadShareFromEnvironment(), 0);
}

} // namespace
