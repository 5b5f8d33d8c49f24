#include "platform/file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

struct File {
  FILE* stream;
};

namespace {

// Only ASCII letters fold: bytes of multi-byte characters stay as they are.
std::string Fold(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

// One index per folder: folded name -> the name on disk. Rebuilt when the
// folder's change time moves, so files created since are found.
struct FolderIndex {
  dev_t device = 0;
  ino_t inode = 0;
  timespec changed{};
  std::unordered_map<std::string, std::string> names;
};

std::mutex g_index_lock;
std::unordered_map<std::string, FolderIndex> g_indexes;

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The name on disk in the folder that matches `name` without regard to case.
// When several do, the smallest in byte order wins, so the choice is stable.
bool FindFolded(const std::string& folder, std::string_view name, std::string* real) {
  const std::string listed = folder.empty() ? std::string(".") : folder;
  struct stat st;
  if (stat(listed.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::lock_guard<std::mutex> guard(g_index_lock);
  FolderIndex& index = g_indexes[listed];
  if (index.device != st.st_dev || index.inode != st.st_ino || !SameTime(index.changed, st.st_mtim)) {
    index.names.clear();
    index.device = st.st_dev;
    index.inode = st.st_ino;
    index.changed = st.st_mtim;
    if (DIR* dir = opendir(listed.c_str())) {
      while (dirent* entry = readdir(dir)) {
        const std::string_view entry_name(entry->d_name);
        if (entry_name == "." || entry_name == "..") continue;
        auto [it, added] = index.names.emplace(Fold(entry_name), std::string(entry_name));
        if (!added && entry_name < std::string_view(it->second)) it->second = std::string(entry_name);
      }
      closedir(dir);
    }
  }
  auto it = index.names.find(Fold(name));
  if (it == index.names.end()) return false;
  *real = it->second;
  return true;
}

std::string Join(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

std::string Normalise(const char* path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

// Walks the path one component at a time, taking each component as it is on
// disk. With `create_last` the final component may be missing and is then
// kept as given (a file about to be written).
bool Resolve(const std::string& path, bool create_last, std::string* out) {
  std::string current = !path.empty() && path[0] == '/' ? "/" : "";
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string_view part(path.data() + at, end - at);
    const bool last = end == path.size();
    at = end + 1;
    if (part.empty()) continue;
    std::string candidate = Join(current, part);
    struct stat st;
    if (part == "." || part == ".." || lstat(candidate.c_str(), &st) == 0) {
      current = std::move(candidate);
      continue;
    }
    std::string real;
    if (FindFolded(current, part, &real)) {
      current = Join(current, real);
    } else if (last && create_last) {
      current = std::move(candidate);
    } else {
      return false;
    }
  }
  *out = current;
  return !current.empty();
}

bool IsRegular(FILE* f) {
  struct stat st;
  return fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

File* FileOpen(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr || path[0] == '\0') return nullptr;
  const std::string normal = Normalise(path);
  FILE* f = std::fopen(normal.c_str(), mode);
  if (f == nullptr && (errno == ENOENT || errno == ENOTDIR)) {
    const bool reading = mode[0] == 'r';
    std::string real;
    if (Resolve(normal, !reading, &real)) f = std::fopen(real.c_str(), mode);
  }
  if (f == nullptr) return nullptr;
  if (!IsRegular(f)) {
    std::fclose(f);
    return nullptr;
  }
  return new File{f};
}

void FileClose(File* file) {
  if (file == nullptr) return;
  std::fclose(file->stream);
  delete file;
}

size_t FileRead(File* file, void* dest, size_t bytes) {
  if (file == nullptr || dest == nullptr || bytes == 0) return 0;
  return std::fread(dest, 1, bytes, file->stream);
}

size_t FileWrite(File* file, const void* src, size_t bytes) {
  if (file == nullptr || src == nullptr || bytes == 0) return 0;
  return std::fwrite(src, 1, bytes, file->stream);
}

bool FileSeek(File* file, int64_t offset, SeekOrigin origin) {
  if (file == nullptr) return false;
  const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  return fseeko(file->stream, static_cast<off_t>(offset), whence) == 0;
}

int64_t FileTell(File* file) { return file != nullptr ? static_cast<int64_t>(ftello(file->stream)) : -1; }

bool FileEof(File* file) { return file != nullptr && std::feof(file->stream) != 0; }

bool FileFlush(File* file) { return file != nullptr && std::fflush(file->stream) == 0; }

bool ResolveDataPath(const char* path, char* dest, size_t size) {
  if (dest == nullptr || size == 0) return false;
  dest[0] = '\0';
  if (path == nullptr || path[0] == '\0') return false;
  std::string real;
  if (!Resolve(Normalise(path), false, &real) || real.size() >= size) return false;
  std::memcpy(dest, real.c_str(), real.size() + 1);
  return true;
}

bool FileExists(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  std::string real;
  struct stat st;
  return Resolve(Normalise(path), false, &real) && stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

size_t GetExecutablePath(char* dest, size_t size) {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) {
    if (dest != nullptr && size > 0) dest[0] = '\0';
    return 0;
  }
  const size_t length = static_cast<size_t>(n);
  if (dest != nullptr && size > 0) {
    const size_t copied = length < size ? length : size - 1;
    std::memcpy(dest, path, copied);
    dest[copied] = '\0';
  }
  return length;
}

}  // namespace platform
