// The program's side of the graphics layer's host interface: the display
// values, the settings bytes, the frame step and the calls up into the game
// that graphics makes when the window changes. GlobalInit installs it.
#pragma once

class GraphicsHost;

GraphicsHost& ShellGraphicsHost();
