/*
 * Serialises entry and event-box specs into whole file images. Each file function joins its
 * records in spec order and passes them to Assemble with a head, which is empty except in the
 * current event-box form. Assemble adds the count, the packed size and the packed records, then
 * applies the hooks shared by the three forms. The magic and version hooks take effect only in
 * EvbFile, which builds that head.
 */
#include "tests/support/trigger_file_writer.h"

#include "tests/support/byte_writer.h"
#include "tests/support/lz_writer.h"

namespace {

// The 44 bytes that end both event-box record forms: four words, three centre floats, then four
// more floats.
void PutBox(std::vector<uint8_t>& out, const EventBoxSpec& b) {
  PutLe32(out, static_cast<uint32_t>(b.kind));
  PutLe32(out, b.enabled);
  PutLe32(out, static_cast<uint32_t>(b.shape));
  PutLe32(out, b.entered);
  for (float c : b.centre) PutFloat(out, c);
  PutFloat(out, b.sizeX);
  PutFloat(out, b.sizeY);
  PutFloat(out, b.height);
  PutFloat(out, b.angle);
}

// Count and packed block after the given head, with the hooks applied.
std::vector<uint8_t> Assemble(std::vector<uint8_t> head, size_t count, std::vector<uint8_t> records,
                              const TriggerFileHooks& hooks) {
  // Added before packing, so the packed size covers these bytes while the count still reflects
  // only the specs.
  AppendBytes(records, hooks.extraRecordBytes);
  std::vector<uint8_t> out = std::move(head);
  PutLe32(out, hooks.count.value_or(static_cast<uint32_t>(count)));
  const std::vector<uint8_t> packed = LzPack(records);
  // The hook changes this word alone; the packed bytes that follow stay whole.
  PutLe32(out, hooks.packedSize.value_or(static_cast<uint32_t>(packed.size())));
  AppendBytes(out, packed);
  // Measured from the start of the file, head included: 20 keeps an event-box file's magic,
  // version and count (12 + 4 + 4). A length past the end changes nothing.
  if (hooks.truncateTo && *hooks.truncateTo < out.size()) out.resize(*hooks.truncateTo);
  return out;
}

}  // namespace

std::vector<uint8_t> EntryRecord(const EntrySpec& e) {
  std::vector<uint8_t> out;
  PutText(out, e.name, 32);
  PutLe32(out, e.enabled);
  for (float c : e.centre) PutFloat(out, c);
  PutFloat(out, e.halfX);
  PutFloat(out, e.halfY);
  PutFloat(out, e.height);
  PutFloat(out, e.angle);
  PutText(out, e.targetMap, 16);
  // The default of -1 is stored as 0xFFFFFFFF.
  PutLe32(out, static_cast<uint32_t>(e.targetEntry));
  return out;
}

namespace {

// Only the label's width separates the two forms: 32 + 32 + 44 = 108 bytes, or 32 + 16 + 44 = 92.
std::vector<uint8_t> BoxRecord(const EventBoxSpec& b, size_t labelBytes) {
  std::vector<uint8_t> out;
  PutText(out, b.name, 32);
  PutText(out, b.label, labelBytes);
  PutBox(out, b);
  return out;
}

}  // namespace

std::vector<uint8_t> EventBoxRecordBytes(const EventBoxSpec& b) { return BoxRecord(b, 32); }
std::vector<uint8_t> OldEventBoxRecordBytes(const EventBoxSpec& b) { return BoxRecord(b, 16); }

std::vector<uint8_t> EntFile(const std::vector<EntrySpec>& entries, const TriggerFileHooks& hooks) {
  std::vector<uint8_t> records;
  for (const EntrySpec& e : entries) AppendBytes(records, EntryRecord(e));
  return Assemble({}, entries.size(), records, hooks);
}

std::vector<uint8_t> EvbFile(const std::vector<EventBoxSpec>& boxes, const TriggerFileHooks& hooks) {
  std::vector<uint8_t> records;
  for (const EventBoxSpec& b : boxes) AppendBytes(records, EventBoxRecordBytes(b));
  std::vector<uint8_t> head;
  PutText(head, hooks.magic.value_or("MISCEVENTBOX"), 12);
  PutLe32(head, hooks.version.value_or(2000));
  return Assemble(head, boxes.size(), records, hooks);
}

std::vector<uint8_t> OldEvbFile(const std::vector<EventBoxSpec>& boxes, const TriggerFileHooks& hooks) {
  std::vector<uint8_t> records;
  for (const EventBoxSpec& b : boxes) AppendBytes(records, OldEventBoxRecordBytes(b));
  return Assemble({}, boxes.size(), records, hooks);
}
