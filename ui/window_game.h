// The game object as the window framework sees it: windows test its state
// word (0x200 freezes them, 0x8 blocks their input).
#pragma once

class CGame;

// Called once when the game object is built.
void SetWindowGame(CGame* game);
// Null before.
CGame* GetWindowGame();
