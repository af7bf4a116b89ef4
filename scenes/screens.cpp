// screens.cpp -- title slide, briefing, options notice, Load Game, credits, level complete.
#include "scenes/scenes.h"

void UpdateTitleSlide() {}
void UpdateBriefing() {}
void UpdateOptionsNotice() {}
void UpdateLoadGameScreen() {}
void UpdateCredits() {}
void UpdateLevelComplete() {}
