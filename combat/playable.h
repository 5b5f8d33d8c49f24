// The playable characters. Their control, party AI and attacks come with
// the combat work; each is a CPlayer until then.
#pragma once

#include "actor/player.h"

class CVaro : public CPlayer {};
class CBrum : public CPlayer {};
class CMiren : public CPlayer {};
class CHuld : public CPlayer {};
class CLudmerra : public CPlayer {};
class CVantile : public CPlayer {};
class CPell : public CPlayer {};
