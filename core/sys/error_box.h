// The one message the engine shows the player on its own: exhausted memory.
#pragma once

// A blocking message box titled "Error" with an error icon and one OK button.
void ShowErrorBox(const char* text);
