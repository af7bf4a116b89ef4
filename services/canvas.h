// canvas.h -- the FrameBuffer, the picture and sprite stores, and the six blitters.
// Called by every drawing subsystem; LoadAssets is called once by the program at start-up.
#pragma once
#include <cstdint>

constexpr int kCanvasWidth = 320;   // canvas columns
constexpr int kCanvasHeight = 240;  // canvas lines
constexpr int kCanvasBytes = kCanvasWidth * kCanvasHeight;

// Four bytes (or two halfwords) of an array read or written at once, which lets the
// handheld's CPU move a word where it would move a byte; the arrays handled so are
// word-aligned.
typedef uint32_t __attribute__((may_alias)) AliasWord;
constexpr int kStoreBytes = 1048576;    // each asset store
constexpr int kImageBytes = 160 * 120;  // one picture
constexpr int kSheetWidth = 128;        // sprite sheet pixels per row

// The canvas and the two stores, for the whole run; the stores are filled once.
struct CanvasState {
    alignas(64) uint8_t FrameBuffer[kCanvasBytes] = {};  // palette indices, row-major
    uint8_t ImageBank[kStoreBytes] = {};                 // data/screens.dat
    uint8_t SpriteSheet[kStoreBytes] = {};               // data/sprites.dat
};
extern CanvasState gCanvas;

void LoadAssets();
void ClearFrame();
void DrawImage(uint8_t n);
void DrawImageAt(uint8_t n, int16_t x, int16_t y, uint8_t key);
void DrawSprite(uint16_t n, int16_t x, int16_t y);
void DrawSpriteMirrored(uint16_t n, int16_t x, int16_t y);
void DrawSilhouette(uint16_t n, int16_t x, int16_t y, uint8_t colour);

// Start-up state of the canvas and the stores (tests).
void ResetCanvasState();
