/*
 * Records the first start file that could not be used and decides how a run stops over bad data.
 * NoteStartFile collects load outcomes, and StopForBadData shows the line and chooses between
 * title and exit code. StartBadDataRun must come before a new run's loads, because it alone
 * empties g_refused.
 */
#include "shell/bad_data_stop.h"

#include <cstring>

#include "core/file/bad_data.h"
#include "core/file/paths.h"
#include "core/file/safe_file.h"
#include "core/sys/error_box.h"
#include "core/sys/str_format.h"
#include "game/scene/game_main.h"
#include "platform/backend.h"
#include "platform/file.h"
#include "shell/frame_step.h"

namespace {

char g_refused[kPathChars] = {};
int32_t g_exit_code = 0;

void SayUnlessSaid(const char* path) {
  // Only the yes-or-no answer matters here, so a tiny buffer is enough.
  char line[8];
  if (!BadDataLine(path, line, sizeof line)) ReportBadData(path, "cannot be read");
}

}  // namespace

void StartBadDataRun() {
  ForgetBadData();
  g_refused[0] = '\0';
  g_exit_code = 0;
}

void NoteStartFile(const char* path, bool loaded) {
  if (path == nullptr) return;
  // A file read only in part counts as refused: the game needs all of it.
  char line[8];
  if (loaded && !BadDataLine(path, line, sizeof line)) return;
  // Reported before SayUnlessSaid, which then finds a line and does not add its general one.
  if (!loaded && GetFileSize(path) == 0 && !platform::FileExists(path)) ReportBadData(path, "missing");
  SayUnlessSaid(path);
  if (g_refused[0] == '\0') StrFormat(g_refused, "%s", path);
}

const char* RefusedStartFile() { return g_refused[0] != '\0' ? g_refused : nullptr; }

bool StopForBadData(const char* path) {
  SayUnlessSaid(path);
  char line[512];
  BadDataLine(path, line, sizeof line);
  ShowErrorBox(line);
  if (std::strcmp(platform::BackendName("window"), "headless") != 0) return true;
  g_exit_code = kBadDataExitCode;
  SetQuitRequest(1);
  return false;
}

void StopMapChange(GameMain& scene, const char* arrangement) {
  // The file read is the binary one: the name's last letter becomes "b".
  char binary[kPathChars];
  StrFormat(binary, "%s", arrangement);
  const size_t length = std::strlen(binary);
  // For example, "m1.txt" becomes "m1.txb"; an empty name is left alone.
  if (length > 0) binary[length - 1] = 'b';
  if (StopForBadData(binary)) scene.leaveMark = 1;
}

int32_t BadDataExitCode() { return g_exit_code; }
