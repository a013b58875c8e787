/*
 * Checks titles against a table of paths, printing the path that fails.
 */
#include "ApplicationTitle.h"

#include <gtest/gtest.h>

TEST(DefaultApplicationTitle, FollowsTheExecutableName) {
    // "/a.b/tool.v2.bin" has dots in both folder and name: only the name's first one cuts.
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/usr/bin/codecount", "codecount"},
        {"/opt/CodeCount", "Codecount"},
        {"PROJECT1.EXE", "Project1"},
        {"/a.b/tool.v2.bin", "tool"},
        {"relative/dir/Name", "Name"},
        {"", ""},
        {"/x/.hidden", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultApplicationTitle(c.path), c.title) << c.path;
}
