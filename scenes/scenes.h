// scenes.h -- the scene table and sequencer, the front-end screens and captions.
// UpdateScene is called by the frame tick; the handlers only by UpdateScene.
#pragma once
#include <cstdint>

#include "services/state.h"

struct SceneEntry {
    uint8_t next;     // scene loaded into NextScene on entry; 128 ends the program
    uint8_t timeout;  // automatic-advance rule
    uint8_t kind;     // SceneKind (services/names.h): which handler runs
    uint8_t music;    // track while the scene runs; 128 silence
    uint8_t image;    // picture drawn every frame; 128-255 none
};
extern const SceneEntry SceneTable[24];

// The sequencer's place and the menu's and briefing's values are gScene's
// (services/state.h), with the scene requests.

// Captions.
extern const char CaptionTable[20 * 48 + 1];  // captions 1-20, 3 lines of 16
const char* CaptionFor(uint16_t id);          // a speech clip's caption, or nullptr

void UpdateScene();
void EnterScene(uint8_t id);
void UpdateCaption();

void UpdateTitleSlide();
void UpdateMainMenu();
void UpdateBriefing();
void UpdateOptionsNotice();
void UpdateLoadGameScreen();
void UpdateCredits();
void UpdateLevelComplete();
