// The system, sound-option and extra-option menus on the game scene through
// the menu harness: system texts "T<n>" (text 423 a size format), the
// settings record of the run kept aside and written under a temporary save
// folder (text 44 a heading format, 320 a pair format), builders of the
// three menus' trees with the camp's caption, and the sample data's layout
// table for the menus as a person sees them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/table/text_db.h"
#include "game/scene/menu_words.h"
#include "menu/item_list.h"
#include "shell/system_data.h"
#include "tests/support/env_var.h"
#include "tests/support/menu_harness.h"
#include "tests/support/sample_folder.h"
#include "tests/support/table_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_lang_path.h"
#include "ui/diary_list.h"
#include "ui/menu_layout.h"
#include "ui/menu_widgets.h"
#include "ui/option_menus.h"
#include "ui/system_menu.h"
#include "ui/window_classes.h"

class OptionMenuTest : public MenuHarness {
public:
  struct Button {
    const char* name;
    int32_t part;
  };
  static constexpr Button kSystemButtons[] = {{"EXITBTN", 1},    {"SAVEBTN", 20},  {"LOADBTN", 21},
                                              {"SOUNDBTN", 22},  {"CONFIGBTN", 23}, {"DELETEBTN", 24},
                                              {"TITLEBTN", 25},  {"SKIPBTN", 26}};
  static constexpr const char* kSettingsFile = "OSTREL/Quilmarion/systemdata.dat";

protected:
  void SetUp() override {
    MenuHarness::SetUp();
    savedSettings_ = GetSystemData();
    std::vector<std::string> texts(520);
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = "T" + std::to_string(i);
    texts[44] = "%s %d";
    texts[320] = "%s|%s";
    texts[423] = "%d x %d";
    std::vector<const char*> raw;
    for (const std::string& t : texts) raw.push_back(t.c_str());
    dir_.Write(lang_.Relative("text/strSystem.dbin"), MakeTextDbin(raw, true));
    LoadSystemText(lang_);
    RegisterItemListClasses();  // installs the caption calls
    ResetMenuWords();
    MenuOpenedByScript = 0;
    DefineMenu("SYSTEMMENU", [](float x, float y) -> CKrQuiWindowBase* { return MakeSystemMenu(x, y); });
    DefineMenu("SOUNDOPTMENU", [](float x, float y) -> CKrQuiWindowBase* { return MakeSoundMenu(x, y); });
    DefineMenu("EXOPTIONMENU", [](float x, float y) -> CKrQuiWindowBase* { return MakeExMenu(x, y); });
    DefineMenu("EXOPTIONLISTBTNMENU", [](float x, float y) -> CKrQuiWindowBase* {
      return MakeMenu<CKrQuiDiaryListBtn>(WindowBlock().At(x, y), {WindowBlock("DIARYLISTBTN")});
    });
  }
  void TearDown() override {
    WindowDestroyAll();
    if (sampleLayout_) {
      game.menuLayout.Release();
      std::swap(game.menuLayout, heldLayout_);
    }
    ResetMenuWords();
    MenuOpenedByScript = 0;
    GetSystemData() = savedSettings_;
    FreeTextDbs();
    MenuHarness::TearDown();
  }

  // A part in a column of 200 x 40 parts.
  template <class T = CKrQuiWindowBase>
  static T* Part(const char* name, int32_t partId, int32_t row, int32_t buttonNo = 1) {
    return MakeWindow<T>(WindowBlock(name)
                             .Part(partId, buttonNo)
                             .At(40, 60.0f + 50.0f * static_cast<float>(row))
                             .Size(200, 40)
                             .Hit(0, 0, 200, 40)
                             .Anchor(100, 20));
  }
  static void Children(CKrQuiWindowBase* w, const std::vector<CKrQuiWindowBase*>& children) {
    w->AllocChildren(static_cast<int32_t>(children.size()));
    for (size_t i = 0; i < children.size(); ++i) w->SetChild(static_cast<int32_t>(i), children[i]);
    w->BindParts();
  }
  static CKrQuiWindowBase* Caption() {
    return MakeWindow<CKrQuiItemCaption>(WindowBlock("ITEMCAPTION").At(500, 400).Size(400, 100));
  }

  static CKrQuiSystemMenu* MakeSystemMenu(float x, float y) {
    auto* menu = MakeWindow<CKrQuiSystemMenu>(WindowBlock("SYSTEMMENU").At(x, y));
    menu->focusEnabled = 1;
    std::vector<CKrQuiWindowBase*> parts;
    int32_t row = 0;
    for (const Button& b : kSystemButtons) parts.push_back(Part(b.name, b.part, row++));
    parts.push_back(MakeWindow(WindowBlock("SYSTEMBACK").Size(960, 540)));
    parts.push_back(Caption());
    Children(menu, parts);
    return menu;
  }
  static CKrQuiSoundOptionMenu* MakeSoundMenu(float x, float y) {
    auto* menu = MakeWindow<CKrQuiSoundOptionMenu>(WindowBlock("SOUNDOPTMENU").At(x, y));
    menu->focusEnabled = 1;
    Children(menu, {Part<CKrQuiSlider>("BGMSLIDER", kSoundOptBgm, 0), Part<CKrQuiSlider>("SESLIDER", kSoundOptSe, 1),
                    Part<CKrQuiSlider>("VOICESLIDER", kSoundOptVoice, 2),
                    Part<CKrQuiTextState>("AISTATE", kSoundOptCommand, 3),
                    Part<CKrQuiTextState>("DIFFICULTSTATE", kSoundOptDifficulty, 4), Part("EXITBTN", 1, 5),
                    Part("DEFAULTBTN", 27, 6), Caption()});
    return menu;
  }
  static CKrQuiExOptionMenu* MakeExMenu(float x, float y) {
    // The list keeps the cursor; the menu keeps no focus of its own.
    auto* menu = MakeWindow<CKrQuiExOptionMenu>(WindowBlock("EXOPTIONMENU").At(x, y));
    WindowBlock b = WindowBlock("EXOPTIONLIST").At(300, 40).Hit(0, 0, 520, 480);
    b.Params().partValue = 8;
    auto* list = MakeWindow<CKrQuiDiaryListMenu>(b);
    list->focusEnabled = 1;
    Children(menu, {list, Part("EXITBTN", 1, 7, 0), Part("DEFAULTBTN", 27, 8, 0), Caption()});
    return menu;
  }

  // The sample data's layout table in place of the test's own menus: the
  // factory builds each block of its class.
  void UseSampleLayout() {
    ASSERT_FALSE(SampleDataFolder().empty());
    UseLayoutTable();
    RegisterWindowClasses();
    std::swap(game.menuLayout, heldLayout_);
    sampleLayout_ = true;
    ASSERT_TRUE(game.menuLayout.Load((SampleDataFolder() + "/lang/en/text/menudef.csv").c_str(), game.global,
                                     game.texMgr));
  }
  // Where a window stands on the 960 x 540 screen after its last update.
  static float Left(const CKrQuiWindowBase* w) { return w->params.x + w->screenX + w->params.scrollX; }
  static float Top(const CKrQuiWindowBase* w) { return w->params.y + w->screenY + w->params.scrollY; }

  template <class T>
  T* Opened(const char* name) {
    auto* menu = dynamic_cast<T*>(Open(name));
    if (menu != nullptr) Tick(8);  // fully shown
    return menu;
  }
  static CKrQuiItemCaption* CaptionOf(CKrQuiWindowBase* menu) {
    return dynamic_cast<CKrQuiItemCaption*>(menu->FindByName("ITEMCAPTION", 0));
  }
  std::vector<std::string> DialogTexts() const {
    std::vector<std::string> out;
    for (const Dialog& d : Dialogs()) out.push_back(d.message);
    return out;
  }
  std::filesystem::path SettingsPath() const { return std::filesystem::path(dir_.Path()) / kSettingsFile; }
  std::vector<uint8_t> SettingsFile() const { return dir_.Read(kSettingsFile); }

  TempDir dir_;

private:
  MenuLayout heldLayout_{};
  bool sampleLayout_ = false;
  TestLangPath lang_{dir_.Path()};
  EnvVar dataHome_{"XDG_DATA_HOME", dir_.Path().c_str()};
  SystemData savedSettings_{};
};
