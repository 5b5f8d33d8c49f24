// The event picture layers: numbered panels that portraits are clipped to,
// over the portraits of the run's table. So far the layers' record and the
// entry of their draw; the panels, their animations and the portraits'
// drawing come with the window framework.
#pragma once

struct PortraitTable;

struct PictureLayers {
  PortraitTable* portraits;  // the run's table, attached at the scene's start
};

// Panels and animations cleared; the portrait table attached.
void PictureLayersInit(PictureLayers* layers, PortraitTable* portraits);
// Draws nothing at all unless a portrait is shown with a picture.
void PictureLayersDraw(PictureLayers* layers);
