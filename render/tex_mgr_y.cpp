/*
 * Wraps the base manager's loading and level release: a load works on a lowered copy of the path
 * under a temporarily switched texture folder, and a release drops stale marks first.
 */
#include "render/tex_mgr_y.h"

#include <cstring>

#include "core/file/paths.h"
#include "graphics/device/graphics_host.h"

TexSlot CTexMgr_Y::LoadFile(const char* path, int32_t format, int32_t reload) {
  if (path == nullptr) return CTexMgr::LoadFile(path, format, reload);
  const size_t length = std::strlen(path);
  // The terminator needs the last place, so a path of exactly kPathChars characters is refused
  // too.
  if (length >= kPathChars) return -1;
  char lowered[kPathChars];
  std::memcpy(lowered, path, length + 1);
  const char* slash = std::strrchr(lowered, '/');
  const char* backslash = std::strrchr(lowered, '\\');
  const char* separator = slash > backslash ? slash : backslash;
  const size_t name_at = separator != nullptr ? static_cast<size_t>(separator - lowered) : 0;
  LowerPathSplit(lowered + name_at, nullptr, nullptr);

  EnginePaths& paths = GetGraphicsHost().GetEnginePaths();
  char remembered[kPathChars];
  std::memcpy(remembered, paths.tex_dir, sizeof(remembered));
  if (separator != nullptr) {
    char folder[kPathChars];
    // For "tex/Sky.x" name_at is 3, giving "tex" without its separator.
    std::memcpy(folder, lowered, name_at);
    folder[name_at] = '\0';
    paths.SetTexDir(folder);
  }
  const TexSlot slot = CTexMgr::LoadFile(lowered, format, reload);
  // Runs even when the load fails, as the folder setting is shared.
  std::memcpy(paths.tex_dir, remembered, sizeof(remembered));
  return slot;
}

int32_t CTexMgr_Y::ReleaseLevel(int32_t level) {
  // An empty name tells an emptied slot; named slots keep their marks for the base release.
  for (TexSlot slot = 0; slot < kTexSlots; ++slot)
    if (marks_[slot] != 0 && names_[slot][0] == '\0') marks_[slot] = 0;
  return CTexMgr::ReleaseLevel(level);
}
