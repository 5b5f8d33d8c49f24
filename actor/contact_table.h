// The pair tests of contact between characters, one per pair of volume
// shapes (box, sphere, cylinder), filled once when the game object loads
// its resources. So far the fill; the tests come with the contact search.
#pragma once

void FillContactTestTable();
