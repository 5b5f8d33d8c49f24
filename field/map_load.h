// Loading a map. So far what the game scene keeps of it: the arrangement
// path it was loaded from, the members' hidden marks cleared, and the event
// step that starts its scripts; reading the map comes with the field.
#pragma once

class GameMain;

// fullPath is the arrangement file's path in the data folder
// ("<data>/map/<name>/<name>.arg").
void LoadMap(GameMain* scene, const char* fullPath);
