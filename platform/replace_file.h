// Writing a file so that it is never left half written. The new bytes go to
// a temporary file beside it ("<name>.tmp"), which is flushed to the disk and
// then renamed over the old file: whatever happens on the way (a full disk, a
// crash, a power cut), the path holds either all of the old bytes or all of
// the new ones.
#pragma once

#include <cstddef>

namespace platform {

struct ReplaceFile;  // owned by the caller until ReplaceFileCommit or ReplaceFileAbort

// Starts replacing the file at the path (its folder must exist). Null when
// the temporary file cannot be made.
ReplaceFile* ReplaceFileBegin(const char* path);

// False when not every byte was written; the file then stays failed and its
// commit fails.
bool ReplaceFileWrite(ReplaceFile* file, const void* bytes, size_t size);

// Flushes the new bytes to the disk and closes the temporary file. False when
// any write or the flush failed. Committing does this when it has not been
// done; doing it first for several files lets them all be committed together.
bool ReplaceFileFinish(ReplaceFile* file);

// Renames the new file over the old one and frees the handle. False when
// anything failed: the old file is then untouched and the temporary removed.
bool ReplaceFileCommit(ReplaceFile* file);

// Drops the new bytes and frees the handle; the old file is untouched.
void ReplaceFileAbort(ReplaceFile* file);

// Several files replaced as one: each is committed keeping the file it
// replaces beside it ("<name>.old", with its bytes and times), so that a
// later step that fails can put every one of them back as it was.
//
// Commits as ReplaceFileCommit does, first keeping the file the path holds;
// a path that held no file keeps nothing. False when anything failed: the
// old file is then untouched and nothing is kept.
bool ReplaceFileCommitKeeping(ReplaceFile* file);
// Puts the kept file back over the path, times included; with nothing kept,
// removes the file the commit made. False when that fails.
bool ReplaceFileRevert(const char* path);
// Forgets the kept file: the new one stays.
void ReplaceFileDropKept(const char* path);

}  // namespace platform
