// The sound part of the game object's resource load: the music table, the
// sound-effect and voice tables, the option levels from the settings and
// the environment-sound controller, in that order.
#pragma once

class BGMController;
class EnvSEController;
class SoundTable;

// The distance factor of placed sounds heard where they are.
constexpr float kSoundDistanceFactor = 10.0f;

void LoadSoundResources(BGMController& bgm, SoundTable& table, EnvSEController& env);
// The sound-effect, environment-sound, voice and music levels from the
// settings.
void ApplySoundVolumes(BGMController& bgm, SoundTable& table, EnvSEController& env);
