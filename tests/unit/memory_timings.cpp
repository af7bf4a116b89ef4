// The memory-controller register steps, against a file standing in for the register page.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "covert_run.h"
#include "device/handheld_steps.h"

namespace {

uint16_t ReadRegister(int fd, off_t at)
{
    uint16_t v = 0;
    EXPECT_EQ(pread(fd, &v, 2, at), 2);
    return v;
}

TEST(MemoryTimings, NetEffectOnBothRegisters)
{
    const std::string path = TestTempDir() + "/regs";
    // The page sits at the handheld's physical address; the file is sparse up to there.
    const off_t page = static_cast<off_t>(0xC0000000u);
    const struct {
        uint16_t r3802, r3804;
    } cases[] = {{0x0000, 0x0000}, {0xFFFF, 0xFFFF}, {0x1234, 0xA5C3}};
    for (const auto& c : cases) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, page + 0x10000), 0);
        ASSERT_EQ(pwrite(fd, &c.r3802, 2, page + 0x3802), 2);
        ASSERT_EQ(pwrite(fd, &c.r3804, 2, page + 0x3804), 2);
        ASSERT_TRUE(ApplyMemoryTimingsAt(path.c_str(), page));
        EXPECT_EQ(ReadRegister(fd, page + 0x3802), 0x0011);
        EXPECT_EQ(ReadRegister(fd, page + 0x3804), (c.r3804 & 0xF000) | 0x0530);
        close(fd);
    }
    unlink(path.c_str());
}

TEST(MemoryTimings, MissingDeviceIsSkipped)
{
    EXPECT_FALSE(ApplyMemoryTimingsAt("/nonexistent/mem", 0));
}

}  // namespace
