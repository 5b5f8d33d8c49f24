// The pick-up log on the HUD: the visible lines of the game scene's log ring
// at the left edge above the party panel, on a black backing, with the
// key-item mark beside the column.
#pragma once

struct MessageLog;

// Draws the window of the log once a displayed frame; the caller has the
// 960-wide layout pushed. Every alpha is scaled by the HUD alpha. Sets the
// pixel-coordinate flag while it draws and puts it back.
void DrawMessageLog(MessageLog& log, float hudAlpha);
