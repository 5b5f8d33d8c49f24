// Key tracks as model and motion files store them: 21-byte keys, parallel
// key arrays with 32-bit or 16-bit frames, and self-describing "KA3_" track
// blocks; and the key-track copy that model instancing uses.
#pragma once

#include <cstdint>

#include "model/key_storage.h"
#include "model/key_track.h"
#include "model/pack_file.h"

constexpr uint32_t kKan4KeyBytes = 21;    // u32 frame, f32[4] value, u8 kind
constexpr uint32_t kKeyArrayEntryBytes = 21;  // the same fields as parallel arrays
constexpr uint32_t kTrackBlockHeaderBytes = 64;
constexpr uint32_t kTrackBlockKeyBytes = 72;

// Tension, continuity and bias by a 5-bit field of a key parameter word.
float KeyParamValue(uint32_t index);

// KAN4 keys (count x 21 stored bytes) inserted into the track, which is not
// cleared first: each key's mode is its kind byte sign-extended, and the
// first key's kind byte, sign-extended, is ORed into the track's flags.
// False when the keys cannot be stored.
bool InsertStoredKeys(KeyTrack* track, const uint8_t* keys, int32_t count);

// The track is cleared and rebuilt from the arrays: mode = kind & 0x34,
// flags from the loop and ping-pong bits of the first kind, kind 7 for a
// rotation track, else 0. KAN5 arrays carry no parameter words (tension,
// continuity and bias 0); KAN6 arrays take them from the first parameter
// word. 0 when the keys cannot be stored (the track is left empty); an
// array count below 1 gives an empty track and 1.
int BuildKeyTrack32(KeyTrack* track, const KeyArrays32* arrays, int rotation);
int BuildKeyTrack16(KeyTrack* track, const CKeyAnime2s* arrays, int rotation);
// Pointers null, counts 0.
void InitKeyArrays16(CKeyAnime2s* arrays);

// Stored arrays of count entries (frames, values, kinds) made native in
// place; the arrays then point into the bytes.
void AdoptStoredArrays32(uint8_t* bytes, int32_t count, KeyArrays32* arrays);
// Stored arrays of count entries (values, frames, params, kinds) made
// native in place.
void AdoptStoredArrays16(uint8_t* bytes, int32_t count, CKeyAnime2s* arrays);

// A "KA3_" block of `bytes` bytes: version with upper half 1, a key count
// that is not negative and keys inside the block.
BlockCheck CheckTrackBlock(const uint8_t* block, uint32_t bytes);
// The track cleared and rebuilt from a usable block: its flags ORed in, its
// kind, its keys as stored. 0, with an empty track, otherwise.
int ReadTrackBlock(KeyTrack* track, const uint8_t* block, uint32_t bytes);

// The destination cleared, then the source's keys, kind and flags. 0 when
// the keys cannot be stored.
int CopyKeyTrack(KeyTrack* dst, const KeyTrack* src);
