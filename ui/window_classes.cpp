#include "ui/window_classes.h"

#include "ui/config_menu.h"
#include "ui/diary_list.h"
#include "ui/menu_factory.h"
#include "ui/menu_widgets.h"
#include "ui/key_config_menu.h"
#include "ui/option_menus.h"
#include "ui/system_menu.h"

namespace {

template <class T>
CKrQuiWindowBase* Make() {
  return new T;
}

}  // namespace

void RegisterWindowClasses() {
  RegisterMenuClass(28, &Make<CKrQuiSlider>);
  RegisterMenuClass(29, &Make<CKrQuiTextState>);
  RegisterMenuClass(54, &Make<CKrQuiTab>);
  RegisterMenuClass(57, &Make<CKrQuiDiaryListMenu>);
  RegisterMenuClass(58, &Make<CKrQuiDiaryListBtn>);
  RegisterMenuClass(67, &Make<CKrQuiAsyncLoadDraw>);
  RegisterSystemMenuClasses();
  RegisterOptionMenuClasses();
  RegisterKeyConfigMenuClasses();
  RegisterConfigMenuClasses();
}
