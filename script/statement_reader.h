// The reader of text statements: one statement of a text script (or of a
// command-text thread) turned into its opcode, its argument tokens and the
// position of the next statement.
//
// A statement is a command word and its bracketed argument group; the flow
// statements take a condition or value in parentheses and a block in
// braces; "else" takes a block; "break" stands alone; labels are "case",
// a number and a colon, and "default" and a colon; a closing brace closes
// a block.
#pragma once

#include <cstdint>

struct ScriptFunc;
struct StatementContext;

// Words and argument groups are read into buffers of this size and cut.
constexpr uint32_t kStatementTokenBytes = 512;

// Reads the statement at position with the punctuation set (SCR_PUNC),
// never past the function's body + length, through the interpreter's text
// store. The argument tokens go one a slot into slots (16 of slotSize
// bytes, each cut at slotSize - 1 characters; the unused ones emptied); a
// flow statement's whole condition goes into slot 0. The next statement's
// position goes to next (null when the text has ended). A misspelt word, an
// empty statement or the end of the text read as EndOfBlock. A new opcode
// makes the context fresh (scratch and elapsed zeroed); the same opcode
// keeps it, so a waiting statement finds its own state.
uint16_t ReadEventStatement(int32_t set, const char* position, const ScriptFunc* function, const char** next,
                            char* slots, uint32_t slotSize, StatementContext* context);
