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

// Shows a popup of the kind over the character's head for the ticks;
// nothing for a null character. So far it only notes the call.
void HeadPopupShow(int32_t kind, CCharMgr* character, const char* text1, const char* text2, const char* text3,
                   int32_t duration);
