// menu.cpp -- the main menu.
#include "scenes/scenes.h"

void UpdateMainMenu() {}
