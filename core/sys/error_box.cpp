/*
 * Shows the given text through the platform layer's error message box.
 */
#include "core/sys/error_box.h"

#include "platform/os.h"

void ShowErrorBox(const char* text) { platform::ShowMessageBox("Error", text, platform::MessageIcon::Error); }
