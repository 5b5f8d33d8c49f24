// The texture manager's slots: creation and its formats, names, references,
// keep levels, idleness, binding and the queries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/graphics/texture/texture_fixture.h"

namespace gpu = platform::gpu;
namespace hl = platform::gpu::headless;

namespace {

// The tests create slots through tex and then look straight into its parallel tables, where one
// slot index leads to the name, reference count, keep mark and record. The headless device's trace
// and live object count show what was made or left behind. Frame counter, default texture and bind
// cache are shared through gs, and the default texture already holds slot 0 when a test starts.
// Steps within a test build on each other, so their order matters.
class TexMgrTest : public TextureTest {
protected:
  TexSlot Make(const char* name, int32_t format = 0) { return tex->Create(name, 4, 4, nullptr, nullptr, format, 0); }
};

TEST_F(TexMgrTest, CreateSharesByNameAndMakesEachFormat) {
  const TexSlot white = gs->white_texture;
  ASSERT_EQ(white, 0);
  // The size asked for is ignored when the name is present, so the width below is still 32. Unlike
  // LoadFile, Create adds no reference here.
  EXPECT_EQ(tex->Create("WHITE", 8, 8, nullptr, nullptr, 0, 0), white);  // present: same slot
  EXPECT_EQ(tex->refs_[white], 1);                                       // count unchanged
  EXPECT_EQ(tex->GetWidth(white), 32);

  struct Case {
    // Formats 9 and 15 give depth textures with no source description, hence -1 twice. Format 8
    // gives 2048 x 2048 whatever size is asked for. Target kind 1 stands for both format 1 and the
    // depth formats, so it does not tell them apart.
    int32_t format;
    const char* texture;  // the device texture as the trace shows it
    uint8_t target_kind;
    int32_t kind, subformat;  // the source description
  } cases[] = {
      {0, "4x4 RGBA8 bind=SR", 0, 4, 3},      {1, "4x4 RGBA8 bind=SR|RT", 1, 5, 5},
      {2, "4x4 RGBA8 bind=SR|RT", 2, 5, 5},   {3, "4x4 RGBA8 bind=SR", 0, 4, 3},
      {7, "4x4 RGBA8 bind=SR|RT", 2, 5, 5},   {8, "2048x2048 RGBA8 bind=SR|RT", 2, 5, 5},
      {9, "4x4 R24G8 bind=SR|DS", 1, -1, -1}, {10, "4x4 RGBA8 bind=SR", 0, 5, 5},
      {14, "4x4 RGBA8 bind=SR|RT", 2, 5, 5},  {15, "4x4 R24G8 bind=SR|DS", 1, -1, -1},
  };
  for (const Case& c : cases) {
    // Cleared for each case so that entry 0 is the creation of this case's texture.
    hl::ClearTrace();
    // A name for each format, as a repeated one would return the earlier slot and create nothing.
    const std::string name = "f" + std::to_string(c.format);
    const TexSlot slot = Make(name.c_str(), c.format);
    ASSERT_GE(slot, 0) << c.format;
    ASSERT_FALSE(hl::Trace().empty());
    // Only the start is compared, because the detail goes on with the object's number.
    EXPECT_EQ(hl::Trace()[0].detail.substr(0, std::strlen(c.texture)), c.texture) << c.format;
    EXPECT_EQ(Record(slot).target_kind, c.target_kind) << c.format;
    EXPECT_EQ(Record(slot).desc.kind, c.kind) << c.format;
    EXPECT_EQ(Record(slot).desc.subformat, c.subformat) << c.format;
    EXPECT_EQ(Record(slot).desc.layout, 0) << c.format;
  }
  // Compressed formats only come from files; codes above 15 make nothing.
  for (int32_t format : {11, 12, 13, 16, -1}) EXPECT_EQ(Make("bad", format), -1) << format;
  EXPECT_EQ(tex->FindByName("bad"), -1);
  EXPECT_EQ(Make(""), -1);
}

TEST_F(TexMgrTest, PlanesBecomeRgbaAndMipChainsAreGenerated) {
  // Blue, green, red in the colour plane; alpha first of each alpha triple.
  const uint8_t colour[4 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const uint8_t alpha[4 * 3] = {100, 0, 0, 101, 0, 0, 102, 0, 0, 103, 0, 0};
  const TexSlot a = tex->Create("planes", 2, 2, colour, alpha, 0, 0);
  // Pixel 0 takes colour {1, 2, 3} in reverse and alpha 100, giving {3, 2, 1, 100}.
  EXPECT_EQ(Rgba8(a), (std::vector<uint8_t>{3, 2, 1, 100, 6, 5, 4, 101, 9, 8, 7, 102, 12, 11, 10, 103}));
  EXPECT_EQ(Record(a).alpha_plane, 1);
  EXPECT_EQ(Record(a).desc.subformat, kSub4444);
  // The record's copies keep the planes as they were passed, with blue first, and not the
  // converted pixels.
  EXPECT_EQ(std::memcmp(Record(a).pixel_copy, colour, 12), 0);
  EXPECT_EQ(std::memcmp(Record(a).alpha_copy, alpha, 12), 0);
  const TexSlot opaque = tex->Create("opaque", 2, 2, colour, nullptr, 0, 0);
  EXPECT_EQ(Rgba8(opaque)[3], 255);
  EXPECT_EQ(Record(opaque).alpha_copy, nullptr);

  hl::ClearTrace();
  const TexSlot mipped = tex->Create("mipped", 2, 2, colour, alpha, 0, kTexFlagMips);
  // With mips the texture also gets the render target binding, which a plain format 0 texture
  // lacks, because the device renders the smaller levels. The mip count 0 asks for the full chain.
  EXPECT_EQ(hl::Trace()[0].detail,
            "2x2 RGBA8 mips=0 bind=SR|RT -> #" + std::to_string(hl::ObjectId(Record(mipped).texture)));
  // Red is (3 + 6 + 9 + 12) / 4 = 7.5, which becomes 8; alpha is 406 / 4 = 101.5, which becomes
  // 102.
  EXPECT_EQ(hl::Contents(Record(mipped).texture, 1), (std::vector<uint8_t>{8, 7, 6, 102}));  // rounded means
}

TEST_F(TexMgrTest, SixteenBitTexturesFillOnlyTheRowsOfTheScreen) {
  // One row less than the texture's three, and set before Create, which fills the rows.
  host.SetScreenHeight(2);
  // 5-6-5: pure red, pure green, pure blue, white.
  const uint8_t pixels[4 * 3 * 2] = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF, 0x00, 0xF8, 0xE0, 0x07,
                                     0x1F, 0x00, 0xFF, 0xFF, 0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF};
  // Pixels are little-endian words: 0x00, 0xF8 is 0xF800, whose five red bits are all set and
  // widen to 255.
  const TexSlot slot = tex->Create("rgb565", 4, 3, pixels, nullptr, 3, 0);
  const std::vector<uint8_t> rgba = Rgba8(slot);
  ASSERT_EQ(rgba.size(), 48u);
  EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 16),
            (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}));
  // Two rows of four pixels at four bytes take 32 bytes, so the third row starts there.
  EXPECT_EQ(std::vector<uint8_t>(rgba.begin() + 32, rgba.end()), std::vector<uint8_t>(16, 0));  // third row left out
}

TEST_F(TexMgrTest, NamesAreCutToNineAndFoundWithoutCase) {
  const TexSlot slot = Make("abcdefghijk");
  EXPECT_STREQ(tex->names_[slot], "abcdefghi");
  // The name searched for is not cut, so eleven characters never match the nine that were stored;
  // a lookup needs the cut name.
  EXPECT_EQ(tex->FindByName("abcdefghijk"), -1);
  EXPECT_EQ(tex->FindByName("ABCDEFGHI"), slot);
  const TexSlot abc = Make("abc");
  EXPECT_EQ(tex->FindByName("ABC"), abc);
  // Free slots have empty names, so an empty search must be refused and not match the first free
  // one.
  EXPECT_EQ(tex->FindByName(""), -1);
  EXPECT_EQ(tex->FindByName(nullptr), -1);

  // Rename keeps names unique; SetName does not ask.
  tex->Rename(abc, "abcdefghi");
  // The new name belongs to another slot, so the old one stays.
  EXPECT_STREQ(tex->names_[abc], "abc");
  tex->Rename(abc, "Renamed");
  EXPECT_EQ(tex->FindByName("renamed"), abc);
  tex->Rename(-1, "x");
  tex->SetName(abc, "delresev");
  tex->SetName(slot, "delresev");
  // Names set this way can be double, and the search then stops at the lowest slot.
  EXPECT_EQ(tex->FindByName("delresev"), std::min(abc, slot));  // the first of the two
  tex->SetName(-1, "x");
  EXPECT_EQ(tex->FindByName("x"), -1);
}

// Both kinds of slash end a folder, and only the last dot of the last component starts an
// extension, so "a/b\c.d/e" gives "e". A dot in first place is part of the name. Names are not cut
// to nine here; that happens when a slot stores them.
TEST(MakeTexName, TakesTheLastComponentWithoutItsExtension) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"data/tex/a.b.itp", "a.b"},
      {"dir/noext", "noext"},
      {"DIR\\Mixed.ITP", "Mixed"},
      {"dir/.hidden", ".hidden"},
      {"a/b\\c.d/e", "e"},
      {"", ""},
      {"dir/", ""},
      {"longername12345.itp", "longername12345"},
  };
  for (const Case& c : cases) {
    char out[64];
    MakeTexName(out, c.path);
    EXPECT_STREQ(out, c.name) << c.path;
  }
  char small[4];
  MakeTexName(small, "dir/abcdef.itp");
  // Four bytes hold three characters and the closing zero.
  EXPECT_STREQ(small, "abc");
}

TEST_F(TexMgrTest, ReleaseCountsReferencesAndForces) {
  const TexSlot slot = Make("counted");
  tex->refs_[slot] = 3;
  // Without force a release only takes one reference off, and the texture stays until none is
  // left.
  EXPECT_EQ(tex->Release(slot, 0), 2);
  EXPECT_NE(Record(slot).texture, nullptr);
  // Force frees the texture although two references remain.
  EXPECT_EQ(tex->Release(slot, 1), 0);
  EXPECT_EQ(tex->FindByName("counted"), -1);
  EXPECT_EQ(Record(slot).texture, nullptr);
  EXPECT_EQ(Record(slot).desc.kind, -1);
  struct Case {
    TexSlot slot;
    // Force does not help an invalid slot, and a slot that is already free is refused like one
    // outside the table. The live count taken below shows that no refusal frees an object.
    int32_t force;
  } refused[] = {{-1, 1}, {-1, 0}, {slot, 0}, {kTexSlots, 1}, {-7, 0}};
  const size_t live = hl::LiveObjectCount();
  for (const Case& c : refused) EXPECT_EQ(tex->Release(c.slot, c.force), -1) << c.slot;
  EXPECT_EQ(hl::LiveObjectCount(), live);

  // A released record is forgotten by the bind cache.
  const TexSlot bound = Make("bound");
  // Both entries are set by hand: only the one pointing at the released record may be cleared. If
  // it stayed, a new texture in the same slot would look as if it were already bound.
  gs->bound_textures[6][2] = &Record(bound);
  gs->bound_textures[5][0] = &Record(gs->white_texture);
  tex->Release(bound, 0);
  EXPECT_EQ(gs->bound_textures[6][2], nullptr);
  EXPECT_EQ(gs->bound_textures[5][0], &Record(gs->white_texture));
}

TEST_F(TexMgrTest, KeepLevelsProtectOuterTextures) {
  const TexSlot s = Make("s");
  struct Step {
    int op;  // 0 mark, 1 unmark
    int32_t level;
    // A mark is the level plus one, with 0 for unmarked. Marking only lowers it: level 2 gives 3,
    // level 1 then gives 2, and level 3 changes nothing. Unmarking works only with the level held,
    // so level 2 leaves mark 2 alone and level 1 clears it. Level 255 would not fit in the byte,
    // as 256 wraps to 0.
    uint8_t mark;
  } steps[] = {{0, 2, 3}, {0, 1, 2}, {0, 3, 2}, {0, 2, 2}, {0, 1, 2}, {1, 2, 2}, {1, 1, 0},
                  {0, 0, 1}, {0, 255, 1}, {1, 0, 0}};
  for (const Step& step : steps) {
    if (step.op == 0)
      tex->MarkLevel(s, step.level);
    else
      tex->UnmarkLevel(s, step.level);
    EXPECT_EQ(tex->marks_[s], step.mark) << step.op << " " << step.level;
  }
  tex->marks_[s] = 0;
  tex->MarkLevel(s, 2);
  tex->MarkLevel(s, 1);
  // The lower level 1 is the one held. Releasing level 1 spares it, as only higher levels go,
  // while releasing level 0 takes it.
  tex->ReleaseLevel(1);
  EXPECT_EQ(tex->FindByName("s"), s);
  tex->ReleaseLevel(0);
  EXPECT_EQ(tex->FindByName("s"), -1);
  EXPECT_EQ(tex->marks_[s], 0);

  // Level -1 takes marked file and memory textures too, never render targets.
  const TexSlot kept = Make("kept");
  const TexSlot target = Make("target", 2);
  const TexSlot depth = Make("depth", 9);
  tex->MarkLevel(kept, 0);
  tex->MarkLevel(target, 5);
  // The target's level 5 lies above 0, which would free an ordinary texture, but render targets
  // are passed over.
  tex->ReleaseLevel(0);
  EXPECT_EQ(tex->FindByName("kept"), kept);
  tex->ReleaseLevel(-1);
  EXPECT_EQ(tex->FindByName("kept"), -1);
  EXPECT_EQ(tex->FindByName("white"), -1);
  EXPECT_EQ(tex->FindByName("target"), target);
  EXPECT_EQ(tex->FindByName("depth"), depth);

  // Marking everything spares slots already marked and free ones.
  const TexSlot a = Make("a");
  const TexSlot b = Make("b");
  tex->MarkLevel(b, 4);
  // MarkLevel would lower b from 5 to 1, whereas this call leaves any mark already set.
  tex->MarkAllLevel(0);
  EXPECT_EQ(tex->marks_[a], 1);
  EXPECT_EQ(tex->marks_[b], 5);
  EXPECT_EQ(tex->marks_[kTexSlots - 1], 0);
}

TEST_F(TexMgrTest, AFullTableRefusesAndStaysAsItWas) {
  // The default texture has slot 0, so the loop starts at 1 and each name's number is also its
  // slot.
  for (int i = 1; i < kTexSlots; ++i) ASSERT_GE(Make(("t" + std::to_string(i)).c_str(), 10), 0) << i;
  const size_t live = hl::LiveObjectCount();
  EXPECT_EQ(Make("one-more"), -1);
  EXPECT_EQ(tex->FindByName("one-more"), -1);
  // The refused call must not leave a device texture that no slot owns.
  EXPECT_EQ(hl::LiveObjectCount(), live);
  EXPECT_EQ(Make("t575", 10), 575);  // a present name is still found
}

TEST_F(TexMgrTest, IdleTwoCounterStepsAfterTheLastBind) {
  const TexSlot slot = Make("busy");
  Settle();
  EXPECT_EQ(tex->IsIdle(slot), 1);
  EXPECT_EQ(tex->CanRelease(slot), 1);
  EXPECT_EQ(tex->Bind(slot, 0, 6), slot);
  // A bind stamps the record with the frame counter, and the slot is idle once the counter is at
  // least two past that stamp.
  EXPECT_EQ(tex->IsIdle(slot), 0);
  EXPECT_EQ(tex->CanRelease(slot), 0);
  ++gs->frame_counter;
  EXPECT_EQ(tex->IsIdle(slot), 0);
  ++gs->frame_counter;
  EXPECT_EQ(tex->IsIdle(slot), 1);
  // Idle, yet the bind still waits in the cue: not to be released before it has run.
  EXPECT_EQ(tex->CanRelease(slot), 0);
  gs->CloseCue(0);
  EXPECT_EQ(tex->CanRelease(slot), 1);
  // Slot 300 is inside the table but free, and a free slot counts as neither idle nor releasable.
  for (TexSlot bad : {-1, kTexSlots, 300}) {
    EXPECT_EQ(tex->IsIdle(bad), 0);
    EXPECT_EQ(tex->CanRelease(bad), 0);
  }
  // The counter wraps without making a texture look busy for ever.
  gs->frame_counter = 0xFFFFFFFFu;
  tex->Bind(slot, 1, 6);
  EXPECT_EQ(tex->IsIdle(slot), 0);
  // The counter goes from 0xFFFFFFFF to 1, and the unsigned difference is still 2. Comparing the
  // two values directly would fail here.
  gs->frame_counter += 2;
  EXPECT_EQ(tex->IsIdle(slot), 1);
}

TEST_F(TexMgrTest, BindFallsBackToTheDefaultTexture) {
  const TexSlot slot = Make("tex");
  // Read before the binds, so that the check below can show the stamp was not 40 already.
  const uint32_t before = Record(gs->white_texture).frame_stamp;
  gs->frame_counter = 40;
  // The result is -1, yet the default texture is bound in its place, which its new stamp shows.
  EXPECT_EQ(tex->Bind(-1, 0, 6), -1);
  EXPECT_EQ(Record(gs->white_texture).frame_stamp, 40u);
  EXPECT_NE(before, 40u);
  EXPECT_EQ(tex->Bind(kTexSlots, 0, 6), -1);
  EXPECT_EQ(tex->Bind(200, 0, 6), 200);  // free: nothing bound
  EXPECT_EQ(tex->Bind(slot, 1, 5), slot);
  EXPECT_EQ(Record(slot).frame_stamp, 40u);
  EXPECT_EQ(tex->TouchSlot(-1, 1, 2, 3), 0);
  EXPECT_EQ(tex->TouchSlot(slot, 1, 2, 3), 1);
}

TEST_F(TexMgrTest, QueriesTestTheSlot) {
  // The sides differ so that width and height cannot be mixed up unnoticed.
  const TexSlot slot = tex->Create("q", 8, 2, nullptr, nullptr, 0, 0);
  EXPECT_EQ(tex->GetWidth(slot), 8);
  EXPECT_EQ(tex->GetHeight(slot), 2);
  EXPECT_EQ(tex->GetTexture(slot), Record(slot).texture);
  for (TexSlot bad : {-1, kTexSlots, 100000, -100000}) {
    EXPECT_EQ(tex->GetWidth(bad), -1);
    EXPECT_EQ(tex->GetHeight(bad), -1);
    EXPECT_EQ(tex->GetTexture(bad), nullptr);
  }
  EXPECT_EQ(tex->GetTexture(300), nullptr);  // free
}

TEST_F(TexMgrTest, ShutdownEmptiesEverySlotAndPalette) {
  dir.Write("pal.iro", WriteIro({{1, 2, 3, 4}}));
  ASSERT_GE(tex->palettes_.Load((dir / "pal.iro").c_str()), 0);
  Make("x");
  Make("y", 14);
  // The globals must point at this fixture's objects first; otherwise finding them null after Stop
  // would prove nothing.
  ASSERT_EQ(g_texMgr, tex.get());
  ASSERT_EQ(g_sharedModelTables.graphics, gs.get());
  // Stop ends the manager but leaves the object itself in place, so its tables can still be read
  // below.
  Stop();
  EXPECT_EQ(hl::LiveObjectCount(), 0u) << hl::LiveObjectsText();
  for (int i = 0; i < kTexSlots; ++i) EXPECT_EQ(tex->names_[i][0], '\0');
  EXPECT_EQ(tex->palettes_.GetCount(0), 0);
  // Nothing reaches the ended manager or its tables any more.
  EXPECT_EQ(g_texMgr, nullptr);
  EXPECT_EQ(g_sharedModelTables.node, nullptr);
  EXPECT_EQ(g_sharedModelTables.mesh, nullptr);
  EXPECT_EQ(g_sharedModelTables.graphics, nullptr);
}

}  // namespace
