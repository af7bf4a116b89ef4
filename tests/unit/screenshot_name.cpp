// The next F12 screenshot's number: one past the highest covert-N.png, whatever else the
// folder holds, and never wrapping however high the numbers already there are.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/screenshot.h"
#include "support/covert_run.h"

namespace {

TEST(ScreenshotName, OnePastTheHighestNumberInTheFolder)
{
    struct Case {
        std::vector<std::string> files;
        uint64_t next;
    } cases[] = {
        {{}, 1},
        {{"covert-0001.png", "covert-0007.png", "covert-0003.png"}, 8},
        {{"covert-2147483647.png"}, 2147483648ull},
        {{"covert-4294967295.png", "covert-0002.png"}, 4294967296ull},
        {{"covert-999999999999999999.png"}, 1000000000000000000ull},
        // Not screenshot names: signs, blanks, other endings, no digits, too many digits.
        {{"covert--5.png", "covert-+5.png", "covert- 5.png", "covert-12.png.bak", "covert-12.pngx",
          "covert-.png", "covert-x.png", "covert-0009.PNG", "covert-99999999999999999999999999.png",
          "covert-1234567890123456789.png"},
         1},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string dir = TestTempDir() + "/shots" + std::to_string(n++);
        ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
        for (const std::string& f : c.files) {
            FILE* file = std::fopen((dir + "/" + f).c_str(), "w");
            ASSERT_NE(file, nullptr) << f;
            std::fclose(file);
        }
        EXPECT_EQ(NextScreenshotNumber(dir), c.next) << dir;
    }
    EXPECT_EQ(NextScreenshotNumber(TestTempDir() + "/no such folder"), 1u);
}

}  // namespace
