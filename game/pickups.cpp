// pickups.cpp -- UpdatePickups: ammunition pickups are drawn, touched, and float away.
// Runs once per play frame, after physics and before bullets.
#include "game/game.h"
#include "game/world.h"
#include "services/audio.h"
#include "services/canvas.h"

namespace {

constexpr int32_t kReachX = 15;  // canvas pixels
constexpr int32_t kReachY = 13;  // rows
constexpr int32_t kRiseFrames = 10;
constexpr uint8_t kCollectEffect = 3;

}  // namespace

void UpdatePickups()
{
    Entity& agent = gWorld.EntityTable[0];
    for (int slot = 0; slot < kPickups; ++slot) {
        Pickup& pickup = gWorld.PickupTable[slot];
        if (pickup.kind == 0)
            continue;

        // Sprites 8 and 9; centred on the marker, 3 rows higher per frame after the touch.
        DrawSprite(static_cast<uint16_t>(pickup.kind + 7),
                   static_cast<int16_t>(pickup.x - gWorld.CameraX - 16),
                   static_cast<int16_t>(pickup.y - 3 * pickup.collectTimer - 8));

        // A dying agent collects too: neither hitPoints nor active is looked at.
        if (pickup.collectTimer == 0 && Abs32(agent.x - pickup.x) <= kReachX &&
            Abs32(agent.y - pickup.y) <= kReachY) {
            PlayEffect(kCollectEffect);
            pickup.collectTimer = 1;
            agent.velY = 0;
            agent.velX = 0;
            if (pickup.kind == 1)
                gWorld.AmmoA = static_cast<uint8_t>(gWorld.AmmoA + 8);
            else
                gWorld.AmmoB = static_cast<uint8_t>(gWorld.AmmoB + 15);
        }

        if (pickup.collectTimer != 0 && ++pickup.collectTimer > kRiseFrames)
            pickup.kind = 0;
    }
}
