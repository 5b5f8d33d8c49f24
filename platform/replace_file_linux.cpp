#include "platform/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace platform {

struct ReplaceFile {
  int fd;
  bool failed;
  std::string target;
  std::string temporary;
};

namespace {

// Makes a finished rename survive a power cut. Some file systems cannot
// flush a folder; the rename itself has happened all the same.
void SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

ReplaceFile* ReplaceFileBegin(const char* path) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  std::string target(path);
  for (char& c : target)
    if (c == '\\') c = '/';
  if (target.back() == '/') return nullptr;
  std::string temporary = target + ".tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return nullptr;
  return new ReplaceFile{fd, false, std::move(target), std::move(temporary)};
}

bool ReplaceFileWrite(ReplaceFile* file, const void* bytes, size_t size) {
  if (file == nullptr || file->failed || file->fd < 0) return false;
  if (bytes == nullptr && size > 0) {
    file->failed = true;
    return false;
  }
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t written = write(file->fd, at, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      file->failed = true;
      return false;
    }
    at += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool ReplaceFileFinish(ReplaceFile* file) {
  if (file == nullptr) return false;
  if (file->fd >= 0) {
    if (fsync(file->fd) != 0) file->failed = true;
    if (close(file->fd) != 0) file->failed = true;
    file->fd = -1;
  }
  return !file->failed;
}

bool ReplaceFileCommit(ReplaceFile* file) {
  if (file == nullptr) return false;
  const bool ok = ReplaceFileFinish(file) && std::rename(file->temporary.c_str(), file->target.c_str()) == 0;
  if (ok) {
    SyncFolderOf(file->target);
  } else {
    unlink(file->temporary.c_str());
  }
  delete file;
  return ok;
}

void ReplaceFileAbort(ReplaceFile* file) {
  if (file == nullptr) return;
  if (file->fd >= 0) close(file->fd);
  unlink(file->temporary.c_str());
  delete file;
}

}  // namespace platform
