// The program's side of the engine layers' host interfaces: the display
// values, the settings bytes, the frame step and the calls up into the game
// that graphics, input and sound make. GlobalInit installs the graphics
// host; the entry installs the input and sound hosts before anything else,
// and they stay: without a global object or a game they answer as the
// program has none.
#pragma once

class GraphicsHost;
class InputHost;
class SoundHost;

GraphicsHost& ShellGraphicsHost();
InputHost& ShellInputHost();
SoundHost& ShellSoundHost();
