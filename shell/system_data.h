// The settings record: 972 bytes kept in memory for the whole run and stored
// unchanged as "systemdata.dat" in the save folder. Every subsystem reads its
// fields by offset; the option menus edit them and save the file. The outside
// launcher reads and writes the same file, so the layout never changes:
// bytes are signed unless noted, the two window sizes are little-endian i32.
#pragma once

#include <cstdint>

constexpr uint32_t kSystemDataBytes = 972;

// Offsets of the fields that the shell reads or writes itself.
enum SystemDataOffset : uint32_t {
  kSysCameraMode = 0,        // the player's camera setting: -1, 0, 1 or 2
  kSysCommandMode = 1,       // 0 attack, 1 avoid: what the party members do
  kSysLeaderVoice = 4,       // 2: no voice when the leader changes
  kSysMusicLevel = 5,        // option levels 0..9
  kSysSELevel = 6,
  kSysFrameRate = 10,        // 0 = 30, 1 = 60, 2 = 120, 3 = unlimited frames per second
  kSysPadType = 12,          // the pad found first: 0 fixed-button pad, 1 another pad, 2 none
  kSysVoiceLevel = 13,
  kSysAntiAlias = 16,        // 1..3 multisampling, 4 the 2x super-sampling mode
  kSysWindowMode = 17,       // 1 full screen, 2 borderless, else windowed
  kSysVSync = 18,            // non-zero: present with vertical sync
  kSysLanguage = 19,         // 1 Japanese, any other value English
  kSysActivityRange = 24,    // 0..3: how far characters stay active; 3 animates all every frame
  kSysShadowMode = 28,       // shadow mode, 0 off
  kSysLauncherRequest = 36,  // the launcher is wanted unless skip is set and this is 0
  kSysKeyboardPriority = 108,  // the move axes take keys before the pad's bindings
  kSysTouchOff = 109,        // non-zero: the mouse never acts as a touch
  kSysHideCursor = 110,      // the cursor hides while a pad is in use
  kSysLauncherSkip = 111,
  kSysPadTypeDetected = 112,
  kSysCustomPadMap = 113,    // the stored pseudo-button aliases are in use
  kSysButtonAssign = 146,    // + logical button 0..7: the value assigned to it (signed)
  kSysPadAliases = 225,      // + pseudo button 48..59: the pad button it aliases (u8)
  kSysWindowWidth = 356,     // i32
  kSysWindowHeight = 360,    // i32
  kSysKeyBindings = 492,     // + 6 a + 2 s: kind (1 key, 2 mouse, 0 none), then the code (u8)
  kSysPadBindings = 732,     // + 6 a + 2 s: kind (3 pad, 0 none), then the button (u8)
};

struct SystemData {
  uint8_t bytes[kSystemDataBytes];

  int8_t Byte(uint32_t offset) const { return static_cast<int8_t>(bytes[offset]); }
  uint8_t UByte(uint32_t offset) const { return bytes[offset]; }
  void SetByte(uint32_t offset, uint8_t value) { bytes[offset] = value; }
  int32_t Int32(uint32_t offset) const;
  void SetInt32(uint32_t offset, int32_t value);
};

// The record of the run; all zero until LoadSystemData.
SystemData& GetSystemData();
// True when the record holds the built-in defaults because no file was read.
bool IsFirstRun();

// Reads the file into the record (a shorter file leaves the rest as it was),
// or fills the defaults and marks the run as the first. Then builds the list
// of window sizes and replaces a stored window size that is not in it with
// the largest listed size.
void LoadSystemData();
// Writes the record's 972 bytes as the settings file through a temporary
// file, so that the old file stays whole until the new one is. 1 when
// written, 0 when not; the record in memory is never changed.
int SaveSystemData(const SystemData& data);
// After a file was read: applies its stored bindings (and, when byte 113 is
// set, its pseudo-button aliases) to the input system. On a first run:
// stores the input system's bindings in the record and writes the file.
void SyncKeyBindings();
// The option menus' reset: the default values of offsets 0 to 16, 18, 20 to
// 30, 45 and 47 to 50, and 0 at 52; display mode, language and the options
// at 46, 51 and 53 stay.
void ResetOptionsToDefaults(SystemData* data);

// ---- accessors -----------------------------------------------------------------

bool IsTexScaleOn();
int32_t GetTexScaleFactor();       // 2 for byte 14 = 1, 4 for 2, else 1
bool IsMsaaOn();                   // byte 16 is 1, 2 or 3
bool IsSupersampleOn();            // byte 16 is 4
bool IsOption23On();               // HDR post-processing
bool IsOption35On();               // sound channel option
bool IsPauseWhenInactive();        // byte 34
int32_t GetShadowMapSize();        // 1024, 2048, 4096 or 8192 by byte 26
float GetObjViewRange();           // by byte 27
float GetObjDrawRange();
float GetObjNearRange();
float GetPictureFactorA();         // 1.0 - (byte 48 - 2) x 0.1, within 0.1..2.0
float GetPictureFactorB();         // 1.0 + (byte 49 - 2) x 0.15, within 0.1..2.0
float GetFarDistance200();
float GetFarDistance10000();
