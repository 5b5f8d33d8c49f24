// Least bodies: each notes its call for the scene's draw tests.
#include "ui/window_draw.h"

#include "shell/stand_in_calls.h"

void DrawAllWindows(GraphicSystem*, CTexMgr*, void*) { NoteStandInCall("DrawAllWindows"); }
void TalkWindowDraw() { NoteStandInCall("TalkWindowDraw"); }
void MsgWinDraw(MsgWindow*) { NoteStandInCall("MsgWinDraw"); }
void LogWindowDraw() { NoteStandInCall("LogWindowDraw"); }
void ScriptMenuDraw(ScriptMenu*) { NoteStandInCall("ScriptMenuDraw"); }
void HeadPopupDraw(int32_t frames) { NoteStandInCall("HeadPopupDraw", static_cast<float>(frames)); }
