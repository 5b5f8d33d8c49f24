// What the sound layer needs of the program above it: the sound interface
// and the music channel byte of the global object, its data paths, the
// settings bytes, the frame step and the display's tick clock, the game
// scene's music duck and event boxes, and the event scripts' symbol
// definitions that name the voice table's values. The program installs its
// host at start-up; until then a host without a sound interface, with
// paths relative to the current folder, zero settings, a step of 1.0 and no
// game answers.
#pragma once

#include <cstdint>
#include <memory>

class DataPath;
class SoundInterface;

// Offset of the settings byte the sound layer reads.
constexpr uint32_t kSettingSoundFocus = 35;  // non-zero: the music is heard while the window is inactive

// An event box of the map, as an environment sound's area: the bottom
// centre, the height above it, and either a cylinder's radius squared
// (sizeX) or a box's half extents turned by the angle (radians) about the
// vertical axis.
struct EnvSEArea {
  float centre[3];
  bool cylinder;
  float sizeX;
  float sizeY;
  float height;
  float angle;
};

// Definition files of the event scripts, loaded for as long as this lives.
class ScriptSymbols {
public:
  virtual ~ScriptSymbols() = default;
  // The value a symbol has in the definitions of the file of that index
  // (in the order given to the load); 0 when it has none.
  virtual int32_t Eval(int32_t file, const char* symbol) = 0;
};

class SoundHost {
public:
  virtual ~SoundHost() = default;

  // The global object's sound interface; null without one.
  virtual SoundInterface* GetSoundInterface() = 0;
  // The stream channel (0 or 1) the music plays on, kept by the global
  // object; null without one.
  virtual uint8_t* GetMusicChannel() = 0;
  // The joining of data and language paths.
  virtual DataPath& GetDataPaths() = 0;

  // A byte of the settings record at the given offset.
  virtual uint8_t GetSettingByte(uint32_t offset) = 0;
  // The per-tick step of 30-frames-per-second motion, and the last frame's
  // time in ticks.
  virtual float GetFrameStep() = 0;
  virtual double GetFrameStepMeasured() = 0;
  // The graphics kernel's tick clock.
  virtual float GetTickClock() = 0;

  // The game scene's duck state of the music: 1 and 2 lower it, 3 leaves
  // its level to the event script; 0 without a scene.
  virtual uint8_t GetMusicDuck() = 0;
  // The map's event box of the index as an area; false when there is none.
  virtual bool GetEnvSEArea(int32_t box, EnvSEArea* area) = 0;
  // Loads definition files (full paths) of the event scripts under the
  // punctuation set "NORMAL"; null without the game's script text store.
  virtual std::unique_ptr<ScriptSymbols> LoadScriptSymbols(const char* const* paths, int32_t count) = 0;
};

// Null restores the host that answers as the program has none.
void SetSoundHost(SoundHost* host);
SoundHost& GetSoundHost();
