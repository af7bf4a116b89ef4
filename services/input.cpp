// input.cpp -- PollInput: raw buttons, direction, volume keys, counters.
#include "services/input.h"

#include "device/device.h"
#include "services/audio.h"
#include "services/names.h"
#include "services/state.h"

namespace {

// Handheld button of each slot, in ButtonSlot order.
constexpr int kSlotButton[kButtonSlots] = {kA, kX,       kB,     kY,     kL,
                                           kR, kVolDown, kVolUp, kStart, kSelect};
// Direction buttons in the order they are looked at, with the code each gives.
constexpr int kDirectionOrder[8][2] = {
    {kUp, 0},   {kUpRight, 1},  {kRight, 2}, {kDownRight, 3},
    {kDown, 4}, {kDownLeft, 5}, {kLeft, 6},  {kUpLeft, 7},
};
// The two volume slots are left out, so holding a volume key never raises AnyButton.
constexpr int kCountedSlots[8] = {kSlotA, kSlotX, kSlotB,     kSlotY,
                                  kSlotL, kSlotR, kSlotStart, kSlotSelect};

}  // namespace

// Run once per poll: the counters, the bar countdown and the direction edge all advance from what
// the previous call left in gInput.
void PollInput(uint32_t down)
{
    auto held = [down](int n) { return (down >> n) & 1u; };

    for (int s = 0; s < kButtonSlots; ++s)
        gInput.RawButtons[s] = static_cast<uint16_t>(held(kSlotButton[s]));

    gInput.DirectionCode = 0xff;
    for (const auto& d : kDirectionOrder) {
        if (held(d[0])) {
            gInput.DirectionCode = static_cast<uint8_t>(d[1]);
            break;
        }
    }
    // Two straight buttons held together override the loop's result: up with right gave 0 above
    // and becomes 1 here. Opposite buttons match no pair, so up with down stays 0.
    if (held(kUp) && held(kRight))
        gInput.DirectionCode = 1;
    else if (held(kDown) && held(kRight))
        gInput.DirectionCode = 3;
    else if (held(kDown) && held(kLeft))
        gInput.DirectionCode = 5;
    else if (held(kUp) && held(kLeft))
        gInput.DirectionCode = 7;

    // Counted down before the volume keys are read, so a press leaves the full 20 after this poll.
    if (gInput.VolumeBarCountdown)
        --gInput.VolumeBarCountdown;

    // Volume up wins when both keys are down, and a held key steps again at each poll.
    if (gInput.RawButtons[kSlotVolumeUp]) {
        SetVolume(gInput.Volume + VolumeStep <= 126
                      ? static_cast<uint8_t>(gInput.Volume + VolumeStep)
                      : 127);
        gInput.VolumeBarCountdown = 20;
    } else if (gInput.RawButtons[kSlotVolumeDown]) {
        SetVolume(gInput.Volume > VolumeStep ? static_cast<uint8_t>(gInput.Volume - VolumeStep)
                                             : 0);
        gInput.VolumeBarCountdown = 20;
    }

    // 2 means unchanged since the last poll, which includes no direction twice running (0xff both
    // times); 1 is a new or different direction, 0 a release.
    if (gInput.DirectionCode == gInput.PreviousDirection)
        gInput.DirectionEdge = 2;
    else
        gInput.DirectionEdge = gInput.DirectionCode <= 7 ? 1 : 0;
    gInput.PreviousDirection = gInput.DirectionCode;

    // Ends as the highest counter: 1 for a fresh press, 2 once any counted button is held over,
    // even if another was just pressed.
    gInput.AnyButton = 0;
    for (int s : kCountedSlots) {
        if (!gInput.RawButtons[s])
            gInput.ButtonCounters[s] = 0;
        else if (gInput.ButtonCounters[s] < 2)
            ++gInput.ButtonCounters[s];
        if (gInput.ButtonCounters[s] > gInput.AnyButton)
            gInput.AnyButton = gInput.ButtonCounters[s];
    }
}
