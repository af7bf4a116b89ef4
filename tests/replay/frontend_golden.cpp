// Canvas hashes of front-end frames, against a fixed copy of the picture bank and sprite
// sheet kept beside this test (tests/replay/frontend/*.dat.gz), so new art does not move
// them. One run walks the title, menu, briefing, options, Load Game and credits.
// To refresh after an intended change of drawing: COVERT_UPDATE_GOLDEN=1 <this test>.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "covert_run.h"

namespace {

const std::string kFixtures = std::string(COVERT_SOURCE_DIR) + "/tests/replay/frontend";
const std::string kGolden = kFixtures + "/golden.txt";

// Menu at 956; Briefing chosen at 965, its three pages, the title, the menu at 1071;
// Options at 1085 (entered 1109), back at 1181; Load Game at 1193 (1217), back at 1291;
// Quit Game at 1303, the credits from 1327, the closing picture from 1701.
const char* kScript =
    "960 RIGHT\n962 RIGHT\n964 A\n1040 A\n1050 A\n1060 A\n1070 A\n"
    "1080 LEFT\n1082 LEFT\n1084 A\n1180 A\n"
    "1190 RIGHT\n1192 A\n1290 A\n"
    "1300 LEFT\n1302 A\n1700 A\n";

const std::vector<int> kPasses = {10,   250,  380,  402,  700,  1000, 1010, 1045,
                                  1055, 1066, 1090, 1140, 1250, 1400, 1600, 1750};

std::string FixedDataDir()
{
    const std::string dir = MakeDataDir(false);
    for (const char* name : {"screens.dat", "sprites.dat"}) {
        const std::string cmd =
            "gzip -dc '" + kFixtures + "/" + name + ".gz' > '" + dir + "/data/" + name + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    return dir;
}

TEST(FrontendGolden, CanvasHashesOfFrontEndFrames)
{
    const RunResult r = RunCovert({"--frames", "1800", "--data", FixedDataDir()}, kScript);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.trace.size(), 1800u);
    // The road itself, so a hash mismatch is not mistaken for a flow change.
    EXPECT_EQ(r.trace[1045].Int("CurrentScene"), 11);
    EXPECT_EQ(r.trace[1140].Int("CurrentScene"), 13);
    EXPECT_EQ(r.trace[1250].Int("CurrentScene"), 10);
    EXPECT_EQ(r.trace[1400].Int("CurrentScene"), 14);
    EXPECT_EQ(r.trace[1750].Int("CurrentScene"), 15);

    if (std::getenv("COVERT_UPDATE_GOLDEN")) {
        std::ofstream out(kGolden);
        out << "# pass  canvas hash (FNV-1a 64 of the FrameBuffer), see frontend_golden.cpp\n";
        for (int p : kPasses)
            out << p << " " << r.trace[p].Raw("canvas") << "\n";
        GTEST_SKIP() << "golden values written to " << kGolden;
    }

    std::ifstream in(kGolden);
    ASSERT_TRUE(in.good()) << kGolden;
    std::string line;
    int compared = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream ss(line);
        int pass = 0;
        std::string hash;
        ss >> pass >> hash;
        ASSERT_LT(pass, static_cast<int>(r.trace.size()));
        EXPECT_EQ(r.trace[pass].Raw("canvas"), hash)
            << "pass " << pass << " (scene " << r.trace[pass].Int("CurrentScene") << ")";
        ++compared;
    }
    EXPECT_EQ(compared, static_cast<int>(kPasses.size()));
}

}  // namespace
