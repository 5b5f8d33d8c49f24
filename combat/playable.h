// The playable characters. Their control, party AI and attacks come with
// the combat work; each is a CPlayer until then, with the leash that every
// playable class shares.
#pragma once

#include "actor/player.h"

class CVaro : public CPlayer {
public:
  void CheckLeash() override { PullBackOnLeash(); }
};
class CBrum : public CPlayer {
public:
  void CheckLeash() override { PullBackOnLeash(); }
};
class CMiren : public CPlayer {
public:
  void CheckLeash() override { PullBackOnLeash(); }
};
class CHuld : public CPlayer {
public:
  void CheckLeash() override { PullBackOnLeash(); }
};
// Character number 5 fights beside a companion effect: she asks it to
// attack by raising the request count while its state word is 0, and the
// companion answers by setting the state word to 2.
class CLudmerra : public CPlayer {
public:
  void CheckLeash() override { PullBackOnLeash(); }
  int32_t companionState = 0;
  int32_t companionRequests = 0;
};
class CVantile : public CPlayer {
public:
  void CheckLeash() override { PullBackOnLeash(); }
};
class CPell : public CPlayer {
public:
  void CheckLeash() override { PullBackOnLeash(); }
};
