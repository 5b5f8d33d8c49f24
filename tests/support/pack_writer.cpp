/*
 * Builds two kinds of archive in memory. MakePackFile writes a flat file: a header, a table of
 * entries and then their data, packed or plain. ArchiveWriter collects files by path, turns the
 * paths into a folder tree and writes it out as an index and a separate data block, which Write
 * stores as a pair. IndexEntryAt finds an entry in such an index again, so that its bytes can be
 * read or changed with GetLe32 and PutLe32.
 */
#include "tests/support/pack_writer.h"

#include <cstring>
#include <stdexcept>

#include "tests/support/lz_writer.h"
#include "tests/support/temp_dir.h"

void PutLe32(std::vector<uint8_t>& v, size_t at, uint32_t value) {
  // Overwrites bytes that exist already; at() throws when the word would pass the end, so
  // appending has to grow the vector first, as AppendLe32 does.
  for (int i = 0; i < 4; ++i) v.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLe32(const std::vector<uint8_t>& v, size_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t{v.at(at + i)} << (8 * i);
  return value;
}

namespace {

void AppendLe32(std::vector<uint8_t>& v, uint32_t value) {
  v.resize(v.size() + 4);
  PutLe32(v, v.size() - 4, value);
}

void AppendName(std::vector<uint8_t>& v, const std::string& name, size_t width) {
  if (name.size() > width) throw std::invalid_argument("name too long: " + name);
  v.insert(v.end(), name.begin(), name.end());
  // A name that fills the whole width is left without a closing zero, which IndexEntryAt allows
  // for.
  v.insert(v.end(), width - name.size(), 0);
}

// A folder of the archive tree: sub-folders and files by name.
struct Node {
  std::map<std::string, Node> folders;
  std::map<std::string, const std::vector<uint8_t>*> files;  // "name.ext"
};

uint32_t CountEntries(const Node& node) {
  uint32_t n = static_cast<uint32_t>(node.files.size());
  // Counts everything below the folder at any depth, sub-folders included: one file beside a
  // sub-folder of two files makes 1 + 1 + 2 = 4.
  for (const auto& [name, sub] : node.folders) n += 1 + CountEntries(sub);
  return n;
}

}  // namespace

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> MakePackFile(const std::vector<PackFileEntry>& entries) {
  // The packed sizes must be known before the table is written, since each entry holds the offset
  // of its data.
  std::vector<std::vector<uint8_t>> stored;
  for (const PackFileEntry& e : entries) stored.push_back(e.packed ? LzPackBlock(e.data) : e.data);
  std::vector<uint8_t> out;
  AppendLe32(out, static_cast<uint32_t>(entries.size()));
  out.resize(16, 0);
  // Data starts after the 16-byte header and 32 bytes per entry: with two entries, at 80.
  uint32_t offset = static_cast<uint32_t>(16 + 32 * entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    AppendName(out, entries[i].name, 15);
    // The sixteenth byte is always 0, so even a name of 15 characters ends with a zero.
    out.push_back(0);
    AppendLe32(out, offset);
    AppendLe32(out, static_cast<uint32_t>(stored[i].size()));
    // The unpacked size, where 0 marks an entry stored as it is.
    AppendLe32(out, entries[i].packed ? static_cast<uint32_t>(entries[i].data.size()) : 0);
    AppendLe32(out, 0);
    offset += static_cast<uint32_t>(stored[i].size());
  }
  for (const auto& s : stored) out.insert(out.end(), s.begin(), s.end());
  return out;
}

void ArchiveWriter::Add(const std::string& path, const std::vector<uint8_t>& data) { files_[path] = data; }

void ArchiveWriter::Build(std::vector<uint8_t>* index, std::vector<uint8_t>* data) const {
  Node root;
  std::vector<std::string> extensions;
  for (const auto& [path, bytes] : files_) {
    Node* node = &root;
    size_t at = 0;
    for (size_t slash; (slash = path.find('/', at)) != std::string::npos; at = slash + 1)
      node = &node->folders[path.substr(at, slash - at)];
    const std::string file = path.substr(at);
    // Points at the bytes held in files_, without a copy; the tree lives only as long as this
    // call.
    node->files[file] = &bytes;
    const std::string ext = file.substr(file.rfind('.') + 1);
    bool known = false;
    for (const std::string& e : extensions) known = known || e == ext;
    if (!known) extensions.push_back(ext);
  }

  std::vector<uint8_t>& idx = *index;
  // The first 1024 bytes are a table of 4-byte words. Word 0 is kept for the index size, so the
  // extension with code 1 sits at byte 4.
  idx.assign(1024, 0);
  for (size_t i = 0; i < extensions.size(); ++i) {
    if (extensions[i].size() > 4) throw std::invalid_argument("extension too long: " + extensions[i]);
    std::memcpy(&idx[4 * (i + 1)], extensions[i].data(), extensions[i].size());
  }
  auto code_of = [&](const std::string& ext) {
    for (size_t i = 0; i < extensions.size(); ++i)
      if (extensions[i] == ext) return static_cast<uint32_t>(i + 1);
    return 0u;
  };
  data->clear();
  auto entry = [&](const std::string& name, uint32_t word2, uint32_t word3) {
    AppendName(idx, name, 8);
    AppendLe32(idx, word2);
    AppendLe32(idx, word3);
  };
  // The lambda gets itself as an argument in order to recurse. A folder's entry comes right before
  // everything below it, so its count tells how many entries to pass over to leave the folder.
  auto emit = [&](auto&& self, const Node& node) -> void {
    // Files and folders share one name order, as a sorted listing would.
    std::map<std::string, std::pair<const Node*, const std::vector<uint8_t>*>> children;
    for (const auto& [name, sub] : node.folders) children[name] = {&sub, nullptr};
    for (const auto& [name, bytes] : node.files) children[name] = {nullptr, bytes};
    for (const auto& [name, child] : children) {
      if (child.first != nullptr) {
        entry(name, CountEntries(*child.first), 0);
        self(self, *child.first);
      } else {
        const size_t dot = name.rfind('.');
        const uint32_t sector = static_cast<uint32_t>(data->size() / 2048);
        // The last word holds the extension's code in the top 8 bits and the starting sector in
        // the lower 24: code 2 at sector 5 is 0x02000005.
        entry(name.substr(0, dot), static_cast<uint32_t>(child.second->size()), code_of(name.substr(dot + 1)) << 24 | sector);
        data->insert(data->end(), child.second->begin(), child.second->end());
        // Pads to whole 2048-byte sectors, so that the next file starts at one: 3000 bytes grow to
        // 4096. An empty file takes no sector and shares its number with the next.
        data->resize((data->size() + 2047) / 2048 * 2048, 0);
      }
    }
  };
  entry("", CountEntries(root), 0);
  emit(emit, root);
  // Filled in last, once all the entries are in and the size is final.
  PutLe32(idx, 0, static_cast<uint32_t>(idx.size()));
}

void ArchiveWriter::Write(const TempDir& dir, const std::string& folder) const {
  std::vector<uint8_t> index, data;
  Build(&index, &data);
  dir.Write(folder + "/data.lst", index);
  dir.Write(folder + "/data.psa", data);
}

// Returns the first match in index order, folder or file. Extensions aren't part of the stored
// name, so of two files that differ only there the earlier is found.
size_t IndexEntryAt(const std::vector<uint8_t>& index, const std::string& name) {
  for (size_t at = 1024; at + 16 <= index.size(); at += 16) {
    std::string stored(reinterpret_cast<const char*>(&index[at]), 8);
    stored.resize(stored.find('\0') == std::string::npos ? 8 : stored.find('\0'));
    if (stored == name) return at;
  }
  throw std::invalid_argument("no index entry " + name);
}
