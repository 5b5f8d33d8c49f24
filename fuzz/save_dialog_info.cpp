// The slot dialog's page loader: "info.txt" of a slot folder, any bytes of
// any length, read when a load dialog opens on it, drawn with its subtitle,
// date and detail lines, then closed. Every text reaches the host
// terminated and within its field, and the dialog gives back what it took.
//
// Input: the file's bytes.
#include <cstring>
#include <string>
#include <vector>

#include "core/file/read_request.h"
#include "core/save/save_dialog.h"
#include "core/save/save_slot.h"
#include "fuzz/harness.h"
#include "platform/file.h"
#include "tests/support/save_dialog_host_fake.h"

namespace {

RecordingSaveDialogHost* g_host = nullptr;

std::vector<uint8_t> Info(const char* subtitle, const char* date, const char* detail) {
  std::vector<uint8_t> info(1299, 0);
  std::memcpy(info.data(), "Quilmarion", 10);
  std::memcpy(info.data() + 128, subtitle, std::strlen(subtitle));
  std::memcpy(info.data() + 256, detail, std::strlen(detail));
  std::memcpy(info.data() + 1280, date, std::strlen(date));
  return info;
}

}  // namespace

void FuzzSetUp() {
  SetSaveRoot(kFuzzFolder);
  const int32_t number = 1;
  SetSaveSlotNumbers(&number, 1);
  CreateAsyncMgr(16);
  g_host = new RecordingSaveDialogHost;
  SetSaveTitles(g_host);
}

void FuzzSeeds(FuzzSeedList& seeds) {
  seeds.Add(Info("\x81\x75\x83\x65\x83\x58\x83\x67\x81\x76 Normal", "2026/12/14 21:05:09",
                 "1:02:03\n\x81\x40Name        LV 12\r\n\x81\x40Other       LV 3\n"));
  seeds.Add(Info("[Clear Data]", "2026/13/45 99:99:99", ""));
  std::vector<uint8_t> full(1299, 'x');
  seeds.Add(full);
  seeds.Add(std::vector<uint8_t>(1300, 0xFF));
  seeds.Add(std::vector<uint8_t>(200, 'a'));
}

void FuzzInput(const uint8_t* data, size_t size) {
  char path[300];
  FuzzCheck(MakeSaveSlotPath(path, sizeof path, "slot0001", "info.txt"), "no slot path");
  platform::MountMemoryFile(path, data, size);
  g_host->inGame = size > 0 && (data[0] & 1) != 0;
  OpenSaveDialog(kSaveDialogLoad);
  for (int32_t frame = 0; frame < 3; ++frame) RunSaveDialog(1);
  for (const RecordingSaveDialogHost::Draw& d : g_host->draws)
    FuzzCheck(d.text.size() <= 1024, "a text longer than its field");
  g_host->Press("Enter");
  RunSaveDialog(1);
  g_host->ClearInput();
  g_host->Press("Back");
  RunSaveDialog(1);
  RunSaveDialog(1);
  g_host->ClearInput();
  int32_t closed = 0;
  for (int32_t frame = 0; frame < 6 && closed == 0; ++frame) closed = RunSaveDialog(1);
  FuzzCheck(closed == 1, "the dialog did not close");
  FuzzCheck(GetAsyncMgr()->count == 0, "a read request was kept");
  FuzzCheck(g_host->textures.empty(), "a texture was kept");
  g_host->draws.clear();
  platform::UnmountMemoryFile(path);
}
