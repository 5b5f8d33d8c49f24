#include "ui/picture_layers.h"

#include "shell/display.h"
#include "shell/global.h"
#include "shell/stand_in_calls.h"
#include "ui/portrait.h"

void PictureLayersInit(PictureLayers* layers, PortraitTable* portraits) { layers->portraits = portraits; }

// Least body: notes its call with the 2D word and the layout it ran under.
void PictureLayersDraw(PictureLayers* layers) {
  if (layers == nullptr || layers->portraits == nullptr) return;
  bool any = false;
  for (const Portrait& p : layers->portraits->portraits) any = any || (p.shown != 0 && p.picture >= 0);
  if (!any) return;
  const CGLOBAL* global = GetGlobalObject();
  NoteStandInCall("PictureLayersDraw", global != nullptr ? static_cast<float>(global->pass2d) : 0.0f,
                  IsHiResLayout() ? 1.0f : 0.0f);
}
