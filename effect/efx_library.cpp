#include "effect/efx_library.h"

#include <cstring>

#include "shell/paths.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/graphics_host.h"

int32_t EfxInit(EfxLibrary* library, GraphicSystem* gs, int32_t keep) {
  if (library == nullptr) return 0;
  if (keep == 0) EfxResetAll(library);
  library->gs = gs;
  EfxLoadDefResources(library, 0, 0);
  return 1;
}

void EfxClearHooks(EfxLibrary* library) {
  if (library != nullptr) library->hooks = EfxHookTable{};
}

int32_t EfxLoadFile(EfxLibrary* library, const char* path) {
  if (library == nullptr || path == nullptr) return 0;
  if (library->file_count >= 0 && library->file_count < kEfxRecordedFiles) {
    EfxFileRequest& request = library->files[library->file_count];
    const EnginePaths& paths = GetGraphicsHost().GetEnginePaths();
    StrCopyTrunc(request.path, path, sizeof(request.path));
    StrCopyTrunc(request.tex_dir, paths.tex_dir, sizeof(request.tex_dir));
    StrCopyTrunc(request.obj_dir, paths.obj_dir, sizeof(request.obj_dir));
  }
  ++library->file_count;
  return 1;
}

int32_t EfxLoadDefResources(EfxLibrary* library, int32_t, int32_t) {
  if (library != nullptr) ++library->def_resource_loads;
  return 1;
}

int32_t EfxCreate(EfxLibrary*, int32_t, const Vec4*, const Mat44*, const Mat44*, const Mat44*, float, const void*,
                  int32_t, int32_t, int32_t, float*, void*, int32_t, float) {
  return -1;
}

int32_t EfxForgetReference(EfxLibrary*, void*) { return 1; }

int32_t EfxUnmarkTextures(EfxLibrary*, int32_t) { return 0; }

int32_t EfxResetAll(EfxLibrary* library) {
  if (library != nullptr) library->live_count = 0;
  return 0;
}

void EfxAttachModels(EfxLibrary*, const Mat44*, const Mat44*) {}
