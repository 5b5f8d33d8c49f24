// The head popups: small windows that follow a character's head (names,
// damage numbers). So far the call that ends them when their character
// lies down for good; the popups themselves come with the HUD work.
#pragma once

#include <cstdint>

class CCharMgr;

// Ends at once every head popup of the kind (0: any) of the owner (null:
// of every owner). No popup exists yet, so nothing ends.
void HeadPopupExpire(int32_t kind, CCharMgr* owner);
// The head popups' per-tick step.
void HeadPopupUpdate();
// The owner is going: its popups end and forget it. No popup exists yet.
void HeadPopupDetach(CCharMgr* owner);
// Shows a popup of the kind over the owner's head: its text, the rare mark
// and a value, for the frames. Noted until the popups come.
void HeadPopupShow(CCharMgr* owner, int32_t kind, const char* text, int32_t rare, int32_t value, int32_t frames);
