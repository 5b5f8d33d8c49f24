/*
 * Loads the sound tables, hands the effect table to the environment sounds, then sets the volume
 * levels from the settings, a step callable alone.
 */
#include "game/scene/sound_resources.h"

#include "shell/system_data.h"
#include "sound/bgm_controller.h"
#include "sound/env_se.h"
#include "sound/sound_table.h"

void ApplySoundVolumes(BGMController& bgm, SoundTable& table, EnvSEController& env) {
  const SystemData& settings = GetSystemData();
  bgm.SetBGMVolumeLevel(settings.UByte(kSysMusicLevel));
  table.SetSEVolumeLevel(settings.UByte(kSysSELevel));
  table.SetVoiceVolumeLevel(settings.UByte(kSysVoiceLevel));
  // Environment sounds share the sound-effect setting, so one option moves both levels.
  env.SetEnvSEVolumeLevel(settings.UByte(kSysSELevel));
}

void LoadSoundResources(BGMController& bgm, SoundTable& table, EnvSEController& env) {
  bgm.LoadBGMTable();
  table.GetVoiceTable(kSoundDistanceFactor);
  env.InitEnvSE(&table);
  ApplySoundVolumes(bgm, table, env);
}
