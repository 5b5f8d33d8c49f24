// The sample data folder that the program runs on without the game's own
// data, written with the format writers of tests/support. Each kind of file
// the program loads at start, and the title scene, has its part here.
#pragma once

#include <string>

// Writes every part below into the folder (made when missing). False when a
// file cannot be written.
bool WriteSampleData(const std::string& folder);

// Also "pcshader/": the shader list and the sample programs
// (WriteSampleShaders), the mesh sets reading the game's mesh constants.

// "efx/efxlist.txt" naming one effect file, "efx/sample.ite" (the
// definitions kSampleEfxIds of efx_writer.h) and the texture it names,
// "efx/tex/<kSampleEfxTexture>.itp".
bool WriteSampleEffects(const std::string& folder);

// The punctuation sets of "inc/" (those of tests/data/inc) and, in each
// language folder, the system texts "text/strSystem.dbin" (the Japanese
// ones in katakana and kanji).
bool WriteSampleScriptsAndTexts(const std::string& folder);

// The font "system/font.itf" of each language folder (LegibleFont of
// font_writer.h: real letter shapes for ASCII and for the characters of the
// Japanese system texts) and the font's two code dictionaries
// "system/fontdat/sjisutf8.dat" and "utf8sjis.dat".
bool WriteSampleFonts(const std::string& folder);

// The title's menu labels on the icon sheet: strip k spans v = k / 16 to
// (k + 1) / 16, the chosen form in the left half, the other in the right.
struct SampleTitleLabel {
  int strip;
  const char* word;
};
inline constexpr SampleTitleLabel kSampleTitleLabels[] = {{2, "New Game"}, {3, "Continue"}, {4, "Easy"},
                                                         {5, "Normal"},   {6, "Hard"},     {7, "Nightmare"},
                                                         {8, "Quit"}};

// The title: the model "system/title.it3" with the textures its materials
// name (the logo "t_logo" carries the project's name), the 512 x 512 icon
// sheet "system/ti_icon.itp" (the plate and the labels above in the bitmap
// font), the footer "system/cr.itp" with the sample's name, and the plain
// "system/black.itp" and "system/white.itp".
bool WriteSampleTitle(const std::string& folder);

// The HUD's sheets: "system/if_btl.itp", the member banners
// "system/if_mesen.itp" (with the party's names), the game's sprite sheet
// "system/system01.itp", "system/sklicon2.itp", "system/if_win.itp", the
// item icons "system/itmicon1.itp" and the floating words' and timers'
// letters "system/ascii2l.itp" (tests/support/sample_hud_sheets.h).
bool WriteSampleHudSheets(const std::string& folder);

// The menu layout table "text/menudef.tbb" and the menu textures of each
// language folder:
// "system/menucom.itp" and "system/menu_mt1.itp" to "menu_mt4.itp". The
// table holds the test block kSampleMenuBlock: a frame, a title plate, a
// caption, a button, a belt and the nested menu kSampleMenuRows of two rows.
inline constexpr char kSampleMenuBlock[] = "SAMPLEMENU";
inline constexpr char kSampleMenuRows[] = "SAMPLEROWS";
bool WriteSampleMenus(const std::string& folder);

// The seven diary tables of each language folder (a few stories, quests of
// two boards, monsters of two areas, materials of two groups, manual pages,
// record rows, memories of an event and a boss fight) and their definitions
// file "script/inccc3.scp", which includes "inc/sample.h".
bool WriteSampleDiary(const std::string& folder);

// "movie/logo.wmv", the logo movie that start-up plays: a raw movie of
// kSampleLogoFrames 16-bit frames, 128 x 72, the names "Quilmarion" and
// "Kestrova" over a dark ground that a bright bar sweeps across. The
// headless movie service plays raw movies whatever their extension.
inline constexpr int kSampleLogoFrames = 12;
bool WriteSampleMovies(const std::string& folder);
// Replaces "movie/logo.wmv" with the same bar sweep encoded as a real movie
// (Windows Media Video 8 and Windows Media Audio 2 in ASF, 60 frames a
// second so that it lasts as many frame steps as the raw one, with a tone) for the decoding movie service; the generator
// writes this one, the tests' data keeps the raw movie.
bool WriteSampleEncodedLogo(const std::string& folder);

// The game tables the resource load reads: the item table, the shops and
// the player characters, whose one motion-script path is "chr/pc01.mtd" and
// whose entry 0 is made from the status entry "pc01" with the kind
// "pc01:pc01".
bool WriteSampleTables(const std::string& folder);

// The character definition files, in binary form: "chr/pc01.mtb" for the
// player characters' motion-script path (the path with its last character
// replaced by "b") and the monster file "chr/e0101.mtb", each holding one
// kind named as its file, whose animations "ANI_WAIT", "ANI_WALK",
// "ANI_RUN", "ANI_ATK0", "ANI_DAMAGE" and "ANI_DEAD" (for the party kind
// also "ANI_STEP_F", "ANI_STEP_B" and "ANI_GUARD"; for the monster
// "ANI_ATK1", "ANI_KNOCKDOWN" and "ANI_DEAD2") each start the motion of
// their name (its 30 frames, forward at one frame a tick) and wait out 30
// frames (the leader's "ANI_ATK0" and the monster's "ANI_ATK1" first start
// the hit sphere of the effect kSampleEfxIds[0] at the attacker's feet; the
// monster's attack, which outranks its other animations, and its hit
// reactions then change back to "ANI_WAIT" and its fall to "ANI_DEAD2",
// lying still; the party kinds' models carry a hit sphere that the
// monster's attack reaches; "ANI_WAIT"
// first sets its label to kSampleWaitLabel
// and the act flag kSampleWaitActFlag on both layers, and takes the flag
// off again once the wait is over; the steps hold their layer by its
// attack flag while they wait); the monster's model "chr/enemy/e0101/e0101.it3",
// whose node "body" is a targetable hit sphere; and the monster's kind face picture
// "chr/enemy/e0101/f_e0101.itp".
inline constexpr int kSampleWaitLabel = 1;
// An act flag bit that nothing of the game reads.
inline constexpr unsigned kSampleWaitActFlag = 0x10000000u;
bool WriteSampleCharacters(const std::string& folder);

// The monster kind "e0101" (type code 0x100001, a rule-table monster): its
// row in the status table "text/status.tbb" of each language folder (with
// an experience range; the leader's row gives the reference range), the
// header "script/inccc.scp" including "inc/sample.h", which defines its id
// text as its type code, and its script-AI file "text/e0101.sab" (targeting
// mode 1; a main rule that approaches from beyond 2.5 units, one that
// attacks by "ANI_ATK1" within them and chains into a retreat).
bool WriteSampleMonsterKind(const std::string& folder);

// "title_quit.input": scripted input that waits for the logo movie and the
// title, then moves the menu cursor down to quit and confirms.
inline constexpr char kTitleQuitInput[] = "title_quit.input";
// Continue from the title, move in the slot dialog, close it with "Back",
// then quit from the title's menu.
inline constexpr char kTitleContinueInput[] = "title_continue.input";
// Continue from the title, pick slot 1 in the slot dialog and confirm: the
// game saved there goes on.
inline constexpr char kContinueInput[] = "continue.input";
// A new game from the title; smp01 is loaded when the leader is held to
// walk north ("UP") from poll kWalkFirstPoll to kWalkLastPoll, into the
// exit to smp02 and on a little there (the key held across the change),
// and then stands.
inline constexpr char kWalkInput[] = "walk.input";
inline constexpr int kWalkFirstPoll = 150;
inline constexpr int kWalkLastPoll = 490;
// A new game; the leader turns south from poll kFightFirstPoll to the
// monster on smp01, strikes once (the left button) at kFightFirstClick as
// the monster comes within reach, lets the monster attack, and from
// kFightSeriesClick clicks the attack every 20 polls up to kFightLastPoll,
// then stands.
inline constexpr char kFightInput[] = "fight_one_monster.input";
inline constexpr int kFightFirstPoll = 150;
inline constexpr int kFightFirstClick = 170;
inline constexpr int kFightSeriesClick = 300;
inline constexpr int kFightLastPoll = 900;
// A new game; the leader is held right ("RIGHT") from poll kMovesFirstPoll
// for 30 polls, to kMovesAvoidPoll, where "Avoid" (the space key) is
// pressed once: it stands, runs east, then steps forward.
inline constexpr char kLeaderMovesInput[] = "leader_moves.input";
inline constexpr int kMovesFirstPoll = 150;
inline constexpr int kMovesAvoidPoll = kMovesFirstPoll + 30;
// The camp's system menu on a new game: the music level from 4 to 2 in the
// sound options, the extra options, a save into the first slot and back to
// the title.
inline constexpr char kCampOptionSaveInput[] = "camp_option_save.input";
// "walk.input" to smp02, then north from poll kCampJoinFirstPoll to
// kCampJoinLastPoll into smp02's event box, where the second member joins;
// the camp at poll kCampOpenPoll, the party menu from its button, one swap
// of the two members, "Back" twice; the run then goes on to its frame limit.
inline constexpr char kCampInput[] = "camp.input";
inline constexpr int kCampJoinFirstPoll = 560;
inline constexpr int kCampJoinLastPoll = 620;
inline constexpr int kCampOpenPoll = 760;
// A new game; "ItemMenu" (I), whose block the sample menu table once lacked:
// the item menu opens, the presses once meant for the camp's key-config
// button work its list, and "Back" closes it; the walk north to smp02,
// then the camp's system menu saves into the first slot at poll
// kMissingMenusSavePoll; the run goes on to its limit.
inline constexpr char kMissingMenusInput[] = "missing_menus.input";
inline constexpr int kMissingMenusSavePoll = 840;
bool WriteSampleInput(const std::string& folder);
// The slot dialog's picture of an empty slot "system/icon_new.png" and the
// thumbnails of saves made without one, "system/icon0.png" and
// "system/icon_as.png" (autosaves), 256 x 144.
bool WriteSampleSaveIcons(const std::string& folder);
// "text/puzzle.dat" in both languages, one puzzle of each kind, and the
// pictures it names.
bool WriteSamplePuzzles(const std::string& folder);

// The sample maps "smp01" and "smp02" ("map/<name>/<name>.it3", the
// arrangement "<name>.arb" of each language folder, "map/entry/<name>.ent"
// and "<name>.evb") with their textures, and "script/system.bin": a new
// game ("gamestart") loads smp01, whose arrival enables its entry 1, the
// exit across its north end to smp02's entry 0; arriving on smp02 hides its
// node "pillar", and its event box north of the arrival sets flags 413 and
// 414 and joins the second member (of the leader's kind) to the party.
bool WriteSampleMaps(const std::string& folder);
// smp01 also places a monster of the kind e0101, "slime" (display number 7),
// on the floor at x, y; its arrangement lists the definition file
// "chr/e0101.mtd" that the monster binds.
inline constexpr float kSampleMonsterAt[2] = {0.0f, -4.0f};
// smp02's slime, in the corner farthest from the arrival, clear of both
// walls by more than its size (1.2, up to 1.25 times that as its scale
// varies); random monsters of its kind pop near the party there, one at a
// time, with the limits a map without its own gets.
inline constexpr float kSampleCornerMonsterAt[2] = {3.5f, 15.5f};
