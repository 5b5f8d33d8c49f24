// Deferred release: the GPU release ring when it is full, the movie's
// releasable test, and the texture release list.
#include <gtest/gtest.h>

#include "graphics/cue/gpu_release.h"
#include "graphics/texture/movie_player.h"
#include "tests/graphics/cue/cue_fixture.h"

namespace gpu = platform::gpu;
namespace hl = platform::gpu::headless;

namespace {

class GpuReleaseTest : public CueTest {
protected:
  gpu::SamplerState* Sampler() {
    gpu::SamplerState* sampler = nullptr;
    EXPECT_EQ(gs->device->CreateSamplerState(gpu::SamplerDesc{}, &sampler), gpu::kOk);
    return sampler;
  }
  TexSlot Texture(const char* name) { return tex->Create(name, 4, 4, nullptr, nullptr, 0, 0); }
};

// More objects queued within three counter steps than the ring holds: a
// new one is released at once, and nothing queued is lost or freed twice.
TEST_F(GpuReleaseTest, AFullRingReleasesTheNewObjectAtOnce) {
  gs->FlushCues();
  gs->frame_counter += 10;
  gs->FlushGpuReleases();  // empties the ring of what start-up queued
  gpu::SamplerState* queued = Sampler();
  const uint32_t queued_id = hl::ObjectId(queued);
  for (int32_t i = 1; i < kGpuReleaseEntries; ++i) queued->AddRef();
  for (int32_t i = 0; i < kGpuReleaseEntries; ++i) gs->PushGpuRelease(queued);
  EXPECT_EQ(hl::RefCount(queued), static_cast<uint32_t>(kGpuReleaseEntries));
  gpu::SamplerState* late = Sampler();
  late->AddRef();  // one of our own to watch it
  gs->PushGpuRelease(late);
  EXPECT_EQ(hl::RefCount(late), 1u);
  EXPECT_EQ(hl::RefCount(queued), static_cast<uint32_t>(kGpuReleaseEntries));
  late->Release();
  gs->PushGpuRelease(nullptr);  // ignored

  gs->frame_counter += 3;
  gs->FlushGpuReleases();
  EXPECT_FALSE(hl::IsLiveObject(queued_id));  // a full ring drains too
}

TEST_F(GpuReleaseTest, AMovieIsReleasableOnceItsTexturesAreIdle) {
  MoviePlayer movie{};
  MovieVideo stream{};
  EXPECT_TRUE(IsReleasable(&movie));  // no stream
  EXPECT_TRUE(IsReleasable(nullptr));
  movie.stream = &stream;
  gs->frame_counter = 100;
  movie.last_copy = 98;
  struct Case {
    uint8_t playing, paused;
    uint32_t last_copy;
    bool releasable;
  } cases[] = {{1, 0, 90, false}, {0, 1, 90, false}, {0, 0, 99, false}, {0, 0, 98, true}, {0, 0, 0, true}};
  for (const Case& c : cases) {
    movie.playing = c.playing;
    movie.paused = c.paused;
    movie.last_copy = c.last_copy;
    EXPECT_EQ(IsReleasable(&movie), c.releasable) << int(c.playing) << int(c.paused) << " " << c.last_copy;
  }
}

TEST_F(GpuReleaseTest, QueuedTexturesWaitUntilIdleInTheirOrder) {
  const TexSlot a = Texture("a"), b = Texture("b"), c = Texture("c");
  gs->DeferTextureRelease(a);
  gs->DeferTextureRelease(b);
  gs->DeferTextureRelease(b);  // queued once
  gs->DeferTextureRelease(c);
  gs->DeferTextureRelease(-1);
  EXPECT_EQ(gs->delayed_texture_count, 3);
  EXPECT_EQ(tex->FindByName("b"), -1);  // name look-ups no longer find it
  EXPECT_STREQ(tex->names_[b], "delresev");

  // c was bound in this frame and a's bind still waits in the cue.
  gs->frame_counter += 2;
  tex->records_[c].frame_stamp = gs->frame_counter;
  *Record<CueTextureBind>(kCueTextureBind) = CueTextureBind{tex->records_[a].view, 0, 0, 0, 0, 6, 0};
  gs->FlushTextureReleases();
  EXPECT_EQ(gs->delayed_texture_count, 2);
  EXPECT_EQ(gs->delayed_textures[0], a);
  EXPECT_EQ(gs->delayed_textures[1], c);
  EXPECT_EQ(gs->delayed_textures[2], -1);
  EXPECT_EQ(tex->GetTexture(b), nullptr);

  gs->CloseCue(0);  // the bind runs
  gs->FlushTextureReleases();
  EXPECT_EQ(gs->delayed_texture_count, 1);  // c is not idle yet
  gs->frame_counter += 2;
  gs->FlushTextureReleases();
  EXPECT_EQ(gs->delayed_texture_count, 0);
  EXPECT_EQ(tex->GetTexture(a), nullptr);
  EXPECT_EQ(tex->GetTexture(c), nullptr);
  gs->FlushTextureReleases();  // an empty list does nothing
}

TEST_F(GpuReleaseTest, TheTextureAfterAFullListIsReleasedAtOnce) {
  std::vector<TexSlot> slots;
  for (int i = 0; i < 128; ++i) {
    slots.push_back(Texture(("t" + std::to_string(i)).c_str()));
    gs->DeferTextureRelease(slots.back());
  }
  EXPECT_EQ(gs->delayed_texture_count, 128);
  const TexSlot last = Texture("last");
  tex->records_[last].frame_stamp = gs->frame_counter;  // even while in use
  hl::ClearTrace();
  gs->DeferTextureRelease(last);
  EXPECT_EQ(hl::TraceCalls(), std::vector<std::string>{"Flush"});
  EXPECT_EQ(tex->GetTexture(last), nullptr);
  EXPECT_EQ(gs->delayed_texture_count, 128);
  gs->frame_counter += 2;
  gs->FlushTextureReleases();
  EXPECT_EQ(gs->delayed_texture_count, 0);
}

}  // namespace
