// LoadShopTable: "text/shop.tbb" of the base folder; every shop's lists hold
// their counts of entries, and a damaged file leaves the table empty.
//
// Input: a FuzzPackedFile: the three leading words, then the block.
#include <vector>

#include "core/table/item_table.h"
#include "fuzz/harness.h"
#include "fuzz/table_files.h"
#include "tests/support/game_table_writer.h"

namespace {

// The three words before the block: the unpacked size first.
std::vector<uint8_t> Head(size_t unpacked) {
  std::vector<uint8_t> head;
  PutLe32(head, static_cast<uint32_t>(unpacked));
  PutLe32(head, 0);
  PutLe32(head, 0);
  return head;
}

}  // namespace

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  const std::vector<uint8_t> two = ShopData({{{7, 8}, {ShopWords(100), ShopWords(200)}, {ShopWords(300)}},
                                             {{9, 10}, {ShopWords(400)}, {}}});
  seeds.Add(FuzzPackedSeed(Head(two.size()), two));
  const std::vector<uint8_t> empty_lists = ShopData({{{1, 2}, {}, {}}, {{3, 4}, {}, {ShopWords(30)}}});
  seeds.Add(FuzzPackedSeed(Head(empty_lists.size() + 100), empty_lists));
  seeds.Add(FuzzRawSeed(ShopFile(ShopData({}))));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes = FuzzPackedFile(data, size);
  const FuzzFile file("text/shop.tbb", AsText(bytes));
  ShopTable table;
  const int read = LoadShopTable(file.Path(), &table);
  FuzzCheck(read != 0 || (table.count == 0 && table.records == nullptr), "a damaged file leaves shops behind");
  uint64_t sum = 0;
  for (int32_t s = 0; s < table.count; ++s) {
    const ShopRecord& shop = table.records[s];
    FuzzCheck((shop.countA == 0) == (shop.listA == nullptr) && (shop.countB == 0) == (shop.listB == nullptr),
              "a shop list without its count");
    for (uint32_t i = 0; i < shop.countA; ++i) sum += shop.listA[i].last;
    for (uint32_t i = 0; i < shop.countB; ++i) sum += shop.listB[i].last;
  }
  FuzzKeep(sum);
  table.Release();
}
