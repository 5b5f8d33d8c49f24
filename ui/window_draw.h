// The window framework's draws that the game scene's draw passes call.
// Least bodies until the framework draws its windows.
#pragma once

#include <cstdint>

struct GraphicSystem;
class CTexMgr;
struct MsgWindow;
struct ScriptMenu;

// The window pool's draw: every pooled window.
void DrawAllWindows(GraphicSystem* kernel, CTexMgr* texMgr, void* context);
void TalkWindowDraw();
void MsgWinDraw(MsgWindow* window);
void LogWindowDraw();
void ScriptMenuDraw(ScriptMenu* menu);
// The popups over heads, `frames` frames into their animation.
void HeadPopupDraw(int32_t frames);
