// The pictures the HUD, the battle numbers and the field's sprites are cut
// from, painted for the sample data at the texel places their drawers read:
// the battle HUD sheet "system/if_btl.itp" (the party panel's labels,
// digits, plate and HP bar, the skill panel, the minimap's ring, the
// destination marks), the skill slots' backdrop of "system/sklicon2.itp",
// the member banners of "system/if_mesen.itp", the game's sprite sheet
// "system/system01.itp" (the battle numbers, the question's two choice
// plates, the target sights and the blob shadow), the message frame
// "system/message.itp" of the questions and the talk, and the large ASCII
// sheet "system/ascii2l.itp" of the floating words and timers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::vector<uint8_t> SampleBattleHudSheet();
std::vector<uint8_t> SampleSkillIconSheet();
// One 64-texel banner row for each character kind from 1, with its name.
std::vector<uint8_t> SampleMemberBannerSheet(const std::vector<std::string>& names);
std::vector<uint8_t> SampleSystemSpriteSheet();
std::vector<uint8_t> SampleMessageFrameSheet();
std::vector<uint8_t> SampleAsciiSheet();
