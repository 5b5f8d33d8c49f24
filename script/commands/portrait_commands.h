// What the portrait commands share with their tests.
#pragma once

// The full path of a picture a script names: pictures whose names hold
// "p_1000", "p_2000", "bossname", "mapname" or "topic" are translated and
// lie in the language folder, the others in the data folder. "" for a name
// that leaves its folder or does not fit.
const char* PortraitPicturePath(const char* text);
