// Character definition files: finding a kind's section in the binary form
// (a directory of named sections of key records) or in the definition
// text ("[MOTIONSET]" ... "[MOTIONSET_END]" sections named by their "NAME"
// key), the key codes shared by both forms, and filling a kind from a
// binary section.
#pragma once

#include <cstdint>

class CMotionScr;

// The key codes of definition texts and binary sections; 262 is unused.
enum DefinitionKey : int32_t {
  kKeyBracket = 257,  // a token starting with "{", "[" or "(": skipped
  kKeySet = 258,
  kKeyName = 259,
  kKeyObject = 260,
  kKeyAddObject = 261,
  kKeyMotion = 263,
  kKeyAnimation = 264,
  kKeyFaceSet = 265,
  kKeyGlobalTimer = 266,
  kKeySubAtari = 267,
  kKeyFaceName = 268,
  kKeyLightSet = 269,
  kKeyLightShake = 270,
};

// The code of a key word (compared exactly), kKeyBracket for a token that
// starts with a bracket, or 0.
int32_t ClassifyDefinitionKey(const char* token);

// Whether the binary form's header, directory and sections lie inside its
// bytes; what does not is said as a fault of the file at path.
bool CheckDefinitionBinary(const uint8_t* bytes, uint64_t size, const char* path);

// Sets the file's current section to the kind's section and gives 1; 0
// when the file has none of that name. In a binary file a directory or
// section that does not lie inside the file counts as none; in a text the
// search ends at a section without "NAME".
int32_t FindMotionSetSection(CMotionScr* file, const char* kindName);

// Fills the kind from the current section of a binary file, record by
// record, up to the first record that does not fit in what is left of the
// section (or whose entry size is not that of its table). The kind.
int32_t ReadObjectSetBinary(CMotionScr* file, int32_t kind);
