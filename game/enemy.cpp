// enemy.cpp -- the behaviour step of one live enemy: sight, idling, patrol, chase, attack
// and the anti-dither lunge. Called by physics after the enemy has moved; it changes only
// velocities, facing and timers (the next pass moves), spawns bullets and draws random bits.
#include <cstdint>

#include "game/game.h"
#include "game/world.h"
#include "services/random.h"
#include "services/state.h"

namespace {

constexpr int32_t kAheadOffset = 200000;    // 16.16 canvas pixels in the facing direction
constexpr int32_t kVerticalProbe = 165536;  // 16.16 rows: about 2.5 rows down (low) or up (high)
constexpr int32_t kJumpImpulse = 400000;
constexpr int32_t kSpeedScale = 10000;

constexpr int32_t kSightRange = 140;  // canvas pixels
constexpr int32_t kCrawlSightRange = 50;
constexpr int32_t kSightSteps = 25;
constexpr int32_t kSightSamples = 21;  // the last 4/25 next to the agent is not tested
constexpr int32_t kSightRaise = 7;     // rows above both actors' y

constexpr int32_t kAlertSeen = 100;
constexpr int32_t kHopMoment = 98;
constexpr int32_t kFaceAbove = 70;
constexpr int32_t kChaseAbove = 50;
constexpr int32_t kStrikeFrames = 16;

constexpr uint8_t kTurnPenalty = 4;
constexpr uint8_t kTurnLimit = 20;

TypeSpeeds SpeedsOf(int32_t type)
{
    if (type < 0 || type >= static_cast<int32_t>(sizeof SpeedsByType / sizeof SpeedsByType[0]))
        return TypeSpeeds{0, 0};
    return SpeedsByType[type];
}

bool Shoots(int32_t type)
{
    return type >= 0 && type < static_cast<int32_t>(sizeof ShootsByType) && ShootsByType[type] == 1;
}

int32_t AheadX(const Entity& e)
{
    return e.fixedX + kAheadOffset - 2 * kAheadOffset * e.facing;
}

void Turn(Entity& e)
{
    e.facing = (e.facing == 0) ? 1 : 0;
}

// Cells off the map (possible only for actors placed at its very edge) block the view.
bool SightCellIsSolid(int32_t column, int32_t row)
{
    if (column < 0 || column >= kMapWidth || row < 0 || row >= kMapHeight)
        return true;
    return SolidByCode[gMap.TileCodeMap[row * kMapWidth + column] & 15] != 0;
}

bool SeesAgent(const Entity& e, const Entity& p)
{
    const bool facesAgent = (p.x < e.x && e.facing == 1) || (p.x >= e.x && e.facing == 0);
    if (!facesAgent)
        return false;
    const int32_t d = Abs32(e.x - p.x);  // height does not matter
    if (d > kSightRange)
        return false;
    if (gWorld.PlayerStance == 1 && d > kCrawlSightRange)
        return false;
    const int32_t dx = p.x - e.x;
    const int32_t dy = p.y - e.y;
    for (int32_t k = 1; k <= kSightSamples; ++k) {
        const int32_t column = (e.x + k * dx / kSightSteps) >> 1;
        const int32_t row = e.y + k * dy / kSightSteps - kSightRaise;
        if (SightCellIsSolid(column, row))
            return false;
    }
    return true;
}

void WalkAndCountDown(Entity& e, int32_t speed)
{
    e.velX += (e.facing == 0) ? speed : -speed;
    --e.alertTimer;
}

void Patrol(Entity& e, int i)
{
    // Each test sees the facing the one before it left.
    if (BodyIsFree(AheadX(e), e.fixedY + kVerticalProbe, i))
        Turn(e);  // a drop ahead
    if (!BodyIsFree(AheadX(e), e.fixedY - kVerticalProbe, i))
        Turn(e);  // a wall ahead
    const uint8_t whim = RandomBits(6);
    if (whim == 0)
        Turn(e);
}

void AntiDither(Entity& e, int i)
{
    if (static_cast<uint32_t>(e.facing) != gSurvivors.PreviousFacing[i]) {
        gSurvivors.TurnCounter[i] = static_cast<uint8_t>(gSurvivors.TurnCounter[i] + kTurnPenalty);
        if (gSurvivors.TurnCounter[i] > kTurnLimit) {
            // Stuck turning back and forth: jump if possible and lunge the way it faces.
            if (!BodyIsFree(e.fixedX, e.fixedY + kVerticalProbe, i))
                e.velY -= kJumpImpulse;
            const int32_t lunge = SpeedsOf(e.type).chaseSpeed * kSpeedScale;
            e.velX += (e.facing == 0) ? lunge : -lunge;
            gSurvivors.TurnCounter[i] = 0;
        }
    }
    if (gSurvivors.TurnCounter[i] > 0)
        --gSurvivors.TurnCounter[i];
    gSurvivors.PreviousFacing[i] = static_cast<uint8_t>(e.facing);
}

}  // namespace

void UpdateEnemyBehaviour(int i)
{
    Entity& e = gWorld.EntityTable[i];
    const Entity& p = gWorld.EntityTable[0];

    if (SeesAgent(e, p))
        e.alertTimer = kAlertSeen;

    if (e.alertTimer <= 0) {
        // Idle: no acceleration and no countdown; now and then a patrol stint of 0..46.
        const uint8_t wake = RandomBits(5);
        if (wake == 0) {
            const uint8_t first = RandomBits(5);
            const uint8_t second = RandomBits(4);
            e.alertTimer = first + second;
        }
        AntiDither(e, i);
        return;
    }

    const bool onGround = !BodyIsFree(e.fixedX, e.fixedY + kVerticalProbe, i);
    if (e.alertTimer == kHopMoment && onGround)
        e.velY -= kJumpImpulse;

    if (e.alertTimer > kFaceAbove)
        e.facing = (p.x > e.x) ? 0 : 1;

    if (e.alertTimer > kHopMoment) {
        if (Shoots(e.type)) {
            // Shooters whose indices differ by other than a multiple of 30 fire on different
            // frames.
            if (gLoop.FrameCounter % 30 == static_cast<uint32_t>(i % 30))
                SpawnBullet(i);
        } else if (Abs32(p.x - e.x) <= 24 && Abs32(p.y - e.y) <= 13) {
            e.attackTimer = kStrikeFrames;
        }
    }

    const TypeSpeeds speeds = SpeedsOf(e.type);
    int32_t speed = speeds.patrolSpeed * kSpeedScale;
    if (e.alertTimer > kChaseAbove) {
        speed = speeds.chaseSpeed * kSpeedScale;
        // A gap or a drop just ahead while standing on ground: jump it.
        if (BodyIsFree(AheadX(e), e.fixedY + kVerticalProbe, i) &&
            !BodyIsFree(e.fixedX, e.fixedY + kVerticalProbe, i))
            e.velY -= kJumpImpulse;
    } else {
        Patrol(e, i);
    }

    WalkAndCountDown(e, speed);
    AntiDither(e, i);
}
