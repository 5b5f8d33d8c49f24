// The entry-point and event-box queries: turned boxes with their margins,
// cylinders held by their squared radius, the entering latch, names and the
// enabled words.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "field/ent_base.h"
#include "field/event_box.h"
#include "tests/support/point_at.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kQuarterPi = 0.7853982f;

// Fields not set here stay zero. The centre sits at (10, 20, 1), away from the origin, so a query
// that failed to subtract it would miss the points the tests place near it.
EntryPoint EntryArea(float angle, float halfX, float halfY, float height) {
  EntryPoint e{};
  e.enabled = 1;
  e.centre[0] = 10.0f;
  e.centre[1] = 20.0f;
  e.centre[2] = 1.0f;
  e.halfX = halfX;
  e.halfY = halfY;
  e.height = height;
  e.angle = angle;
  return e;
}

// The record stands at the origin with its entered word at zero. For a cylinder, sizeX is compared
// with the squared distance from the axis, so 9 means a radius of 3. snprintf keeps the name
// terminated even when it has to cut it.
EventBoxRecord Box(const char* name, int32_t shape, float sizeX, int32_t kind = 0) {
  EventBoxRecord b{};
  std::snprintf(b.name, sizeof b.name, "%s", name);
  b.kind = kind;
  b.enabled = 1;
  b.shape = shape;
  b.sizeX = sizeX;
  b.sizeY = 1.0f;
  b.height = 2.0f;
  return b;
}

TEST(EntBaseTest, TurnedBoxesHoldPointsWithinTheirMargins) {
  // Offsets are relative to the centre, and a result is the index 0 or -1. At an eighth turn the
  // long axis runs along (1, -1): offset (2, -2) lies 2.83 along it, inside halfX 4, while (2, 2)
  // lies 2.83 across it, outside halfY 1. Offset (3.182, -3.182) lies 4.5 along it and misses.
  const struct {
    const char* what;
    EntryPoint entry;
    Vec4 offset;
    float margin, range;
    int32_t hit, hitRange;
  } cases[] = {
      {"turned a quarter: along y", EntryArea(kHalfPi, 4, 1, 2), At(0, 3.5f, 0.5f), 0, 0, 0, 0},
      {"turned a quarter: along x", EntryArea(kHalfPi, 4, 1, 2), At(3.5f, 0, 0.5f), 0, 0, -1, -1},
      {"turned an eighth: turned forward", EntryArea(kQuarterPi, 4, 1, 2), At(2, -2, 1), 0, 0, 0, 0},
      {"turned an eighth: the other diagonal", EntryArea(kQuarterPi, 4, 1, 2), At(2, 2, 1), 0, 0, -1, -1},
      {"turned an eighth: past the long side", EntryArea(kQuarterPi, 4, 1, 2), At(3.182f, -3.182f, 1), 0, 0, -1, -1},
      {"on the bound", EntryArea(0, 4, 1, 2), At(4, 1, 2), 0, 0, 0, 0},
      {"within the margin", EntryArea(0, 4, 1, 2), At(4.5f, -1.5f, -0.5f), 0.5f, 0.5f, 0, 0},
      {"below by more than the range", EntryArea(0, 4, 1, 2), At(0, 0, -0.8f), 1.0f, 0.5f, 0, -1},
      {"above within the range only", EntryArea(0, 4, 1, 2), At(0, 0, 2.8f), 0.5f, 1.0f, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<EntryPoint> records{c.entry};
    EntBase table;
    table.records = records.data();
    table.count = 1;
    const Vec4 p = At(10.0f + c.offset.x, 20.0f + c.offset.y, 1.0f + c.offset.z);
    // Height is measured up from the centre, so height 2 covers offsets 0 to 2, bounds included.
    // HitTest stretches that by the margin and HitTestRange by the range: at offset 2.8, a margin
    // of 0.5 ends at 2.5 and misses, while a range of 1 ends at 3 and hits.
    EXPECT_EQ(table.HitTest(&p, c.margin, 0), c.hit);
    EXPECT_EQ(table.HitTestRange(&p, c.margin, c.range, 0), c.hitRange);
  }
}

TEST(EntBaseTest, SkipsDisabledEntriesAndStartsAtTheStartIndex) {
  std::vector<EntryPoint> records{EntryArea(0, 1, 1, 2), EntryArea(0, 1, 1, 2), EntryArea(0, 1, 1, 2)};
  records[0].enabled = 0;
  EntBase table;
  table.records = records.data();
  table.count = 3;
  // All three areas hold this point, so the answer depends only on the enabled words and the start
  // index.
  const Vec4 p = At(10, 20, 1);
  EXPECT_EQ(table.HitTest(&p, 0, 0), 1);
  EXPECT_EQ(table.HitTest(&p, 0, 2), 2);
  // Record 2 still exists in the vector and would hold the point, so -1 here shows that the search
  // is bounded by count.
  table.count = 2;
  EXPECT_EQ(table.HitTest(&p, 0, 2), -1) << "a start equal to count";
}

TEST(EvBoxTest, ACylinderHoldsItsSquaredRadiusStrictlyWhateverTheMargin) {
  const struct {
    float x, margin;
    // With sizeX 9, x = 2.9 gives 8.41 and is inside; x = 3 gives exactly 9 and is outside,
    // because the comparison is strict. A margin of 5 changes neither result.
    int32_t hit;
  } cases[] = {{2.9f, 0, 0}, {3.0f, 0, -1}, {2.9f, 5, 0}, {3.0f, 5, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " margin " << c.margin);
    std::vector<EventBoxRecord> records{Box("c", kEvBoxShapeCylinder, 9.0f)};
    EvBox table;
    table.records = records.data();
    table.count = 1;
    const Vec4 p = At(c.x, 0, 1);
    EXPECT_EQ(table.HitTest(-1, 0, &p, c.margin), c.hit);
    // HitTest marks a cylinder it hits as entered, and CheckEnter would then report -1, so the
    // latch is reset between the two queries.
    records[0].entered = 0;
    EXPECT_EQ(table.CheckEnter(&p, c.margin, 0, 0), c.hit);
  }
  // The margin widens the height only.
  std::vector<EventBoxRecord> records{Box("c", kEvBoxShapeCylinder, 9.0f)};
  EvBox table;
  table.records = records.data();
  table.count = 1;
  // Height 2 with a margin of 0.5 reaches from -0.5 to 2.5, both ends included; with 0.4 it stops
  // at 2.4. The second query still hits although the first one marked the cylinder, so HitTest
  // does not consult the latch.
  const Vec4 below = At(0, 0, -0.5f), above = At(0, 0, 2.5f);
  EXPECT_EQ(table.HitTest(-1, 0, &below, 0.5f), 0);
  EXPECT_EQ(table.HitTest(-1, 0, &above, 0.5f), 0);
  EXPECT_EQ(table.HitTest(-1, 0, &above, 0.4f), -1);
}

class EvBoxTable : public testing::Test {
protected:
  // The table only borrows the vector's storage. The pointer is taken after the move, and anything
  // that reallocates records later must bind the table again.
  void Use(std::vector<EventBoxRecord> r) {
    records = std::move(r);
    table.records = records.data();
    table.count = static_cast<int32_t>(records.size());
  }
  std::vector<EventBoxRecord> records;
  EvBox table;
};

TEST_F(EvBoxTable, EnteringReportsOnceUntilThePointHasBeenOutside) {
  Use({Box("a", kEvBoxShapeBox, 1), Box("b", kEvBoxShapeCylinder, 4)});
  const Vec4 in = At(0, 0, 1), out = At(50, 0, 1);
  // The search stops at the first newly entered box, so "b" is not yet marked although it holds
  // the point too; starting at index 1 then reports it.
  EXPECT_EQ(table.CheckEnter(&in, 0, 0, 0), 0);
  EXPECT_EQ(table.CheckEnter(&in, 0, 1, 0), 1) << "callers go on from the next index";
  EXPECT_EQ(table.CheckEnter(&in, 0, 0, 0), -1) << "both still entered";
  EXPECT_EQ(table.CheckEnter(&in, 0, 0, 1), 0) << "peeking reports what holds the point";
  EXPECT_EQ(table.CheckEnter(&out, 0, 0, 0), -1);
  EXPECT_EQ(records[0].entered, 0u);
  EXPECT_EQ(records[1].entered, 0u);
  EXPECT_EQ(table.CheckEnter(&in, 0, 0, 1), 0);
  EXPECT_EQ(records[0].entered, 0u) << "a peek marks nothing";
  EXPECT_EQ(table.CheckEnter(&in, 0, 0, 0), 0) << "reported again after one call outside";

  // A disabled box is neither reported nor touched.
  records[0].enabled = 0;
  // 7 is neither the 1 of a mark nor the 0 of a clear, so a write of either kind would show.
  records[0].entered = 7;
  EXPECT_EQ(table.CheckEnter(&out, 0, 0, 0), -1);
  EXPECT_EQ(records[0].entered, 7u);
  EXPECT_EQ(table.HitTest(-1, 0, &in, 0), 1);
}

TEST_F(EvBoxTable, HitTestMarksCylindersEnteredAndBoxesNot) {
  // The three records share a kind and all reach the point by size, which leaves shape and start
  // index to decide the results.
  Use({Box("box", kEvBoxShapeBox, 1, 6), Box("cyl", kEvBoxShapeCylinder, 4, 6), Box("odd", 2, 4, 6)});
  const Vec4 in = At(0, 0, 1);
  EXPECT_EQ(table.HitTest(6, 0, &in, 0), 0);
  EXPECT_EQ(records[0].entered, 0u);
  EXPECT_EQ(table.HitTest(6, 1, &in, 0), 1);
  EXPECT_EQ(records[1].entered, 1u);
  EXPECT_EQ(table.HitTest(6, 2, &in, 0), -1) << "a shape other than 0 and 1 holds nothing";
  EXPECT_EQ(table.HitTest(5, 0, &in, 0), -1) << "another kind";
  // The box is reported as new even though HitTest already found it, because that call left its
  // entered word at 0.
  EXPECT_EQ(table.CheckEnter(&in, 0, 0, 0), 0);
  EXPECT_EQ(table.CheckEnter(&in, 0, 1, 0), -1) << "the cylinder is already entered";
  EXPECT_EQ(table.HitTest(6, 3, &in, 0), -1) << "a start equal to count";
}

TEST_F(EvBoxTable, NamesFindTheFirstRecordAndSwitchItsEnabledWord) {
  Use({Box("lift", 0, 1), Box("door", 0, 1), Box("door", 0, 1)});
  // No terminator is left in this name, so a comparison must stop at the field's end. 32 letters
  // match it, while 31 differ at the last byte, where the searched name has its terminator.
  std::memset(records[0].name, 'x', sizeof records[0].name);  // fills its field
  EXPECT_EQ(table.FindIndex("door"), 1);
  EXPECT_EQ(table.FindByName("door"), &records[1]);
  EXPECT_EQ(table.FindIndex("Door"), -1) << "names compare exactly";
  EXPECT_EQ(table.FindIndex(std::string(32, 'x').c_str()), 0);
  EXPECT_EQ(table.FindIndex(std::string(31, 'x').c_str()), -1);
  EXPECT_EQ(table.FindByName("gone"), nullptr);

  EXPECT_EQ(table.SetEnabledByName("door", 0), 1);
  EXPECT_EQ(records[1].enabled, 0u);
  EXPECT_EQ(records[2].enabled, 1u);
  EXPECT_EQ(table.SetEnabledByName("gone", 0), 0);
  // The word is stored as given, not reduced to 0 or 1. The return value tells whether the index
  // was in range: 3 equals count and is refused, as is -1.
  EXPECT_EQ(table.SetEnabled(2, 5), 1);
  EXPECT_EQ(records[2].enabled, 5u);
  EXPECT_EQ(table.SetEnabled(3, 0), 0);
  EXPECT_EQ(table.SetEnabled(-1, 0), 0);

  for (auto& r : records) r.entered = 1;
  EXPECT_EQ(table.ClearEntered(), 1);
  for (auto& r : records) EXPECT_EQ(r.entered, 0u);

  EvBox empty;
  EXPECT_EQ(empty.FindIndex("door"), -1);
  EXPECT_EQ(empty.FindByName("door"), nullptr);
  EXPECT_EQ(ClearCountedTable(table), 1);
  EXPECT_EQ(table.records, nullptr);
  EXPECT_EQ(table.count, 0);
}

}  // namespace
