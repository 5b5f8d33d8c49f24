#include "script/script_thread.h"

void ScriptThreadSet::Init() { running = 0; }

void ScriptThreadSet::StopAll() { running = 0; }
