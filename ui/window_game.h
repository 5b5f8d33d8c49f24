// The game object as the window framework sees it: windows test its state
// word (0x200 freezes them, 0x8 blocks their input).
#pragma once

#include <cstdint>

class CGame;
struct TouchGesture;

constexpr uint32_t kWindowStateInputLock = 0x8;  // windows take no input
constexpr uint32_t kWindowStateFrozen = 0x200;   // the system dialog runs: windows stand still

// Called once when the game object is built.
void SetWindowGame(CGame* game);
// Null before.
CGame* GetWindowGame();
// The game's state word; 0 without a game.
uint32_t WindowGameState();
// The player points with the mouse or touch (the gesture object's pointer
// mode); false without a game.
bool WindowPointerMode();
// The game's touch gesture; null without a game.
const TouchGesture* WindowGesture();
// A menu sound effect by id at volume 100; nothing without a game.
void PlayWindowSound(int32_t id);
