// paused_picture.h -- what the desktop window and the web page show while the game is
// paused: the last picture darkened, with "PAUSED" and "PRESS A KEY" over it. Drawn by
// the devices into a picture of their own, never into the canvas the game draws, so
// traces, screenshots and recordings do not see it.
#pragma once
#include <cstdint>

#include "device/device.h"

// `frame` and `out`: kScreenWidth x kScreenHeight RGB565 pictures, row-major.
void DrawPausedPicture(const uint16_t* frame, uint16_t* out);
