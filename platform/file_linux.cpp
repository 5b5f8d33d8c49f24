#include "platform/file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

// A disk file, or a memory file (no stream) read from its mounted bytes.
struct File {
  FILE* stream;
  const uint8_t* memory;
  size_t memory_size;
  size_t position;
  bool eof;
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
// folder's change time moves, so files created since are found. The file
// system stamps changes with a clock that may tick only every few
// milliseconds: a listing taken in the tick of the folder's last change may
// miss a file made in that same tick without the time moving, so it is
// taken again at the next look-up.
struct FolderIndex {
  dev_t device = 0;
  ino_t inode = 0;
  timespec changed{};
  bool recent = false;
  std::unordered_map<std::string, std::string> names;
};

std::mutex g_index_lock;
std::unordered_map<std::string, FolderIndex> g_indexes;

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The name on disk in the folder that matches `name` without regard to case.
// When several do, the smallest in byte order wins, so the choice is stable.
bool FindFolded(const std::string& folder, std::string_view name, std::string* real) {
  const std::string listed = folder.empty() ? std::string(".") : folder;
  struct stat st;
  if (stat(listed.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::lock_guard<std::mutex> guard(g_index_lock);
  FolderIndex& index = g_indexes[listed];
  if (index.recent || index.device != st.st_dev || index.inode != st.st_ino || !SameTime(index.changed, st.st_mtim)) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    index.names.clear();
    index.device = st.st_dev;
    index.inode = st.st_ino;
    index.changed = st.st_mtim;
    index.recent = !Before(st.st_mtim, now);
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

struct MemoryFile {
  const uint8_t* data;
  size_t size;
};

std::mutex g_memory_lock;
std::unordered_map<std::string, MemoryFile> g_memory_files;
std::atomic<size_t> g_memory_count{0};  // lets disk opens skip the lock while none is mounted

bool FindMemoryFile(const std::string& path, MemoryFile* found) {
  if (g_memory_count.load(std::memory_order_acquire) == 0) return false;
  std::lock_guard<std::mutex> guard(g_memory_lock);
  auto it = g_memory_files.find(path);
  if (it == g_memory_files.end()) return false;
  *found = it->second;
  return true;
}

bool IsRegular(FILE* f) {
  struct stat st;
  return fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

File* FileOpen(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr || path[0] == '\0') return nullptr;
  const std::string normal = Normalise(path);
  MemoryFile memory{};
  if (mode[0] == 'r' && std::strchr(mode, '+') == nullptr && FindMemoryFile(normal, &memory))
    return new File{nullptr, memory.data, memory.size, 0, false};
  // Reading tries the path as given first. Writing looks for the file
  // whatever its case first: opening the given name would make a second file
  // beside one that differs only in case, and reads could find the old one.
  const bool reading = mode[0] == 'r';
  std::string real;
  FILE* f = nullptr;
  if (reading) {
    f = std::fopen(normal.c_str(), mode);
    if (f == nullptr && (errno == ENOENT || errno == ENOTDIR) && Resolve(normal, false, &real))
      f = std::fopen(real.c_str(), mode);
  } else {
    f = std::fopen(Resolve(normal, true, &real) ? real.c_str() : normal.c_str(), mode);
  }
  if (f == nullptr) return nullptr;
  if (!IsRegular(f)) {
    std::fclose(f);
    return nullptr;
  }
  return new File{f, nullptr, 0, 0, false};
}

void FileClose(File* file) {
  if (file == nullptr) return;
  if (file->stream != nullptr) std::fclose(file->stream);
  delete file;
}

size_t FileRead(File* file, void* dest, size_t bytes) {
  if (file == nullptr || dest == nullptr || bytes == 0) return 0;
  if (file->stream != nullptr) return std::fread(dest, 1, bytes, file->stream);
  const size_t left = file->position < file->memory_size ? file->memory_size - file->position : 0;
  const size_t n = std::min(left, bytes);
  if (n > 0) std::memcpy(dest, file->memory + file->position, n);
  file->position += n;
  file->eof = n < bytes;
  return n;
}

size_t FileWrite(File* file, const void* src, size_t bytes) {
  if (file == nullptr || file->stream == nullptr || src == nullptr || bytes == 0) return 0;
  return std::fwrite(src, 1, bytes, file->stream);
}

bool FileSeek(File* file, int64_t offset, SeekOrigin origin) {
  if (file == nullptr) return false;
  const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  if (file->stream != nullptr) return fseeko(file->stream, static_cast<off_t>(offset), whence) == 0;
  const size_t base = origin == SeekOrigin::Begin     ? 0
                      : origin == SeekOrigin::Current ? file->position
                                                      : file->memory_size;
  const int64_t from = static_cast<int64_t>(base);
  if (offset < -from || offset > INT64_MAX - from) return false;
  file->position = static_cast<size_t>(from + offset);
  file->eof = false;
  return true;
}

int64_t FileTell(File* file) {
  if (file == nullptr) return -1;
  return file->stream != nullptr ? static_cast<int64_t>(ftello(file->stream)) : static_cast<int64_t>(file->position);
}

bool FileEof(File* file) {
  if (file == nullptr) return false;
  return file->stream != nullptr ? std::feof(file->stream) != 0 : file->eof;
}

void MountMemoryFile(const char* path, const void* data, size_t size) {
  if (path == nullptr || path[0] == '\0') return;
  std::lock_guard<std::mutex> guard(g_memory_lock);
  g_memory_files[Normalise(path)] = MemoryFile{static_cast<const uint8_t*>(data), size};
  g_memory_count.store(g_memory_files.size(), std::memory_order_release);
}

void UnmountMemoryFile(const char* path) {
  if (path == nullptr) return;
  std::lock_guard<std::mutex> guard(g_memory_lock);
  g_memory_files.erase(Normalise(path));
  g_memory_count.store(g_memory_files.size(), std::memory_order_release);
}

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
  MemoryFile memory{};
  if (FindMemoryFile(Normalise(path), &memory)) return true;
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
