// The modal system dialog over the running game. So far its least form: it
// shows nothing and answers at once with the answer set here (1, the first
// choice, unless a caller changed it); the dialog with its own frame loop
// comes with the field's dialogs.
#pragma once

#include <cstdint>

extern int32_t SystemDialogAnswer;
