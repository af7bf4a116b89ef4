// names.h -- the small numbers every floor shares, by name: button slots, scene ids, scene
// kinds, "no level" and the gameplay sub-states. They live with the state that holds them
// (services/state.h, game/world.h), below every floor that reads or writes them.
#pragma once
#include <cstdint>

// Slots of RawButtons and ButtonCounters. The volume keys are read raw; their counters
// stay 0.
enum ButtonSlot : int {
    kSlotA,
    kSlotX,
    kSlotB,
    kSlotY,
    kSlotL,
    kSlotR,
    kSlotVolumeDown,
    kSlotVolumeUp,
    kSlotStart,
    kSlotSelect,
    kButtonSlots
};

// Rows of the scene table that other code asks for by number (NextScene, EnterScene).
enum SceneId : uint8_t {
    kSceneFirstSplash = 0,
    kSceneSecondSplash = 1,  // where the idle menu goes back to
    kSceneDeath = 5,         // the first picture after the agent's death
    kSceneMainMenu = 8,
    kSceneFirstMenuItem = 9,  // New Game; menu item n leads to scene 9 + n
    kSceneGameplay = 16,
    kSceneBeforeLevel2 = 17,  // the pictures before levels 2-6 are scenes 17-21
    kSceneLevelComplete = 23,
    kSceneEnd = 128,  // not a row: entering it ends the program
};

// The SceneKind byte of a scene row: which handler runs in each frame of the scene. The
// other values run none, as kSceneKindPicture.
enum SceneKind : uint8_t {
    kSceneKindPicture = 0,  // the picture alone
    kSceneKindTitleSlide = 1,
    kSceneKindMainMenu = 2,
    kSceneKindBriefing = 3,
    kSceneKindOptionsNotice = 4,
    kSceneKindLoadGame = 5,
    kSceneKindCredits = 6,
    kSceneKindGameplay = 10,
    kSceneKindLevelComplete = 11,
};

// LoadedLevel when no level is loaded: the next play frame loads LevelNumber's.
constexpr uint8_t kNoLevel = 128;

// GameplaySubState.
enum GameplaySubStateValue : uint8_t {
    kGameplayPlay = 0,
    kGameplayFlash = 1,    // a full-screen picture for some frames; the world stands
    kGameplayMessage = 2,  // message reading; the world stands
};
