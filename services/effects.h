// effects.h -- the last drawing step of every frame: volume bar, glitch, scanlines, flicker.
#pragma once

void ApplyScreenEffects();
