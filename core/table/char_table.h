// The player-character, skill, equipment, character status and map tables.
// The game object owns each of them for the whole run; the fixed areas (the
// player characters, skills and equipment) are its own, the others are
// blocks that every loader releases before it reads the table again.
#pragma once

#include <cstdint>

#include "core/table/csv_table.h"
#include "core/table/record_block.h"

class CCharMgr;
class LangPath;
struct ModelNode;

// ---- player characters ----------------------------------------------------

constexpr int32_t kPcCount = 10;
constexpr uint32_t kPcEntryBytes = 116;  // in the file: the parameters, then a 0 word
constexpr uint32_t kPcParamBytes = 112;
constexpr uint32_t kPcTableBytes = kPcCount * kPcEntryBytes;

struct PartyCharacterSlot {
  // The character's name (NUL-terminated, compared within these bytes) and
  // the parameters the player code reads, as the file has them.
  uint8_t params[kPcParamBytes];
  CCharMgr* character;  // the character's object while one exists
};

struct PcTable {
  PartyCharacterSlot entries[kPcCount];
  int32_t current;  // the current player character; -1 none
};

// What reading the table asks of the character and map subsystems.
class MotionScriptHost {
public:
  // Whether a character set of the name is loaded.
  virtual bool IsCharSetLoaded(const char* name) = 0;
  // Adds a motion-script reader to the game's pool and reads the script at
  // the data path (relative to the base folder, checked to stay inside it).
  virtual void AddMotionScript(const char* path) = 0;
  // Rebuilds the list of system motion names from the readers.
  virtual void RebuildSystemMotionNames() = 0;

protected:
  ~MotionScriptHost() = default;
};

// Reads "text/pc.tbl" of the language folder (opened as ".tbb"): a count
// byte, the motion-script paths (a length byte and the characters each), then
// a packed block of kPcTableBytes. The motion script of every character set
// not loaded yet is read through the host (which may be null); paths that are
// absolute or hold ".." are skipped. The table is zeroed first and `current`
// becomes -1. 1 when the table was read, else 0.
int LoadPcTable(LangPath& lang, PcTable* table, MotionScriptHost* host);

// ---- skills ---------------------------------------------------------------

constexpr int32_t kSkillCount = 199;
constexpr int32_t kSkillTopLevel = 3;      // a member's skill levels run from 0
constexpr int32_t kSkillMostUses = 99999;  // the count of a skill's uses stops here
// The most SP cost a record holds: a hundred full gauges, never payable, its
// hundredfold far inside 32 bits.
constexpr int32_t kSkillMostSpCost = 10000;

struct SkillRecord {
  char name[68];  // NUL-terminated
  int32_t nextExp[3];  // experience of the next level, by the current level
  float levelFactor;   // the skill factor is 1 + (level - 1) x this
  int32_t id;          // the key, taken as unsigned, the records are sorted by
  int32_t levelIds[2];  // the skill it becomes at levels 2 and 3; -1 none
  int32_t spCost;       // x 100 from the party's SP gauge
  int32_t iconNo;
  uint32_t word26;
  int32_t ratings[4];  // POWER, STUN, RANGE and AREA, 0 to 10, shown by the skill menus
  char description[64];  // NUL-terminated
};
static_assert(sizeof(SkillRecord) == 188);

struct SkillArea {
  SkillRecord records[kSkillCount];
};

// Reads "text/skill.tbl" of the language folder (opened as ".tbb"): a word,
// then a packed block of the records, which are then sorted by id as an
// unsigned key; every name and description ends in a NUL within its field.
// The area is zeroed first. 1 when the records were read, else 0.
int LoadSkillTable(LangPath& lang, SkillArea* area);
// Binary search for an id 0 to 198; null when there is none.
const SkillRecord* FindSkill(const SkillArea& area, int32_t id);

// ---- equipment ------------------------------------------------------------

constexpr int32_t kEquipCount = 320;

struct EquipRecord {
  uint16_t itemId;  // 0xFFFF: the owner's default record
  int8_t owner;     // character number
  uint8_t slotKind;  // 0 armour, 1 weapon, 3 accessory, 4 attachment
  char nodeName[20];  // the node the record attaches to; not always terminated
  // Begins with the model's name (not always terminated); an attachment
  // record's first byte is its attachment slot.
  uint8_t data[24];
};
static_assert(sizeof(EquipRecord) == 48);

struct EquipArea {
  EquipRecord records[kEquipCount];
};

// Reads the equipment table at the path (the base folder's "text/equip.tbl",
// opened as ".tbb"): a record count, then a packed block of the records. The
// area is zeroed first. 1 when the records were read, else 0.
int LoadEquipTable(const char* path, EquipArea* area);

// ---- character status -----------------------------------------------------

struct StatusRecord {
  uint32_t charId;
  float hpMin, hpMax;
  float strMin, strMax;
  float defMin, defMax;
  float expMin, expMax;
  float topSpeed;
  float acceleration;
  float deceleration;
  float turnSpeed;
  float walkMul;
  float runMul;
  float mapSize;
  float shadowSize;
  float weight;
  float reactDistance;
  float loseSightDistance;
  float viewAngle;
  float blindAngle;
  float actionRange;
  float levelCorrection;
  uint32_t stunResist;
  uint32_t stunDecrease;
  uint32_t stunDecreaseStunned;
  uint32_t deathEffect;
  uint32_t weakEffect;
  float activeStart;
  float activeEnd;
  uint16_t loseSightTime;
  uint16_t stunDefence;
  uint8_t attrValues[6];
  uint16_t dropItem;
  uint16_t dropChance;
  uint16_t rareItem;
  uint16_t rareChance;
  uint16_t rareItem2;
  uint16_t rareChance2;
  char idText[10];
  char name[24];
  char deathEffectNode[64];
  uint8_t level;
  uint8_t sizeClass;
  uint8_t deathJump;
  uint8_t dropMin;
  uint8_t dropMax;
  uint8_t vanishAtEnd;
  uint8_t attrKinds[6];
  char scriptAi[9];
  uint8_t reserved[3];
  uint32_t money;
};
static_assert(sizeof(StatusRecord) == 272);

// Tag "ItemData".
struct StatusTable : RecordBlock<StatusRecord> {
  void Release() { Free(); }
};

// Reads "text/status.csv": one record per row after row 0 that is not a
// comment, in order. Texts are cut to their fields. 1 when a record was
// read, else 0.
int LoadStatusTable(LangPath& lang, StatusTable* table);
// The first record of the character id, or null.
const StatusRecord* FindStatusRecord(const StatusTable& table, uint32_t id);

// ---- maps -----------------------------------------------------------------

struct MapNameRecord {
  int32_t id;
  const char* name;   // column 1
  const char* name2;  // column 2
};

// Tag "mapnamedat".
struct MapNameTable : RecordBlock<MapNameRecord> {
  CsvTable csv;  // the cells the names point into

  void Release();
};

// Reads "text/mapname.csv": one record per data row. 1 or 0.
int LoadMapNameTable(LangPath& lang, MapNameTable* table);

// What the map-connection table asks of the model subsystem.
class MapModelLoader {
public:
  // A model node built from the model file of the name, ready to draw; null
  // when it cannot be had.
  virtual ModelNode* LoadModel(const char* name) = 0;
  virtual void ReleaseModel(ModelNode* model) = 0;

protected:
  ~MapModelLoader() = default;
};

struct Map3DConRecord {
  int32_t id;         // column 0
  ModelNode* model;   // from the model named in column 2; null when none
  float values[5];    // columns 3 to 7
  int32_t value;      // column 1
};

// Tag "Map3DCon".
struct Map3DConTable : RecordBlock<Map3DConRecord> {
  // Releases the models through the loader they came from.
  void Release(MapModelLoader* models);
};

// Reads "text/map3dcon.csv": one record per data row, its model built
// through the loader (none when the loader is null). 1 or 0.
int LoadMap3DConTable(LangPath& lang, Map3DConTable* table, MapModelLoader* models);
