#include "render/model_view.h"

#include "core/memory/mem_alloc.h"

// Views are not built yet, so an entry array holds no references to give
// back: freeing the array empties the view.
void FreeModelSubs(ModelView* view) {
  MemFree(view->entries);
  view->entries = nullptr;
  view->root = nullptr;
  view->count = 0;
}
