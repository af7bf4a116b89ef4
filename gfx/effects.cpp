// effects.cpp -- ApplyScreenEffects.
#include "gfx/effects.h"

#include "gfx/canvas.h"
#include "gfx/random.h"

// Leaves the picture as it is, since the body is empty.
void ApplyScreenEffects()
{
}
