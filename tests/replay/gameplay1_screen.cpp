// What the gameplay scene puts on the screen, read back from screenshots of the real
// program: where each parallax layer sits for the camera in the trace, and the HUD.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/covert_run.h"
#include "support/level_fixture.h"

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // One pixel as 0xRRGGBB.
    uint32_t At(int x, int y) const
    {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    }
};

bool ReadPng(const std::string& path, Picture& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

// Left canvas x of every run of pixels on logical row `row` (even canvas line) whose
// colour differs from the line's most common colour.
std::vector<int> MarkedRuns(const Picture& picture, int row)
{
    std::vector<int> starts;
    const int y = 2 * row;
    std::map<uint32_t, int> counts;
    for (int x = 0; x < picture.width; ++x)
        ++counts[picture.At(x, y)];
    uint32_t background = 0;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most)
            background = colour, most = n;
    bool inRun = false;
    for (int x = 0; x < picture.width; ++x) {
        const bool marked = picture.At(x, y) != background;
        if (marked && !inRun)
            starts.push_back(x);
        inRun = marked;
    }
    return starts;
}

// A sprite sheet that is transparent everywhere except one pixel in each HUD icon:
// the hit point at its row 7, the AmmoA round at row 5 and the AmmoB round at row 5,
// each in the icon's left column, so every icon marks one 2-pixel run.
bool WriteMarkerSprites(const std::string& dataDir)
{
    std::vector<uint8_t> sheet(1048576, 0);
    auto mark = [&sheet](int n, int row) { sheet[(n % 8) * 16 + (n / 8) * 2048 + row * 128] = 15; };
    mark(24, 7);
    mark(25, 5);
    mark(26, 5);
    const std::string path = dataDir + "/data/sprites.dat";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(sheet.data(), sheet.size(), 1, f) == 1;
    return std::fclose(f) == 0 && ok;
}

constexpr int kFarMarkColumn = 50;
constexpr int kNearMarkColumn = 150;
constexpr int kMapMarkColumn = 420;

// Plain colour 1 everywhere, with one marked column in each layer on its own rows:
// the far layer on row 30, the near layer on row 60, the foreground on row 40.
LevelBuilder MarkedLevel()
{
    LevelBuilder level = LevelBuilder::Flat(100, 400);  // agent at x 800
    level.FillFar(0, 0, 199, 119, 1);
    level.Far(kFarMarkColumn, 30, 15);
    level.Near(kNearMarkColumn, 60, 12);
    level.Fill(kMapMarkColumn, 40, kMapMarkColumn, 40, LevelBuilder::kScenery, 14);
    // 4 x 8 rounds of AmmoA and 2 x 15 of AmmoB, all within reach of the start.
    level.AmmoAPickup(397, 99).AmmoAPickup(398, 99).AmmoAPickup(402, 99).AmmoAPickup(403, 99);
    level.AmmoBPickup(399, 99).AmmoBPickup(401, 99);
    return level;
}

TEST(GameplayScreen, LayersSitWhereTheCameraPutsThemAndTheHudIsCapped)
{
    const std::string data = MakeDataDir(false);
    ASSERT_FALSE(MarkedLevel().WriteTo(data, 0).empty());
    ASSERT_TRUE(WriteMarkerSprites(data));
    const std::string shot = data + "/shot.png";
    const int pass = 100;  // long after the camera has settled
    const RunResult run = RunCovert({"--warp", "0", "--data", data, "--frames", "101",
                                     "--screenshot", std::to_string(pass) + ":" + shot});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.trace.size(), 101u);
    const TraceLine& line = run.trace[pass];
    ASSERT_EQ(line.Int("AmmoA"), 32);
    ASSERT_EQ(line.Int("AmmoB"), 30);
    ASSERT_EQ(line.Agent("hitPoints"), 5);
    const long long cameraX = line.Int("CameraX");
    ASSERT_EQ(cameraX, run.trace[pass - 30].Int("CameraX")) << "the camera still moves";
    ASSERT_GT(cameraX, 600);

    Picture picture;
    ASSERT_TRUE(ReadPng(shot, picture));
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 240);

    const long long m = cameraX / 2;
    EXPECT_EQ(MarkedRuns(picture, 40), (std::vector<int>{int(2 * (kMapMarkColumn - m))}));
    EXPECT_EQ(MarkedRuns(picture, 60),
              (std::vector<int>{int(2 * (kNearMarkColumn - m * 1000 / 2875))}));
    EXPECT_EQ(MarkedRuns(picture, 30), (std::vector<int>{int(2 * (kFarMarkColumn - m / 46))}));

    // Hit points: row -2 + 7, one icon per point, 28 pixels apart.
    EXPECT_EQ(MarkedRuns(picture, 5), (std::vector<int>{0, 28, 56, 84, 112}));
    // AmmoA: row -2 + 5, 32 rounds but only 20 icons, 8 pixels apart from x 290 down.
    std::vector<int> iconsA;
    for (int i = 19; i >= 0; --i)
        iconsA.push_back(290 - 8 * i);
    EXPECT_EQ(MarkedRuns(picture, 3), iconsA);
    // AmmoB: row 10 + 5, every one of 30 rounds, the last at x 116.
    std::vector<int> iconsB;
    for (int i = 29; i >= 0; --i)
        iconsB.push_back(290 - 6 * i);
    EXPECT_EQ(MarkedRuns(picture, 15), iconsB);
}

}  // namespace
