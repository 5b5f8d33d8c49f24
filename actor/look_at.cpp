// The point the camera framing looks at.
#include "actor/char_mgr.h"
#include "game/scene/game.h"

// Only the party leader is asked; a character that is no player answers
// with the leader's position.
Vec4* CCharMgr::GetLookAtPoint() {
  CCharMgr* leader = GetLeaderChar();
  return leader != nullptr ? leader->GetPos() : GetPos();
}
