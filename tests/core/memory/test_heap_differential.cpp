// The arena against a plain model of its list walks: long random sequences
// of front, back, below-bound and aligned allocations and of releases run on
// both, and after every step the returned address, the free-bytes and
// largest-free figures, the address chain, the size list and the address
// list must be the same. The model walks its lists one block at a time, as
// the arena's rules are written; the arena finds the same blocks through its
// mirrors of the size and address lists, and through plain walks when the
// mirrors are switched off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/memory/mem_heap.h"
#include "tests/support/arena_check.h"
#include "tests/support/core_fixture.h"

namespace {

// Checks the arena by replaying each call on a ModelHeap and comparing the two after the step. Run
// copies the arena's present state into the model, then draws frees and allocations from a seeded
// generator, so a failing sequence can be repeated. Alloc goes to Front, Back or Below, which pick
// a block and mostly end in Take; Free merges neighbours and puts the result back into both lists.
// The model names blocks by offset and keeps its own state, so it must see the same calls and
// alignment changes as the arena, in the same order.
constexpr uint32_t kNil = 0xFFFFFFFF;

// Blocks by header offset from the arena start; the map's order is the
// address chain.
class ModelHeap {
public:
  struct Block {
    uint32_t size = 0;  // used: caller bytes with the gap; free: total
    bool used = false;
    uint32_t shift = 4;
    uint32_t prev_size = kNil, next_size = kNil;  // size list, free blocks
    // The address list ends at the end marker, so a free block's next_free is never kNil and can
    // be followed without a check.
    uint32_t prev_free = kNil, next_free = kNil;  // address list, free blocks
  };

  // Takes the arena's state as it stands.
  explicit ModelHeap(const MemHeap& heap) : base_(reinterpret_cast<uintptr_t>(heap.Start())) {
    end_ = Off(heap.EndMarker());
    for (MemBlockHeader* h = heap.Start(); h != nullptr; h = heap.At(h->next_addr)) {
      Block b;
      b.size = h->size;
      // The low 24 bits of the flags are 1 for a used block, and the top 8 bits hold its alignment
      // shift.
      b.used = (h->flags & 0xFFFFFF) == 1;
      b.shift = h->flags >> 24;
      blocks_[Off(h)] = b;
    }
    for (MemBlockHeader* h = heap.SizeHead(); h != nullptr; h = heap.At(h->next_size)) {
      blocks_[Off(h)].prev_size = Off(heap.At(h->prev_size));
      blocks_[Off(h)].next_size = Off(heap.At(h->next_size));
    }
    for (MemBlockHeader* h = heap.LowestFree(); h != heap.EndMarker(); h = heap.At(h->next_free)) {
      blocks_[Off(h)].prev_free = Off(heap.At(h->prev_free));
      blocks_[Off(h)].next_free = Off(heap.At(h->next_free));
    }
    // The loop above stops before the end marker, so its back link to the highest free block is
    // copied here; Back starts its walk from it.
    blocks_[end_].prev_free = Off(heap.At(heap.EndMarker()->prev_free));
    size_head_ = Off(heap.SizeHead());
    lowest_ = Off(heap.LowestFree());
    free_bytes_ = heap.FreeBytes();
    largest_ = heap.LargestFree();
  }

  void SetAlign(uint32_t a) {
    // Ends at the smallest shift whose power of two reaches a: 16 gives 4, 4096 gives 12.
    shift_ = 0;
    while ((1u << shift_) < a) ++shift_;
  }

  // Caller offset, or kNil.
  uint32_t Alloc(uint32_t size, int mode, uint32_t bound) {
    // Rounds up to a multiple of the alignment: 300 bytes at 16 become 304.
    const uint32_t r = (size + A() - 1) & ~(A() - 1);
    if (mode == 0) return Front(r, true);
    if (mode == 1) return Back(r);
    return Below(r, bound);
  }

  void Free(uint32_t caller) {
    // An alignment gap can put the header more than 32 bytes below the caller's address, so the
    // owner is looked up as the last block that starts below it.
    const uint32_t h = std::prev(blocks_.upper_bound(caller - 1))->first;
    Block& b = blocks_.at(h);
    b.used = false;
    // The size still leaves out the header here. The next line adds it, because a free block's
    // size is its total.
    free_bytes_ += b.size + 32;
    b.size += 32;
    b.prev_size = kNil;
    b.next_size = size_head_;
    if (size_head_ != kNil) blocks_[size_head_].prev_size = h;
    size_head_ = h;
    uint32_t survivor = h;
    bool merged = false;
    auto it = blocks_.find(h);
    // A free lower neighbour absorbs the block. It already stands in both lists, so only its size
    // changes and the freed block leaves the size list again.
    if (it != blocks_.begin() && !std::prev(it)->second.used) {
      const uint32_t p = std::prev(it)->first;
      blocks_[p].size += b.size;
      SizeUnlink(h);
      blocks_.erase(it);
      survivor = p;
      merged = true;
    }
    auto s = blocks_.find(survivor);
    auto n = std::next(s);
    if (n->first != end_ && !n->second.used) {
      const uint32_t next = n->first;
      Block& sb = s->second;
      Block nb = n->second;
      sb.size += nb.size;
      sb.next_free = nb.next_free;
      blocks_[nb.next_free].prev_free = survivor;
      // After a merge downwards the survivor's own prev_free is already right; otherwise it takes
      // over the place of the upper neighbour in the address list.
      if (!merged) {
        sb.prev_free = nb.prev_free;
        if (nb.prev_free != kNil) blocks_[nb.prev_free].next_free = survivor;
      }
      SizeUnlink(next);
      blocks_.erase(next);
      if (lowest_ == next) lowest_ = survivor;
      merged = true;
    }
    Block& sv = blocks_[survivor];
    // The figure counts caller bytes, so the 32 bytes of the header come off the total.
    largest_ = std::max(largest_, sv.size - 32);
    // Moves the survivor towards the tail past smaller blocks only, starting from where it stands.
    // It stops in front of the first block of equal or greater size, so the order among equals
    // depends on this strict comparison.
    uint32_t last = survivor, at = sv.next_size;
    while (at != kNil && blocks_[at].size < sv.size) {
      last = at;
      at = blocks_[at].next_size;
    }
    if (last != survivor) {
      SizeUnlink(survivor);
      const uint32_t before = at != kNil ? blocks_[at].prev_size : last;
      sv.prev_size = before;
      sv.next_size = at;
      blocks_[before].next_size = survivor;
      if (at != kNil) blocks_[at].prev_size = survivor;
    }
    // A merged survivor has its address links already. A lone block is linked in front of the next
    // free block above it, or of the end marker if there is none.
    if (!merged) {
      uint32_t hi = end_;
      for (auto up = std::next(blocks_.find(survivor)); up->first != end_; ++up)
        if (!up->second.used) {
          hi = up->first;
          break;
        }
      const uint32_t lo = blocks_[hi].prev_free;
      sv.next_free = hi;
      sv.prev_free = lo;
      blocks_[hi].prev_free = survivor;
      if (lo != kNil) blocks_[lo].next_free = survivor;
      if (lowest_ == kNil || survivor < lowest_) lowest_ = survivor;
    }
  }

  // Everything the arena shows as numbers: the figures, then each block of
  // the address chain (offset, size, flags), then the size list and the
  // address list by offset, each list ended by kNil.
  std::vector<uint32_t> Snapshot() const {
    std::vector<uint32_t> out{free_bytes_, largest_};
    // A free block's flags are written as 0, as in the arena; its shift is left out because it
    // means nothing until the block is used again.
    for (const auto& [off, b] : blocks_) out.insert(out.end(), {off, b.size, b.used ? 1u | b.shift << 24 : 0u});
    out.push_back(kNil);
    for (uint32_t h = size_head_; h != kNil; h = blocks_.at(h).next_size) out.push_back(h);
    out.push_back(kNil);
    for (uint32_t h = lowest_; h != kNil; h = blocks_.at(h).next_free) out.push_back(h);
    out.push_back(kNil);
    return out;
  }

  static std::vector<uint32_t> Snapshot(const MemHeap& heap) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(heap.Start());
    auto off = [&](const MemBlockHeader* h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h) - base); };
    std::vector<uint32_t> out{heap.FreeBytes(), heap.LargestFree()};
    for (MemBlockHeader* h = heap.Start(); h != nullptr; h = heap.At(h->next_addr))
      out.insert(out.end(), {off(h), h->size, h->flags});
    out.push_back(kNil);
    for (MemBlockHeader* h = heap.SizeHead(); h != nullptr; h = heap.At(h->next_size)) out.push_back(off(h));
    out.push_back(kNil);
    for (MemBlockHeader* h = heap.LowestFree(); h != nullptr; h = heap.At(h->next_free)) out.push_back(off(h));
    out.push_back(kNil);
    return out;
  }

  // Everything the arena shows, as text, so a difference reads plainly.
  std::string Describe() const {
    std::string out = "free " + std::to_string(free_bytes_) + " largest " + std::to_string(largest_) + "\nchain";
    for (const auto& [off, b] : blocks_)
      out += " " + std::to_string(off) + (b.used ? "u" + std::to_string(b.shift) + ":" : "f") + std::to_string(b.size);
    out += "\nsize";
    for (uint32_t h = size_head_; h != kNil; h = blocks_.at(h).next_size) out += " " + std::to_string(h);
    out += "\naddress";
    for (uint32_t h = lowest_; h != kNil; h = blocks_.at(h).next_free) out += " " + std::to_string(h);
    return out;
  }

  static std::string Describe(const MemHeap& heap) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(heap.Start());
    auto off = [&](const MemBlockHeader* h) { return std::to_string(reinterpret_cast<uintptr_t>(h) - base); };
    std::string out =
        "free " + std::to_string(heap.FreeBytes()) + " largest " + std::to_string(heap.LargestFree()) + "\nchain";
    for (MemBlockHeader* h = heap.Start(); h != nullptr; h = heap.At(h->next_addr)) {
      // A free block's flags are 0 as a whole.
      const std::string kind = h->flags == 0 ? "f" : "u" + std::to_string(h->flags >> 24) + ":";
      out += " " + off(h) + kind + std::to_string(h->size);
    }
    out += "\nsize";
    for (MemBlockHeader* h = heap.SizeHead(); h != nullptr; h = heap.At(h->next_size)) out += " " + off(h);
    out += "\naddress";
    for (MemBlockHeader* h = heap.LowestFree(); h != nullptr; h = heap.At(h->next_free)) out += " " + off(h);
    return out;
  }

  uint32_t LargestFree() const { return largest_; }
  uint32_t EndOffset() const { return end_; }

private:
  uint32_t Off(const MemBlockHeader* h) const {
    return h != nullptr ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h) - base_) : kNil;
  }
  uint32_t A() const { return 1u << shift_; }
  // Asks for the header and one whole alignment unit on top of r, so that any gap Take adds still
  // fits. At alignment 16, a request of 304 needs a total of 352.
  bool Fits(uint32_t h, uint32_t r) const { return !blocks_.at(h).used && blocks_.at(h).size >= r + A() + 32; }

  void SizeUnlink(uint32_t h) {
    Block& b = blocks_[h];
    if (b.prev_size != kNil)
      blocks_[b.prev_size].next_size = b.next_size;
    else
      size_head_ = b.next_size;
    if (b.next_size != kNil) blocks_[b.next_size].prev_size = b.prev_size;
    b.prev_size = b.next_size = kNil;
  }

  void MoveToHead(uint32_t h) {
    SizeUnlink(h);
    blocks_[h].next_size = size_head_;
    if (size_head_ != kNil) blocks_[size_head_].prev_size = h;
    size_head_ = h;
  }

  void Recompute(uint32_t taken_total, uint32_t figure, uint32_t from) {
    // The figure can only drop when the block taken was the largest one. The walk then runs from
    // the given block to the tail; blocks ahead of it in the size list do not enter the figure.
    if (taken_total != largest_ + 32) return;
    for (uint32_t h = from; h != kNil; h = blocks_[h].next_size) figure = std::max(figure, blocks_[h].size - 32);
    largest_ = figure;
  }

  // Turns free block h into a used one, from its low end. The caller has checked Fits; the result
  // is the caller's offset, or kNil if h is the last free block and would be used up.
  uint32_t Take(uint32_t h, uint32_t r) {
    Block& b = blocks_[h];
    const uint32_t total = b.size;
    uint32_t caller = h + 32;
    // The address itself is aligned, not the offset, so the base is added before rounding and
    // taken off again.
    const uint32_t gap = static_cast<uint32_t>(((base_ + caller + A() - 1) & ~uintptr_t{A() - 1}) - (base_ + caller));
    r += gap;
    caller += gap;
    // Saved now because the links are rewritten below, and Recompute needs a place in the list to
    // start from.
    const uint32_t succ = b.next_size, pred = b.prev_size;
    uint32_t figure = 0;
    // Splits only if the rest is larger than a bare header. With r = 304 and a total of 1024, the
    // rest starts at h + 336 with a total of 688 and takes over h's place in both lists without
    // being sorted again.
    if (total > r + 64) {
      const uint32_t rest = h + 32 + r;
      Block& rb = blocks_[rest];
      Block& bb = blocks_[h];
      rb.size = total - r - 32;
      rb.prev_size = bb.prev_size;
      rb.next_size = bb.next_size;
      if (rb.prev_size != kNil)
        blocks_[rb.prev_size].next_size = rest;
      else
        size_head_ = rest;
      if (rb.next_size != kNil) blocks_[rb.next_size].prev_size = rest;
      rb.prev_free = bb.prev_free;
      rb.next_free = bb.next_free;
      if (rb.prev_free != kNil)
        blocks_[rb.prev_free].next_free = rest;
      else
        lowest_ = rest;
      blocks_[rb.next_free].prev_free = rest;
      bb.size = r;
      figure = rb.size - 32;
    } else {
      // The only block in the size list is never taken whole; this must return before anything is
      // unlinked.
      if (h == size_head_ && b.next_size == kNil) return kNil;
      SizeUnlink(h);
      if (b.prev_free != kNil)
        blocks_[b.prev_free].next_free = b.next_free;
      else
        lowest_ = b.next_free;
      blocks_[b.next_free].prev_free = b.prev_free;
      // The whole block goes to the caller, so the bytes beyond r count as used and come back with
      // Free.
      b.size = total - 32;
    }
    Block& bb = blocks_[h];
    bb.used = true;
    bb.shift = shift_;
    bb.prev_size = bb.next_size = bb.prev_free = bb.next_free = kNil;
    free_bytes_ -= bb.size + 32;
    Recompute(total, figure, succ != kNil ? succ : pred);
    return caller;
  }

  // Takes the first fitting block of the size list, but prefers the lowest free block if that fits
  // and is not the head already. Back passes false, since the preference could divert its chosen
  // block to the lowest one.
  uint32_t Front(uint32_t r, bool lowest_preference) {
    if (lowest_preference && lowest_ != size_head_ && lowest_ != end_ && Fits(lowest_, r)) return Below(r, kNil);
    for (uint32_t h = size_head_; h != kNil; h = blocks_[h].next_size)
      if (Fits(h, r)) return Take(h, r);
    return kNil;
  }

  uint32_t Below(uint32_t r, uint32_t bound) {
    for (uint32_t h = lowest_; h != kNil && h != end_; h = blocks_[h].next_free) {
      // The list rises by address, so the first header above the bound ends the search; a header
      // exactly at the bound still counts.
      if (bound != kNil && h > bound) return kNil;
      if (Fits(h, r)) {
        // Moving the block to the head makes Front meet it first, and the changed order of the
        // size list stays visible in later comparisons.
        MoveToHead(h);
        return Front(r, false);
      }
    }
    return kNil;
  }

  uint32_t Back(uint32_t r) {
    for (uint32_t h = blocks_[end_].prev_free; h != kNil; h = blocks_[h].prev_free) {
      if (!Fits(h, r)) continue;
      const uint32_t total = blocks_[h].size;
      // Too small to leave a useful rest below the cut, so the block is taken from its low end
      // like any other.
      if (total <= r + A() + 64) {
        MoveToHead(h);
        return Front(r, false);
      }
      const uintptr_t block_end = base_ + h + total;
      // Rounds down from the top of the block, so the slack lies behind the caller's bytes and not
      // in front. With r = 304, a total of 1024 and an aligned end, the caller gets h + 720 and
      // the header sits at h + 688.
      const uint32_t caller = static_cast<uint32_t>(((block_end - r) & ~uintptr_t{A() - 1}) - base_);
      Block u;
      u.used = true;
      u.shift = shift_;
      u.size = h + total - caller;
      blocks_[caller - 32] = u;
      // The rest keeps its header, so its links and its place in both lists stand although it has
      // shrunk.
      blocks_[h].size = caller - 32 - h;
      free_bytes_ -= u.size + 32;
      Recompute(total, blocks_[h].size - 32, blocks_[h].next_size != kNil ? blocks_[h].next_size : blocks_[h].prev_size);
      return caller;
    }
    return kNil;
  }

  uintptr_t base_;
  uint32_t end_;
  std::map<uint32_t, Block> blocks_;
  uint32_t size_head_ = kNil, lowest_ = kNil;
  uint32_t free_bytes_ = 0, largest_ = 0;
  uint32_t shift_ = 4;
};

class HeapDifferential : public CoreTest {
protected:
  void TearDown() override {
    // The limit and the alignment are settings of the heap itself, so they are put back even after
    // a test that stopped early.
    GetMemHeap().SetIndexChunkLimit(0);
    GetMemHeap().SetAlign(16);
    CoreTest::TearDown();
  }

  // One long random sequence; stops at the first step where the two differ.
  // Counts the steps after which the arena's mirror was off.
  int Run(uint32_t seed, int steps) {
    int unmirrored = 0;
    MemHeap& heap = GetMemHeap();
    // Built before the first step, so the model starts from whatever blocks the arena already
    // holds.
    ModelHeap model(heap);
    const uintptr_t base = reinterpret_cast<uintptr_t>(heap.Start());
    std::mt19937 rng(seed);
    std::vector<void*> live;
    uint32_t high_water = 0;
    for (int step = 0; step < steps; ++step) {
      const uint32_t pick = rng() % 100;
      std::string what;
      // Frees in about 42 of 100 steps, and whenever more than 300 blocks are live, which keeps
      // the sequence bounded.
      if (!live.empty() && (pick < 42 || live.size() > 300)) {
        // Three times in four the victim is one of the six newest blocks, otherwise any live one,
        // so both fresh and old neighbours merge.
        const size_t i = rng() % 4 == 0 ? rng() % live.size() : live.size() - 1 - rng() % std::min<size_t>(6, live.size());
        void* p = live[i];
        live.erase(live.begin() + static_cast<long>(i));
        what = "free";
        MemFree(p);
        model.Free(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) - base));
      } else {
        // Mostly small and middling blocks, some large ones, and now and
        // then one cut to the largest free block, so whole takes and the
        // last free block come up.
        uint32_t size;
        // The last of the 20 kinds aims from 96 below to 31 above the largest figure, across the
        // limit where a request stops fitting.
        const uint32_t kind = rng() % 20;
        if (kind < 12)
          size = 1 + rng() % 300;
        else if (kind < 18)
          size = 1 + rng() % 20000;
        else if (kind < 19)
          size = 1 + rng() % 400000;
        else
          size = std::max<uint32_t>(1, model.LargestFree() - 96 + rng() % 128);
        const int mode = static_cast<int>(rng() % 10 < 6 ? 0 : rng() % 2 + 1);
        uint32_t bound = kNil;
        // The range reaches 4096 past the highest caller offset so far, so bounds fall both among
        // the used blocks and above them.
        if (mode == 2 && rng() % 4 != 0) bound = rng() % (high_water + 4096);
        const bool aligned = rng() % 8 == 0;
        const uint32_t align = 32u << (rng() % 8);
        if (aligned) {
          // Both sides must switch together and return to 16 after the call, or the next request
          // would be rounded differently.
          heap.SetAlign(align);
          model.SetAlign(align);
        }
        void* p = MemAlloc(size, "diff", mode, bound == kNil ? nullptr : reinterpret_cast<void*>(base + bound));
        const uint32_t want = model.Alloc(size, mode, bound);
        if (aligned) {
          heap.SetAlign(16);
          model.SetAlign(16);
        }
        what = "alloc " + std::to_string(size) + " mode " + std::to_string(mode) + " align " +
               std::to_string(aligned ? align : 16) + " bound " + std::to_string(bound);
        const uint32_t got = p == nullptr ? kNil : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) - base);
        EXPECT_EQ(got, want) << "step " << step << ": " << what;
        // Stops here because once the two differ, each later step would only report the same
        // difference again.
        if (HasFailure()) return unmirrored;
        if (p != nullptr) {
          live.push_back(p);
          high_water = std::max(high_water, got);
        }
      }
      // The number lists are compared at each step; the text is built only when they differ, to
      // show where.
      if (ModelHeap::Snapshot(heap) != model.Snapshot()) {
        EXPECT_EQ(ModelHeap::Describe(heap), model.Describe()) << "step " << step << ": " << what;
      }
      const char* mirror = heap.CheckIndex();
      EXPECT_EQ(mirror, nullptr) << "step " << step << ": " << what << ": " << mirror;
      if (HasFailure()) return unmirrored;
      unmirrored += heap.IndexActive() ? 0 : 1;
    }
    EXPECT_EQ(CheckArena(heap), "");
    // Gives back what is left, so that a following Run on the same heap does not start with these
    // blocks in use.
    for (void* p : live) MemFree(p);
    return unmirrored;
  }
};

TEST_F(HeapDifferential, SameBlocksFiguresAndListsAsThePlainWalks) {
  // A result of 0 means that the mirror was active after each step, so these runs compare the
  // model with the mirrored search.
  for (uint32_t seed = 1; seed <= 3; ++seed) EXPECT_EQ(Run(seed, 1500), 0);
}

TEST_F(HeapDifferential, SameWhenTheMirrorRunsOutOfChunks) {
  // Two chunks hold too few blocks for these sequences: the arena switches
  // between its mirror and plain walks as the size list grows and shrinks.
  GetMemHeap().SetIndexChunkLimit(2);
  const int unmirrored = Run(7, 2500);
  // The two bounds together show that the sequence ran both with the mirror and without it.
  EXPECT_GT(unmirrored, 0);
  EXPECT_LT(unmirrored, 2500);
}

}  // namespace
