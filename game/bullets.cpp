// bullets.cpp -- shots in flight, destructible walls, the hit rule and close-range strikes.
// SpawnBullet is called by player control and enemy behaviour, UpdateBullets by the
// gameplay scene, ResolveStrike by physics.
#include <cstdint>

#include "game/game.h"
#include "game/world.h"
#include "services/audio.h"
#include "services/canvas.h"
#include "services/random.h"

namespace {

constexpr int32_t kBulletStep = 8;     // canvas pixels per frame
constexpr int32_t kBulletMaxAge = 20;  // frames drawn
constexpr uint16_t kBulletSprite = 16;

constexpr uint8_t kEffectHardWall = 0;
constexpr uint8_t kEffectHurt = 4;
constexpr uint8_t kEffectKilled = 5;
constexpr uint8_t kEffectShot = 6;
constexpr uint8_t kEffectWallGone = 7;

constexpr uint8_t kCodeDestructible = 12;
constexpr uint8_t kCodeHard = 15;

// Cells waiting to have their neighbours examined. Every cell is cleared before it is
// pushed, so each map cell enters at most once and the list never exceeds the map.
int32_t gWallWorkList[kMapCells];

void FreeBullet(Bullet& b)
{
    b.age = 0;
}

bool AgentBulletHits(const Bullet& b, const Entity& e)
{
    return Abs32(b.x - e.x) <= 19 && Abs32(b.y - e.y + 5) <= 9;
}

bool EnemyBulletHits(const Bullet& b, const Entity& agent)
{
    return Abs32(b.x - agent.x) <= 7 && Abs32(b.y - agent.y + 5) <= 7;
}

bool InStrikeReach(const Entity& a, const Entity& b)
{
    return Abs32(a.x - b.x) <= 27 && Abs32(a.y - b.y) <= 13;
}

bool IsLive(const Entity& e)
{
    return e.active != 0 && e.hitPoints > 0;
}

}  // namespace

void SpawnBullet(int i)
{
    int slot = 0;
    while (slot < kBullets && gWorld.BulletTable[slot].age != 0)
        ++slot;
    if (slot == kBullets)
        return;  // no sound and no random draw when the table is full

    const Entity& shooter = gWorld.EntityTable[i];
    PlayEffect(kEffectShot);
    Bullet& b = gWorld.BulletTable[slot];
    b.age = 1;
    b.x = shooter.x + 20 - 40 * shooter.facing;
    b.direction = shooter.facing;
    const int32_t spread = RandomBits(2);  // after the sound: part of the draw order
    b.y = shooter.y + spread - 10;
    b.owner = i;
}

void UpdateBullets()
{
    for (int s = 0; s < kBullets; ++s) {
        Bullet& b = gWorld.BulletTable[s];
        if (b.age == 0)
            continue;

        DrawSprite(kBulletSprite, static_cast<int16_t>(b.x - gWorld.CameraX - 16),
                   static_cast<int16_t>(b.y - 8));
        ++b.age;
        b.x += (b.direction != 0) ? -kBulletStep : kBulletStep;
        if (b.age > kBulletMaxAge) {
            FreeBullet(b);
            continue;
        }
        // Unsigned, so a negative position counts as past the far edge.
        const uint32_t ux = static_cast<uint32_t>(b.x);
        const uint32_t uy = static_cast<uint32_t>(b.y);
        if (ux < 2 || ux > 3998 || uy < 2 || uy > 118) {
            FreeBullet(b);
            continue;
        }

        const int32_t index = b.y * kMapWidth + b.x / 2;
        const uint8_t code = gMap.TileCodeMap[index];
        if (code == kCodeHard) {
            FreeBullet(b);
            PlayEffect(kEffectHardWall);
            continue;
        }
        if (code == kCodeDestructible) {
            DestroyWall(index);
            FreeBullet(b);
            PlayEffect(kEffectWallGone);
            continue;
        }

        if (b.owner == 0) {
            // One shot hurts every live enemy whose box it is in this frame.
            for (int j = 1; j < kEntities; ++j) {
                if (IsLive(gWorld.EntityTable[j]) && AgentBulletHits(b, gWorld.EntityTable[j])) {
                    DamageActor(j);
                    FreeBullet(b);
                }
            }
        } else if (IsLive(gWorld.EntityTable[0]) && EnemyBulletHits(b, gWorld.EntityTable[0])) {
            DamageActor(0);
            FreeBullet(b);
        }
    }
}

void DestroyWall(int32_t index)
{
    if (index < 0 || index >= kMapCells)
        return;
    gMap.TileCodeMap[index] = 0;
    gMap.ForegroundLayer[index] = 0;
    int32_t count = 0;
    gWallWorkList[count++] = index;
    // The -1/+1 steps run along the row-major index and so wrap between rows.
    static const int32_t kSteps[4] = {-1, 1, -kMapWidth, kMapWidth};
    while (count > 0) {
        const int32_t cell = gWallWorkList[--count];
        for (int32_t step : kSteps) {
            const int32_t n = cell + step;
            if (n < 0 || n >= kMapCells || gMap.TileCodeMap[n] != kCodeDestructible)
                continue;
            gMap.TileCodeMap[n] = 0;
            gMap.ForegroundLayer[n] = 0;
            gWallWorkList[count++] = n;
        }
    }
}

void DamageActor(int i)
{
    Entity& e = gWorld.EntityTable[i];
    e.attackTimer = 0;  // any hit, even one absorbed, cancels a strike in progress
    if (e.hurtTimer != 0 || e.hitPoints <= 0)
        return;
    --e.hitPoints;
    if (e.hitPoints == 0) {
        PlayEffect(kEffectKilled);  // physics runs the dying countdown from here
        return;
    }
    e.hurtTimer = 5;
    PlayEffect(kEffectHurt);
    e.alertTimer = 70;
}

void ResolveStrike(int i)
{
    const Entity& agent = gWorld.EntityTable[0];
    if (i == 0) {
        // The agent's strike reaches both sides, whichever way it faces.
        for (int j = 1; j < kEntities; ++j) {
            if (IsLive(gWorld.EntityTable[j]) && InStrikeReach(agent, gWorld.EntityTable[j]))
                DamageActor(j);
        }
        return;
    }
    if (IsLive(agent) && InStrikeReach(agent, gWorld.EntityTable[i]))
        DamageActor(0);
}
