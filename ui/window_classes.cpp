/*
 * Ties layout type ids to the functions that make their window classes, so that the factory can
 * build menus from layouts.
 */
#include "ui/window_classes.h"

#include "ui/config_menu.h"
#include "ui/diary_list.h"
#include "ui/menu_factory.h"
#include "ui/menu_widgets.h"
#include "ui/key_config_menu.h"
#include "ui/option_menus.h"
#include "ui/system_menu.h"

void RegisterWindowClasses() {
  RegisterMenuClass(28, &MakeMenuClass<CKrQuiSlider>);
  RegisterMenuClass(29, &MakeMenuClass<CKrQuiTextState>);
  RegisterMenuClass(54, &MakeMenuClass<CKrQuiTab>);
  RegisterMenuClass(57, &MakeMenuClass<CKrQuiDiaryListMenu>);
  RegisterMenuClass(58, &MakeMenuClass<CKrQuiDiaryListBtn>);
  RegisterMenuClass(67, &MakeMenuClass<CKrQuiAsyncLoadDraw>);
  // The menus with files of their own add their ids themselves; the system menu's is 26.
  RegisterSystemMenuClasses();
  RegisterOptionMenuClasses();
  RegisterKeyConfigMenuClasses();
  RegisterConfigMenuClasses();
}
