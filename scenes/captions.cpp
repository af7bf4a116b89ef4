// captions.cpp -- the caption table and UpdateCaption.
#include "scenes/scenes.h"

const char CaptionTable[20 * 48 + 1] = "";

void UpdateCaption() {}
