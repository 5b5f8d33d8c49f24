// Compiled event scripts from script text: the statements of the text
// script grammar assembled into "KR7_SCP" files, for tests and the sample
// data. Expressions compile with the game's expression compiler, so the
// caller passes an expression context with "OPEPUNC" loaded.
//
// Grammar, one function's text:
//   Word(arg, arg, ...)                 a command of the word table
//   @0x8123(arg, ...)                   any opcode, even out of range
//   if (c) { ... } else if (c) { ... } else { ... }
//   while (c) { ... }                   "break" leaves it
//   switch (v) { case 1: ... break  case -2: ...  default: ... }
//   ExecuteCmd(id) { ... }              the embedded block of a block thread
// "//" and "/* */" are comments. An argument is written to the file by the
// kind the command expects: a text argument as text, an expression
// argument as compiled code, an integer or float argument as a number when
// it is one and as an expression otherwise. A quoted argument ("...", with
// backslash escapes) is always text; the prefixes "int:", "float:",
// "text:" and "expr:" force a tag; "code:" takes compiled expression code
// as hex digits, two a byte (for callers without an expression context).
//
// Flow as the compiled form runs it (distances count from the end of
// their own statement): every block ends with a CloseBlock statement;
// "if" and "else if" jump to the next branch when their condition fails,
// else to their own CloseBlock, and "else" skips to its own; "while" is an
// "if" whose block ends with a RelativeJump back to it before its
// CloseBlock; a "case" that does not match jumps to the next label, a
// "default" (the switch's last label) is always entered; "break" jumps to
// the CloseBlock of the innermost loop or switch.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "script/expr/expr_eval.h"

struct ScriptContext;

struct AsmFunction {
  std::string name;  // written into the entry's 32 bytes, cut to fit
  std::string text;
};

// Raw hooks: what the file says instead of the truth, to make damaged files.
struct ScriptAsmOptions {
  uint32_t version = 0x01000000;                  // top byte below 2: the short header
  std::optional<std::string> magic;               // the first 8 bytes (cut or padded with zeros)
  std::optional<uint32_t> count;                  // the function count word
  std::map<size_t, uint32_t> lengths;             // entry i's body length
  std::map<size_t, uint32_t> offsets;             // entry i's body offset
  std::map<size_t, std::vector<uint8_t>> bodies;  // entry i's body bytes instead of the assembled ones
  std::vector<uint8_t> tail;                      // bytes after the last body
  std::optional<size_t> truncate;                 // the file cut to at most this many bytes
  // Names the compiler resolves to constants (a script compiler's defines).
  ExprVarCallback names = nullptr;
  void* namesUser = nullptr;
};

struct AssembledScript {
  std::vector<uint8_t> bytes;     // the file
  std::string error;              // what could not be assembled; empty when the file is whole
  std::vector<uint32_t> offsets;  // each function's body in the file
  std::vector<uint32_t> lengths;
  bool Ok() const { return error.empty(); }
};

AssembledScript AssembleScript(const ScriptContext& expressions, const std::vector<AsmFunction>& functions,
                               const ScriptAsmOptions& options = {});

// One function's statements as compiled bytes, closed with EndOfBlock;
// empty with the reason in *error when the text does not assemble.
std::vector<uint8_t> AssembleStatements(const ScriptContext& expressions, const std::string& text, std::string* error,
                                        const ScriptAsmOptions& options = {});
