// Pickups: reach, gains with byte wrap, stopping the agent, the rise and the free slot.
#include <gtest/gtest.h>

#include <cstring>

#include "game/game.h"
#include "game/world.h"
#include "program/startup.h"
#include "scenes/scenes.h"
#include "services/canvas.h"
#include "services/random.h"
#include "services/state.h"

namespace {

// Differs from the 0 of a cleared canvas, so MarkerRow finds only what the painted sprite drew.
constexpr uint8_t kMarker = 9;

// Sprite n drawn as one pixel of kMarker at its top row, column 1 (canvas x + 2).
void PaintMarkerSprite(uint16_t n)
{
    const long cell = (n % 8) * 16 + static_cast<long>(n / 8) * 2048;
    for (int r = 0; r < 16; ++r)
        std::memset(&gCanvas.SpriteSheet[cell + r * 128], 0, 16);
    gCanvas.SpriteSheet[cell + 1] = kMarker;
}

// Logical row of the first marker pixel on the canvas, or -1.
int MarkerRow()
{
    for (int row = 0; row < 120; ++row)
        for (int x = 0; x < kCanvasWidth; ++x)
            if (gCanvas.FrameBuffer[2 * row * kCanvasWidth + x] == kMarker)
                return row;
    return -1;
}

// These tests call UpdatePickups alone, so no physics or player control moves the agent between
// steps, and positions stay as Agent and Place set them.
class Pickups : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        gWorld.EntityTable[0].active = 1;
        gWorld.EntityTable[0].hitPoints = 5;
        gWorld.CameraX = 1000;
    }

    static void Place(int slot, int32_t kind, int32_t x, int32_t y)
    {
        // Replaces the whole slot, collect timer included, so a slot collected in one case can be
        // collected again in the next.
        gWorld.PickupTable[slot] = Pickup{kind, x, y, 0};
    }
    static void Agent(int32_t x, int32_t y)
    {
        gWorld.EntityTable[0].x = x;
        gWorld.EntityTable[0].y = y;
    }
};

TEST_F(Pickups, AgentCollectsWithin15PixelsAnd13Rows)
{
    // Both limits are inclusive and apply on either side: 15 pixels across and 13 rows up or down
    // still collect, 16 or 14 do not.
    struct Case {
        int32_t dx, dy;
        bool collects;
    } cases[] = {
        {15, 13, true},  {-15, -13, true}, {0, 0, true},    {16, 0, false},
        {-16, 0, false}, {0, 14, false},   {0, -14, false},
    };
    for (const Case& c : cases) {
        Place(0, 1, 1100, 60);
        gWorld.AmmoA = 0;
        Agent(1100 + c.dx, 60 + c.dy);
        UpdatePickups();
        EXPECT_EQ(gWorld.AmmoA, c.collects ? 8 : 0) << c.dx << "," << c.dy;
        EXPECT_EQ(gWorld.PickupTable[0].collectTimer, c.collects ? 2 : 0);
    }
}

TEST_F(Pickups, GainsWrapAsBytes)
{
    // Kind 1 adds 8 to AmmoA and kind 2 adds 15 to AmmoB, modulo 256: 250 + 8 = 258 leaves 2, and
    // 250 + 15 = 265 leaves 9.
    struct Case {
        int32_t kind;
        uint8_t a, b, wantA, wantB;
    } cases[] = {{1, 0, 0, 8, 0}, {1, 250, 3, 2, 3}, {2, 4, 0, 4, 15}, {2, 0, 250, 0, 9}};
    for (const Case& c : cases) {
        Place(0, c.kind, 1100, 60);
        Agent(1100, 60);
        gWorld.AmmoA = c.a;
        gWorld.AmmoB = c.b;
        UpdatePickups();
        EXPECT_EQ(gWorld.AmmoA, c.wantA);
        EXPECT_EQ(gWorld.AmmoB, c.wantB);
    }
}

TEST_F(Pickups, CollectingStopsEvenADyingAgent)
{
    Place(0, 2, 1100, 60);
    Agent(1100, 60);
    gWorld.EntityTable[0].velX = 160000;
    gWorld.EntityTable[0].velY = 150000;
    // Hit points below zero mean the agent is already dying, yet the pickup still counts and still
    // zeroes both speeds.
    gWorld.EntityTable[0].hitPoints = -12;
    UpdatePickups();
    EXPECT_EQ(gWorld.EntityTable[0].velX, 0);
    EXPECT_EQ(gWorld.EntityTable[0].velY, 0);
    EXPECT_EQ(gWorld.AmmoB, 15);
}

TEST_F(Pickups, CollectedPickupRisesForTenFramesThenFreesItsSlot)
{
    PaintMarkerSprite(8);
    Place(0, 1, 1100, 60);
    Agent(500, 60);  // out of reach: it waits
    ClearFrame();
    UpdatePickups();
    EXPECT_EQ(MarkerRow(), 60 - 8);

    // The agent stays in reach for the whole rise, so the AmmoA check after the loop proves that a
    // rising pickup is not collected again.
    Agent(1100, 60);
    // The sprite's top sits 8 + 3 * timer rows above the pickup's y, using the timer from before
    // the update. Collecting takes it from 0 to 2, so the offsets go 8, 14, 17 and on to 8 + 3 *
    // 10 = 38, where the slot is freed.
    const int expectedTop[] = {8, 14, 17, 20, 23, 26, 29, 32, 35, 38};
    for (int frame = 0; frame < 10; ++frame) {
        ClearFrame();
        UpdatePickups();
        EXPECT_EQ(MarkerRow(), 60 - expectedTop[frame]) << frame;
        EXPECT_EQ(gWorld.PickupTable[0].kind, frame < 9 ? 1 : 0) << frame;
    }
    EXPECT_EQ(gWorld.AmmoA, 8);  // collected once only
    ClearFrame();
    UpdatePickups();
    EXPECT_EQ(MarkerRow(), -1);
}

TEST_F(Pickups, TwoPickupsInReachAreBothCollected)
{
    // Slots 3 and 7 have empty slots before and between them, so the update must skip free slots
    // and must not stop at the first pickup it collects.
    Place(3, 1, 1100, 60);
    Place(7, 2, 1104, 58);
    Agent(1102, 60);
    gWorld.EntityTable[0].velX = -5000;
    UpdatePickups();
    EXPECT_EQ(gWorld.AmmoA, 8);
    EXPECT_EQ(gWorld.AmmoB, 15);
    EXPECT_EQ(gWorld.EntityTable[0].velX, 0);
    EXPECT_EQ(gWorld.PickupTable[3].collectTimer, 2);
    EXPECT_EQ(gWorld.PickupTable[7].collectTimer, 2);
}

}  // namespace
