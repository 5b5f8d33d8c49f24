// The game window as the rest of the program sees it: whether it has the
// focus, whether the cursor is over it, and who hears when it loses the focus.
#pragma once

// Called when the program stops being the active one; input installs its
// reset here, since graphics cannot call up into it.
using FocusLostCallback = void (*)();
void SetFocusLostCallback(FocusLostCallback callback);

// Takes the window's waiting events as the window procedure does: an
// activation change sets the active flag, and losing the activation calls
// the focus-lost callback.
void PumpWindowEvents();

// False in full-screen mode; else true while the window is not active. The
// flag is 0 until the window's first activation arrives.
bool IsWindowedAndInactive();
// True when the clip-cursor setting is on or the window is full screen; else
// true when the cursor lies inside the client area, edges included.
bool IsCursorInClient();
