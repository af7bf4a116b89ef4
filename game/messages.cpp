// messages.cpp
#include "game/game.h"
#include "game/world.h"

void UpdateMessageReading() {}
