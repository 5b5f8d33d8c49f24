/*
 * Replaces files by writing a temporary beside the target and renaming it over the old name. A
 * handle from ReplaceFileBegin collects bytes, can be finished early, and ends in one of the two
 * commits or in ReplaceFileAbort, each of which frees it. A failed write or flush is remembered in
 * the handle, so a later commit refuses the rename. The keeping commit also leaves the old file
 * under a second name, which ReplaceFileRevert and ReplaceFileDropKept find again from the path
 * alone.
 */
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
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
  // "save/a.dat" gives "save", "/a.dat" gives "/" and a bare "a.dat" gives the current folder.
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

std::string Slashed(const char* path) {
  std::string s(path);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

std::string KeptPath(const std::string& target) { return target + ".old"; }

// A copy of a regular file with its permission bits and times, for file
// systems that cannot link a second name to it.
bool CopyKeepingTimes(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  bool ok = fstat(in, &st) == 0 && S_ISREG(st.st_mode);
  // O_EXCL makes the open fail when the name is taken, so a valid descriptor means this call
  // created the file and may remove it on failure.
  const int out = ok ? open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777) : -1;
  ok = out >= 0;
  char buffer[16384];
  while (ok) {
    const ssize_t got = read(in, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    // A write may take fewer bytes than asked: of 16384 read, 10000 may go out first and the other
    // 6384 on the next pass.
    for (ssize_t done = 0; ok && done < got;) {
      const ssize_t put = write(out, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      ok = put > 0;
      if (ok) done += put;
    }
  }
  if (ok) {
    // Set after the last write, which would otherwise move the modification time again.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ok = futimens(out, times) == 0 && fsync(out) == 0;
  }
  if (out >= 0 && close(out) != 0) ok = false;
  close(in);
  if (!ok && out >= 0) unlink(to.c_str());
  return ok;
}

}  // namespace

ReplaceFile* ReplaceFileBegin(const char* path) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  std::string target = Slashed(path);
  if (target.back() == '/') return nullptr;
  std::string temporary = target + ".tmp";
  // O_TRUNC empties a temporary left by an interrupted run.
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
    // Marks the file closed, so a second call, such as the one inside the commit, only reports the
    // stored result.
    file->fd = -1;
  }
  return !file->failed;
}

bool ReplaceFileCommit(ReplaceFile* file) {
  if (file == nullptr) return false;
  // The flush must succeed before the rename; otherwise a power cut could leave the new name on
  // incomplete bytes.
  const bool ok = ReplaceFileFinish(file) && std::rename(file->temporary.c_str(), file->target.c_str()) == 0;
  if (ok) {
    SyncFolderOf(file->target);
  } else {
    unlink(file->temporary.c_str());
  }
  delete file;
  return ok;
}

bool ReplaceFileCommitKeeping(ReplaceFile* file) {
  if (file == nullptr) return false;
  const std::string kept = KeptPath(file->target);
  unlink(kept.c_str());  // one left by an earlier run
  // A second name keeps the old file's bytes and times as they are.
  bool ok = ReplaceFileFinish(file);
  // ENOENT means the path held no file, so there is nothing to keep; other link errors fall back
  // to a copy.
  if (ok && link(file->target.c_str(), kept.c_str()) != 0 && errno != ENOENT)
    ok = CopyKeepingTimes(file->target, kept);
  if (!ok) {
    ReplaceFileAbort(file);
    return false;
  }
  // The commit frees the handle even when it fails, so only the kept name is left to clear.
  if (!ReplaceFileCommit(file)) {
    unlink(kept.c_str());
    return false;
  }
  return true;
}

bool ReplaceFileRevert(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  const std::string target = Slashed(path);
  const std::string kept = KeptPath(target);
  struct stat st;
  // Whether a kept file exists decides between renaming it back and removing the target; a target
  // already gone counts as success.
  const bool ok = lstat(kept.c_str(), &st) == 0 ? std::rename(kept.c_str(), target.c_str()) == 0
                                                 : unlink(target.c_str()) == 0 || errno == ENOENT;
  if (ok) SyncFolderOf(target);
  return ok;
}

void ReplaceFileDropKept(const char* path) {
  if (path == nullptr || path[0] == '\0') return;
  unlink(KeptPath(Slashed(path)).c_str());
}

void ReplaceFileAbort(ReplaceFile* file) {
  if (file == nullptr) return;
  if (file->fd >= 0) close(file->fd);
  unlink(file->temporary.c_str());
  delete file;
}

}  // namespace platform
