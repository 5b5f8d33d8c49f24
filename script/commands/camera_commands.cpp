// Camera commands.
// Not built yet: every entry holds the common no-op handler.
#include "script/commands/command_installers.h"
#include "script/event_words.h"
#include "shell/stand_in_calls.h"

void InstallCameraCommands(ScriptCommandHandler* table) {
  NoteStandInCall("InstallCameraCommands");
  InstallHandler(table, &CommonNoOpHandler,
                 {kEvMoveCameraAt, kEvRotateCamera, kEvChangeCameraZoom, kEvChangeCameraPers,
                  kEvChangeCameraElevation, kEvChangeCameraDistance, kEvMoveCamera, kEvSaveCamera, kEvRestoreCamera,
                  kEvSetCameraMode, kEvSetCameraZPlane, kEvResetCameraZPlane, kEvChangeCamera, kEvEarthQuake,
                  kEvResetCameraObserver, kEvResetPresetCamera, kEvForceChangeCamera, kEvRollCamera, kEvSetMapViewPos,
                  kEvSetShadowBound, kEvResetShadowBound});
}
