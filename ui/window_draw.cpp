// The window framework's draws that the game scene's draw passes call: the
// pool's draw walk, and least bodies of the drawing not built yet (a
// window's own draw only takes its draw mark; the others note their calls).
#include "ui/window_draw.h"

#include "shell/stand_in_calls.h"
#include "ui/menu_window.h"
#include "ui/window_pool.h"

void DrawAllWindows(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  for (uint32_t i = 0; i < WindowPoolCount(); ++i) {
    CKrQuiWindowBase* w = WindowPoolAt(i);
    if (w->drawPending != 0) w->Draw(graphics, tex, text);
  }
}

void CKrQuiWindowBase::Draw(GraphicSystem*, CTexMgr*, TextRenderer*) {
  NoteStandInCall("CKrQuiWindowBase::Draw");
  drawPending = 0;
}

void CKrQuiWindowBase::DrawImage(GraphicSystem*, CTexMgr*) { NoteStandInCall("CKrQuiWindowBase::DrawImage"); }

void CKrQuiWindowBase::DrawFrame3(GraphicSystem*, CTexMgr*, int32_t horizontal) {
  NoteStandInCall("CKrQuiWindowBase::DrawFrame3", static_cast<float>(horizontal));
}

void CKrQuiWindowBase::DrawFrame9(GraphicSystem*, CTexMgr*) { NoteStandInCall("CKrQuiWindowBase::DrawFrame9"); }

void CKrQuiWindowBase::DrawOutlineBox(GraphicSystem*, CTexMgr*) {
  NoteStandInCall("CKrQuiWindowBase::DrawOutlineBox");
}

void CKrQuiWindowBase::DrawBand(GraphicSystem*, CTexMgr*) { NoteStandInCall("CKrQuiWindowBase::DrawBand"); }

void CKrQuiWindowBase::DrawText(GraphicSystem*, CTexMgr*, TextRenderer*) {
  NoteStandInCall("CKrQuiWindowBase::DrawText");
}

void CKrQuiWindowBase::DrawOutline(GraphicSystem*, CTexMgr*, float left, float top, float right, float bottom,
                                   float, uint32_t, uint32_t, int32_t) {
  NoteStandInCall("CKrQuiWindowBase::DrawOutline", left, top, right, bottom);
}

void CKrQuiWindowBase::DrawScrollBar(GraphicSystem*, CTexMgr*, float x, float y, int32_t height, float, float,
                                     float) {
  NoteStandInCall("CKrQuiWindowBase::DrawScrollBar", x, y, static_cast<float>(height));
}

void TalkWindowDraw() { NoteStandInCall("TalkWindowDraw"); }
void MsgWinDraw(MsgWindow*) { NoteStandInCall("MsgWinDraw"); }
void LogWindowDraw() { NoteStandInCall("LogWindowDraw"); }
void ScriptMenuDraw(ScriptMenu*) { NoteStandInCall("ScriptMenuDraw"); }
void HeadPopupDraw(int32_t frames) { NoteStandInCall("HeadPopupDraw", static_cast<float>(frames)); }
