// Building a character's model: contact volumes ready for the contact tests.
#pragma once

class CCharMgr;
struct ModelNode;

// Children first. An off-centre sphere moves into a new child named the
// node's name plus "csp" at the former offset (the node keeps 0x20 and
// loses its sphere bits); a cylinder's box is recentred on the node in x
// and y. Either way the volume's centre becomes (0, 0, 0, radius).
void PrepareContactNodes(CCharMgr* character, ModelNode* node);
