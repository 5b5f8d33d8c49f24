/*
 * Turns shader assembly text into the opcode and operand tokens of a shader model 4 program, plus
 * the signature and constant buffer records kept beside them. The first line that is not blank
 * must name the program type and version; each later line is a directive that fills a record, a
 * declaration or an instruction. The last two collect their operand tokens in a local body, and
 * the finished body goes to the token stream in text order once the line has passed its checks.
 * Lines are checked one by one, so nothing compares the registers used with those declared or
 * matches `if` with `endif`. Parsing stops at the first bad line, whose number and reason become
 * the error.
 */
#include "tools/shader_asm/shader_asm.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// ---- token fields --------------------------------------------------------

constexpr uint32_t kSaturate = 1u << 13;
// Unset means the test passes on zero (_z), set means on nonzero (_nz).
constexpr uint32_t kTestNonZero = 1u << 18;

// `length` counts the opcode token itself and sits from bit 24 up. `dcl_temps 2` is two tokens
// long, so its first token is 104 | 2 << 24 = 0x02000068.
uint32_t OpcodeToken(uint32_t opcode, uint32_t controls, size_t length) {
  return opcode | controls | static_cast<uint32_t>(length) << 24;
}

// The register file or kind of an operand, stored from bit 12 of its token. The values belong to
// the binary format, so the gaps must stay and nothing may be renumbered.
enum OperandType : uint32_t {
  kTemp = 0,
  kInput = 1,
  kOutput = 2,
  kImmediate32 = 4,
  kSampler = 6,
  kResource = 7,
  kConstantBuffer = 8,
  kNull = 13,
};

// Bits 0-1 of an operand token: how many components it has. The codes are not the counts, as four
// components are coded 2.
constexpr uint32_t kComponents0 = 0, kComponents1 = 1, kComponents4 = 2;
// Bits 2-3, used with four components: how bits 4 and up are to be read, as a write mask, as four
// 2-bit swizzle entries or as one component number.
constexpr uint32_t kModeMask = 0, kModeSwizzle = 1, kModeSelect1 = 2;
// How a register index is given: as a plain number, or as a number plus the value of a temp
// component read at run time.
constexpr uint32_t kIndexImmediate = 0, kIndexRelativePlusImmediate = 3;
// Tells the reader that a modifier token follows directly, before the indices.
constexpr uint32_t kExtendedOperand = 1u << 31;
// These are bits that combine: -|r0.x| has both, 3, and means the negated absolute value.
constexpr uint32_t kModifierNegate = 1, kModifierAbs = 2;

// One row of the instruction table. The row drives the parsing of a line: which suffix it needs,
// how many operands it takes and whether the first one is written.
struct Instruction {
  // The name without _sat, _z or _nz where these are options, since such suffixes become control
  // bits.
  const char* name;
  uint32_t opcode;
  // The number of operands in the text, the destination included: `add r0, r1, r2` has 3.
  int operands;
  bool test;       // takes _z / _nz
  bool samples;    // sample-type: the sampler operand has no components
};

// The instructions the assembler knows, by their names in the text.
constexpr Instruction kInstructions[] = {
    {"add", 0, 3, false, false},    {"and", 1, 3, false, false},     {"break", 2, 0, false, false},
    {"breakc", 3, 1, true, false},  {"discard", 13, 1, true, false}, {"div", 14, 3, false, false},
    {"dp2", 15, 3, false, false},   {"dp3", 16, 3, false, false},    {"dp4", 17, 3, false, false},
    {"else", 18, 0, false, false},  {"endif", 21, 0, false, false},  {"endloop", 22, 0, false, false},
    {"eq", 24, 3, false, false},    {"exp", 25, 2, false, false},    {"frc", 26, 2, false, false},
    {"ftoi", 27, 2, false, false},  {"ftou", 28, 2, false, false},   {"ge", 29, 3, false, false},
    {"iadd", 30, 3, false, false},  {"if", 31, 1, true, false},      {"ieq", 32, 3, false, false},
    {"ige", 33, 3, false, false},   {"ilt", 34, 3, false, false},    {"imad", 35, 4, false, false},
    {"imax", 36, 3, false, false},  {"imin", 37, 3, false, false},   {"ine", 39, 3, false, false},
    {"ineg", 40, 2, false, false},  {"ishl", 41, 3, false, false},   {"ishr", 42, 3, false, false},
    {"itof", 43, 2, false, false},  {"ld", 45, 3, false, true},      {"log", 47, 2, false, false},
    {"loop", 48, 0, false, false},  {"lt", 49, 3, false, false},     {"mad", 50, 4, false, false},
    {"min", 51, 3, false, false},   {"max", 52, 3, false, false},    {"mov", 54, 2, false, false},
    {"movc", 55, 4, false, false},  {"mul", 56, 3, false, false},    {"ne", 57, 3, false, false},
    {"not", 59, 2, false, false},   {"or", 60, 3, false, false},     {"ret", 62, 0, false, false},
    {"round_ne", 64, 2, false, false}, {"round_ni", 65, 2, false, false}, {"round_pi", 66, 2, false, false},
    {"round_z", 67, 2, false, false},  {"rsq", 68, 2, false, false},  {"sample", 69, 4, false, true},
    {"sample_l", 72, 5, false, true},  {"sample_b", 74, 5, false, true}, {"sqrt", 75, 2, false, false},
    {"ult", 79, 3, false, false},   {"uge", 80, 3, false, false},    {"ushr", 85, 3, false, false},
    {"utof", 86, 2, false, false},  {"xor", 87, 3, false, false},
};

// Declarations have their own opcodes and are not in the table above, because their operands and
// extra tokens follow different rules for each kind.
constexpr uint32_t kDclResource = 88, kDclConstantBuffer = 89, kDclSampler = 90, kDclInput = 95, kDclInputSgv = 96,
                   kDclInputPs = 98, kDclInputPsSiv = 100, kDclOutput = 101, kDclOutputSiv = 103, kDclTemps = 104,
                   kDclGlobalFlags = 106;

// ---- text helpers ----------------------------------------------------------

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  // The result is a view into the caller's text, so it must not outlive that text.
  return s;
}

// Splits at commas outside parentheses and brackets.
std::vector<std::string_view> SplitOperands(std::string_view s) {
  std::vector<std::string_view> parts;
  // Depth keeps the commas inside l(1, 2, 3, 4) from splitting it, so `mov r0, l(1, 2, 3, 4)` has
  // two operands, not five.
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '(' || c == '[') ++depth;
    if (c == ')' || c == ']') --depth;
    if (c == ',' && depth == 0) {
      parts.push_back(Trim(s.substr(start, i - start)));
      start = i + 1;
    }
  }
  // Blank text gives no parts at all, which lets `ret` match its operand count of 0. After a comma
  // the last piece is kept even when empty, so a trailing comma shows up in the count.
  if (!Trim(s.substr(start)).empty() || !parts.empty()) parts.push_back(Trim(s.substr(start)));
  return parts;
}

bool ParseUnsigned(std::string_view s, uint32_t* value) {
  s = Trim(s);
  // Nine digits at most: 999999999 fits in 32 bits, so the sum below cannot overflow. `value` is
  // left alone on failure.
  if (s.empty() || s.size() > 9) return false;
  uint32_t v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  *value = v;
  return true;
}

// A component letter's number; -1 for another character.
int ComponentOf(char c) {
  // Colour letters are aliases of the position letters and may be mixed with them: .rg, .xy and
  // .xg all select components 0 and 1.
  switch (c) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: return -1;
  }
}

// One value of an immediate: a decimal or hexadecimal integer, or a float.
bool ParseImmediate(std::string_view s, uint32_t* bits) {
  const std::string text(Trim(s));
  if (text.empty()) return false;
  char* end = nullptr;
  // Hexadecimal has to be recognised first, as the digit E in 0x1E would otherwise make the text
  // look like a float with an exponent.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  // The spelling picks the type: l(1) stores the integer bits 0x00000001, while l(1.0) stores the
  // float bits 0x3F800000. A float operand therefore needs its decimal point or exponent.
  const bool integer = hex || text.find_first_of(".eE") == std::string::npos;
  if (integer) {
    const long long v = std::strtoll(text.c_str(), &end, 0);
    // The range spans signed and unsigned 32-bit values, so -1 and 4294967295 are both accepted
    // and give the same bits, 0xFFFFFFFF. Characters left over after the number are an error.
    if (end == text.c_str() || *end != '\0' || v < INT32_MIN || v > UINT32_MAX) return false;
    *bits = static_cast<uint32_t>(v);
    return true;
  }
  const float f = std::strtof(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0') return false;
  // Copies the bit pattern; a cast would convert 1.5 to the integer 1.
  std::memcpy(bits, &f, 4);
  return true;
}

// Holds the state of one assembly: where the output goes and why the last check failed. The
// parsing methods return false after storing a reason, and Run adds the line number to it.
class Assembler {
public:
  // Clears `out` before parsing, so earlier contents are lost even if the text is bad. After a
  // failure it still holds what the lines before the bad one produced. `error` is written on
  // failure and not touched on success.
  bool Run(std::string_view text, AssembledShader* out, std::string* error) {
    out_ = out;
    *out = AssembledShader{};
    bool named = false;
    size_t line_number = 0;
    // Each pass cuts one line off the front of the view. The last line needs no newline, and Trim
    // removes the carriage return of a CRLF ending.
    while (!text.empty()) {
      const size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      // Counted before blank and comment lines are skipped, so the number in an error matches the
      // line in the source text.
      ++line_number;
      if (const size_t comment = line.find("//"); comment != std::string_view::npos) line = line.substr(0, comment);
      line = Trim(line);
      if (line.empty()) continue;
      // The first line with content goes to Name and the others to Line; a program line further
      // down is treated as an unknown instruction.
      const bool ok = named ? Line(line) : Name(line);
      named = true;
      if (!ok) {
        *error = "line " + std::to_string(line_number) + ": " + why_;
        return false;
      }
    }
    if (!named) {
      *error = "no program";
      return false;
    }
    return true;
  }

private:
  // Returns false so that a caller can write `return Fail(...)`. Parsers that are static or free
  // functions cannot set the reason, so their callers do; after a failed Operand the reason is
  // already set, and callers just return false.
  bool Fail(std::string why) {
    why_ = std::move(why);
    return false;
  }

  bool Name(std::string_view line) {
    static const struct {
      const char* prefix;
      uint32_t type;
    } kPrograms[] = {{"ps_", 0}, {"vs_", 1}, {"gs_", 2}};
    // A known prefix with another version, such as ps_5_0, matches neither comparison and falls
    // through to the failure below.
    for (const auto& p : kPrograms) {
      if (line.substr(0, 3) != p.prefix) continue;
      if (line == std::string(p.prefix) + "4_0" || line == std::string(p.prefix) + "4_1") {
        out_->program_type = p.type;
        out_->major = 4;
        // The last character is known to be 0 or 1 here, so vs_4_1 gives minor version 1.
        out_->minor = static_cast<uint32_t>(line.back() - '0');
        return true;
      }
    }
    return Fail("not a shader model 4 program: " + std::string(line));
  }

  bool Line(std::string_view line) {
    // The first blank ends the keyword. The line is already trimmed, so `word` is not empty.
    const size_t space = line.find_first_of(" \t");
    const std::string_view word = line.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? std::string_view() : Trim(line.substr(space));
    if (word == ".cbuffer") return Reflection(rest);
    if (word == ".input") return SignatureLine(rest, &out_->inputs, 'v');
    if (word == ".output") return SignatureLine(rest, &out_->outputs, 'o');
    if (word.substr(0, 4) == "dcl_") return Declaration(word, rest);
    // Whatever is neither a directive nor a declaration is looked up as an instruction, which is
    // where unknown words are reported.
    return InstructionLine(word, rest);
  }

  // ---- directives ----

  bool Reflection(std::string_view rest) {
    // Adds a reflection record and emits no token. The size here is in bytes and is not compared
    // with the one in dcl_constantbuffer, so both lines must be kept in step by hand.
    const std::vector<std::string_view> parts = SplitOperands(rest);
    uint32_t size = 0;
    if (parts.size() != 2 || parts[0].empty() || !ParseUnsigned(parts[1], &size) || size % 16 != 0)
      return Fail(".cbuffer wants a name and a size in bytes, a multiple of 16");
    out_->constant_buffers.push_back(ShaderConstantBuffer{std::string(parts[0]), size});
    return true;
  }

  bool SignatureLine(std::string_view rest, std::vector<ShaderSignatureElement>* signature, char file) {
    // Reads `semantic, register[, component type[, system value]]`. The fields are positional, so
    // a system value can be given only after a component type. `file` is the register letter
    // expected: v for inputs, o for outputs.
    const std::vector<std::string_view> parts = SplitOperands(rest);
    if (parts.size() < 2 || parts.size() > 4 || parts[0].empty()) return Fail("a signature line wants a semantic and a register");
    ShaderSignatureElement e;
    std::string semantic(parts[0]);
    // Digits at the end are the semantic index: TEXCOORD3 becomes TEXCOORD with index 3. Without
    // digits the element keeps its default index, and a name made of digits alone is refused.
    if (std::isdigit(static_cast<unsigned char>(semantic.back()))) {
      size_t digits = semantic.size();
      while (digits > 0 && std::isdigit(static_cast<unsigned char>(semantic[digits - 1]))) --digits;
      if (digits == 0 || !ParseUnsigned(std::string_view(semantic).substr(digits), &e.semantic_index))
        return Fail("bad semantic " + semantic);
      semantic.resize(digits);
    }
    e.semantic = semantic;
    const std::string_view reg = parts[1];
    if (reg.empty() || reg[0] != file) return Fail(std::string("the register is a ") + file + " register");
    const size_t dot = reg.find('.');
    // For v1.xy the dot is at 2, so the number is the one character from position 1. Without a dot
    // the rest of the text is the number.
    if (!ParseUnsigned(reg.substr(1, dot == std::string_view::npos ? std::string_view::npos : dot - 1), &e.reg))
      return Fail("bad register " + std::string(reg));
    uint32_t mask = 0xF;
    // A register without a mask covers all four components, 0xF; v1.xy gives 3.
    if (dot != std::string_view::npos && !Mask(reg.substr(dot + 1), &mask)) return Fail("bad mask " + std::string(reg));
    e.mask = static_cast<uint8_t>(mask);
    // Inputs say what the program reads; outputs, as the format keeps them,
    // what it never writes.
    e.rw_mask = file == 'v' ? e.mask : 0;
    if (parts.size() > 2) {
      if (parts[2] == "float") e.component_type = 3;
      else if (parts[2] == "uint") e.component_type = 1;
      else if (parts[2] == "int") e.component_type = 2;
      else return Fail("component type is float, uint or int");
    }
    if (parts.size() > 3) {
      if (parts[3] == "position") e.system_value = kSystemPosition;
      else if (parts[3] == "target") e.system_value = kSystemTarget;
      else return Fail("system value is position or target");
      // An input marked as position is recorded as not read whatever its mask: with v0.xyzw the
      // mask is 0xF and rw_mask 0.
      if (file == 'v' && e.system_value == kSystemPosition) e.rw_mask = 0;
    }
    signature->push_back(e);
    return true;
  }

  // ---- declarations ----

  bool Declaration(std::string_view word, std::string_view rest) {
    // Each branch picks the opcode, sets its control bits from bit 11 up and fills `body` with
    // what follows the opcode token. The comma-separated parts do not suit every form, so some
    // branches work on `rest` instead.
    const std::vector<std::string_view> parts = SplitOperands(rest);
    std::vector<uint32_t> body;
    uint32_t opcode = 0, controls = 0;
    if (word == "dcl_globalFlags") {
      // Only the one flag compilers set for such programs.
      if (rest != "refactoringAllowed") return Fail("unknown global flags");
      opcode = kDclGlobalFlags;
      controls = 1u << 11;
    } else if (word == "dcl_temps") {
      uint32_t count = 0;
      if (!ParseUnsigned(rest, &count)) return Fail("dcl_temps wants a count");
      opcode = kDclTemps;
      // The count is a bare number in the token stream, not an operand.
      body.push_back(count);
    } else if (word == "dcl_constantbuffer") {
      if (parts.size() != 2) return Fail("dcl_constantbuffer cbN[size], immediateIndexed|dynamicIndexed");
      opcode = kDclConstantBuffer;
      if (parts[1] == "dynamicIndexed") controls = 1u << 11;
      else if (parts[1] != "immediateIndexed") return Fail("unknown access " + std::string(parts[1]));
      // Uses the same syntax as reading an element, but the number in brackets is the declared
      // size here: cb0[12] stores the indices 0 and 12.
      if (!Operand(parts[0], false, false, &body)) return false;
    } else if (word == "dcl_sampler") {
      if (parts.size() != 2) return Fail("dcl_sampler sN, mode_default|mode_comparison");
      opcode = kDclSampler;
      if (parts[1] == "mode_comparison") controls = 1u << 11;
      else if (parts[1] != "mode_default") return Fail("unknown sampler mode");
      if (!Operand(parts[0], false, true, &body)) return false;
    } else if (word == "dcl_resource_texture2d" || word == "dcl_resource_texture2dms") {
      // "(float,float,float,float) t0"
      const size_t close = rest.find(')');
      // The return types have commas of their own inside parentheses, so the line is cut at the
      // closing one: types before it, register after it.
      if (rest.empty() || rest[0] != '(' || close == std::string_view::npos) return Fail("missing return types");
      const std::vector<std::string_view> types = SplitOperands(rest.substr(1, close - 1));
      if (types.size() != 4) return Fail("four return types");
      uint32_t returns = 0;
      for (size_t i = 0; i < 4; ++i) {
        uint32_t t = 0;
        if (types[i] == "unorm") t = 1;
        else if (types[i] == "snorm") t = 2;
        else if (types[i] == "sint") t = 3;
        else if (types[i] == "uint") t = 4;
        else if (types[i] == "float") t = 5;
        else return Fail("unknown return type " + std::string(types[i]));
        // Four bits for each component, x lowest; four times float gives 0x5555.
        returns |= t << (4 * i);
      }
      opcode = kDclResource;
      // The texture kind goes above bit 11: 3 for a plain 2D texture, 6 for a multisampled one.
      // With the operand's two tokens and the return types, a plain declaration starts with
      // 0x04001858.
      controls = (word == "dcl_resource_texture2d" ? 3u : 6u) << 11;
      if (!Operand(Trim(rest.substr(close + 1)), false, true, &body)) return false;
      // Must come after the operand, as the format puts the return types last.
      body.push_back(returns);
    } else if (word == "dcl_input" || word == "dcl_output") {
      if (parts.size() != 1) return Fail(std::string(word) + " wants one register");
      opcode = word == "dcl_input" ? kDclInput : kDclOutput;
      if (!Operand(parts[0], true, false, &body)) return false;
    } else if (word == "dcl_output_siv" || word == "dcl_input_sgv") {
      uint32_t name = 0;
      if (parts.size() != 2 || !SystemName(parts[1], &name)) return Fail(std::string(word) + " reg, system value");
      opcode = word == "dcl_output_siv" ? kDclOutputSiv : kDclInputSgv;
      if (!Operand(parts[0], true, false, &body)) return false;
      // The system value is a token of its own behind the register operand.
      body.push_back(name);
    } else if (word == "dcl_input_ps" || word == "dcl_input_ps_siv") {
      // "dcl_input_ps linear v1.xyzw" and "dcl_input_ps_siv linear noperspective v0.xy, position"
      std::string_view first = parts.empty() ? std::string_view() : parts[0];
      // The mode may be several words while the register is one, so the last blank separates them:
      // `linear noperspective v0.xy` splits before v0.xy.
      const size_t last_space = first.find_last_of(" \t");
      if (last_space == std::string_view::npos) return Fail("interpolation mode and register");
      uint32_t mode = 0;
      if (!Interpolation(Trim(first.substr(0, last_space)), &mode)) return Fail("unknown interpolation");
      opcode = word == "dcl_input_ps" ? kDclInputPs : kDclInputPsSiv;
      controls = mode << 11;
      if (!Operand(Trim(first.substr(last_space)), true, false, &body)) return false;
      // Both forms share the mode and register; the siv form needs a system value after a comma,
      // and the plain one must have nothing there.
      if (opcode == kDclInputPsSiv) {
        uint32_t name = 0;
        if (parts.size() != 2 || !SystemName(parts[1], &name)) return Fail("missing system value");
        body.push_back(name);
      } else if (parts.size() != 1) {
        return Fail("dcl_input_ps wants one register");
      }
    } else {
      return Fail("unknown declaration " + std::string(word));
    }
    // Reached after the checks of the chosen branch, so a refused declaration leaves no partial
    // tokens in the output.
    Emit(opcode, controls, body);
    return true;
  }

  static bool SystemName(std::string_view s, uint32_t* name) {
    if (s == "position") *name = 1;
    else if (s == "vertex_id") *name = 6;
    else if (s == "instance_id") *name = 8;
    else return false;
    return true;
  }

  // Compares the whole phrase, so the words must be in this order with a single space between
  // them.
  static bool Interpolation(std::string_view s, uint32_t* mode) {
    if (s == "constant") *mode = 1;
    else if (s == "linear") *mode = 2;
    else if (s == "linear centroid") *mode = 3;
    else if (s == "linear noperspective") *mode = 4;
    else if (s == "linear noperspective centroid") *mode = 5;
    else return false;
    return true;
  }

  // ---- instructions ----

  bool InstructionLine(std::string_view word, std::string_view rest) {
    uint32_t controls = 0;
    std::string name(word);
    // Saturation is an option on the instruction, not a separate opcode: mul_sat is looked up as
    // mul and gets bit 13. The length check keeps a bare _sat from becoming an empty name.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, "_sat") == 0) {
      controls |= kSaturate;
      name.resize(name.size() - 4);
    }
    // Has three states, as a missing suffix must be told apart from _z.
    std::optional<bool> nonzero;
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "_nz") == 0) {
      nonzero = true;
      name.resize(name.size() - 3);
    } else if (name.size() > 2 && name.compare(name.size() - 2, 2, "_z") == 0) {
      nonzero = false;
      name.resize(name.size() - 2);
    }
    const Instruction* found = nullptr;
    for (const Instruction& i : kInstructions)
      if (name == i.name) found = &i;
    if (found == nullptr) return Fail("unknown instruction " + std::string(word));
    // Catches both mistakes: `if r0.x` without a suffix, and `mov_nz`, which has one it cannot
    // use.
    if (nonzero.has_value() != found->test) return Fail(std::string(found->name) + (found->test ? " wants _z or _nz" : " takes no test"));
    if (nonzero.value_or(false)) controls |= kTestNonZero;
    const std::vector<std::string_view> parts = SplitOperands(rest);
    // Checked before operands are parsed, so the message names the count wanted instead of a stray
    // register.
    if (static_cast<int>(parts.size()) != found->operands)
      return Fail(std::string(found->name) + " takes " + std::to_string(found->operands) + " operands");
    // The first operand of an instruction with several is its destination,
    // save for tests, which only read.
    const bool has_destination = found->operands > 1 && !found->test;
    std::vector<uint32_t> body;
    for (size_t i = 0; i < parts.size(); ++i) {
      // A destination is encoded with a write mask, a source with a swizzle or a single component,
      // so Operand has to know which one it is reading.
      const bool destination = has_destination && i == 0;
      const bool sampler = found->samples && (parts[i][0] == 's');
      if (!Operand(parts[i], destination, sampler, &body)) return false;
    }
    Emit(found->opcode, controls, body);
    return true;
  }

  // Appends one finished instruction; the opcode token comes first and counts itself in the
  // length. `mov r0.x, l(1.0)` has a body of four tokens and becomes 0x05000036, 0x00100012, 0,
  // 0x00004001, 0x3F800000.
  void Emit(uint32_t opcode, uint32_t controls, const std::vector<uint32_t>& body) {
    out_->tokens.push_back(OpcodeToken(opcode, controls, body.size() + 1));
    out_->tokens.insert(out_->tokens.end(), body.begin(), body.end());
  }

  static bool Mask(std::string_view s, uint32_t* mask) {
    *mask = 0;
    int last = -1;
    for (char c : s) {
      const int component = ComponentOf(c);
      // Also refuses unknown letters: ComponentOf gives -1 for them, and `last` is never below -1.
      // So xz gives 5, while zx and xx fail.
      if (component <= last) return false;  // in order, each once
      *mask |= 1u << component;
      last = component;
    }
    // An empty mask would write nothing and is refused.
    return *mask != 0;
  }

  static bool Swizzle(std::string_view s, uint32_t swizzle[4]) {
    if (s.empty() || s.size() > 4) return false;
    for (size_t i = 0; i < 4; ++i) {
      // A short swizzle repeats its last letter: xy reads as xyyy.
      const int component = ComponentOf(s[std::min(i, s.size() - 1)]);
      if (component < 0) return false;
      swizzle[i] = static_cast<uint32_t>(component);
    }
    return true;
  }

  // One operand: registers r, v, o, cb, t, s, "null" and immediates l(...),
  // with a leading '-' or bars around it for negation and absolute value.
  bool Operand(std::string_view text, bool destination, bool no_components, std::vector<uint32_t>* out) {
    uint32_t modifier = 0;
    // The minus is taken off before the bars, so -|r0.x| is understood while |-r0.x| is refused as
    // an unknown register.
    if (!text.empty() && text[0] == '-') {
      modifier |= kModifierNegate;
      text = Trim(text.substr(1));
    }
    if (text.size() >= 2 && text.front() == '|' && text.back() == '|') {
      modifier |= kModifierAbs;
      text = Trim(text.substr(1, text.size() - 2));
    }
    if (modifier != 0 && destination) return Fail("a destination takes no modifier");
    if (text == "null") {
      // The null register has neither components nor an index, so a single token is enough.
      out->push_back(kComponents0 | kNull << 12);
      return true;
    }
    if (text.substr(0, 2) == "l(") {
      if (destination || text.back() != ')') return Fail("bad immediate " + std::string(text));
      // Drops `l(` and the closing parenthesis: l(1, 2) has size 7, so 4 characters from position
      // 2 are split.
      const std::vector<std::string_view> values = SplitOperands(text.substr(2, text.size() - 3));
      if (values.size() != 1 && values.size() != 4) return Fail("an immediate has 1 or 4 values");
      // The values follow the token directly without an index. One value is coded as one
      // component, four values as four.
      out->push_back((values.size() == 1 ? kComponents1 : kComponents4) | kImmediate32 << 12 |
                     (modifier != 0 ? kExtendedOperand : 0));
      // The modifier token: type 1 in the low bits, the modifier from bit 6. Negation gives 0x41,
      // absolute value 0x81, both 0xC1.
      if (modifier != 0) out->push_back(1 | modifier << 6);
      for (std::string_view v : values) {
        uint32_t bits = 0;
        if (!ParseImmediate(v, &bits)) return Fail("bad immediate value " + std::string(v));
        out->push_back(bits);
      }
      return true;
    }
    // Register file and the part after it.
    uint32_t type = 0;
    // Where the register number begins: after one letter, or after two for cb. The cb test has to
    // come first, as c alone is no register file.
    size_t at = 1;
    if (text.substr(0, 2) == "cb") {
      type = kConstantBuffer;
      at = 2;
    } else if (!text.empty()) {
      switch (text[0]) {
        case 'r': type = kTemp; break;
        case 'v': type = kInput; break;
        case 'o': type = kOutput; break;
        case 't': type = kResource; break;
        case 's': type = kSampler; break;
        default: return Fail("unknown register " + std::string(text));
      }
    }
    const size_t dot = text.rfind('.');
    // A dot inside brackets belongs to the index, not to the operand. In cb0[r1.x] a bracket
    // closes after the last dot, so there is no selector; in cb0[r1.x].y the last dot is the outer
    // one.
    const bool has_components = dot != std::string_view::npos && text.find(']', dot) == std::string_view::npos;
    const std::string_view selector = has_components ? text.substr(dot + 1) : std::string_view();
    std::string_view reg = has_components ? text.substr(at, dot - at) : text.substr(at);
    // The register number, and for constant buffers the element in brackets.
    const size_t bracket = reg.find('[');
    uint32_t number = 0;
    if (!ParseUnsigned(reg.substr(0, bracket), &number)) return Fail("bad register " + std::string(text));
    // The immediate indices, in the order they are written: the register number, then the element
    // of a constant buffer.
    std::vector<uint32_t> indices{number};
    std::vector<uint32_t> relative;
    uint32_t representation1 = kIndexImmediate;
    const bool two_d = bracket != std::string_view::npos;
    if (two_d) {
      // Brackets are taken for constant buffers alone, and they must close at the end of the
      // register part; this also keeps the length below from going negative.
      if (type != kConstantBuffer || reg.back() != ']') return Fail("bad index " + std::string(text));
      std::string_view index = Trim(reg.substr(bracket + 1, reg.size() - bracket - 2));
      uint32_t element = 0;
      // A plain number is a fixed element; anything else has to be a temp component with an
      // optional offset.
      if (ParseUnsigned(index, &element)) {
        indices.push_back(element);
      } else {
        // "r0.x + 4" or "r0.x"
        const size_t plus = index.find('+');
        const std::string_view base = Trim(index.substr(0, plus));
        // Without a plus, `element` stays 0, so cb0[r1.x] is encoded like cb0[r1.x + 0].
        if (plus != std::string_view::npos && !ParseUnsigned(index.substr(plus + 1), &element))
          return Fail("bad index " + std::string(text));
        // Exactly four characters, as in r1.x, so the temp number has a single digit: r0 to r9.
        if (base.size() != 4 || base[0] != 'r' || base[2] != '.' || ComponentOf(base[3]) < 0)
          return Fail("a relative index is one component of a temp");
        uint32_t temp = 0;
        if (!ParseUnsigned(base.substr(1, 1), &temp)) return Fail("bad index " + std::string(text));
        // The offset goes into the index list and the temp into its own nested operand, which is
        // written after the list.
        indices.push_back(element);
        representation1 = kIndexRelativePlusImmediate;
        relative = {kComponents4 | kModeSelect1 << 2 | static_cast<uint32_t>(ComponentOf(base[3])) << 4 |
                        kTemp << 12 | 1u << 20,
                    temp};
      }
    } else if (type == kConstantBuffer) {
      return Fail("a constant buffer operand names its element: " + std::string(text));
    }
    // Bits 20-21 hold the number of indices and bits 25-27 the form of the second; the first is
    // immediate, which is 0. cb0[r1.x + 4] as a source gives 0x06208E46, then 0, 4, 0x0010000A and
    // 1.
    uint32_t token = type << 12 | static_cast<uint32_t>(indices.size()) << 20 | representation1 << 25;
    if (no_components || type == kSampler) {
      token |= kComponents0;
      if (!selector.empty() && type == kSampler) return Fail("a sampler has no components");
    } else if (destination) {
      uint32_t mask = 0xF;
      if (!selector.empty() && !Mask(selector, &mask)) return Fail("bad mask " + std::string(text));
      // A write mask has one bit per component from bit 4: r0.xz holds 5 there.
      token |= kComponents4 | kModeMask << 2 | mask << 4;
    } else if (selector.size() == 1) {
      // One letter on a source is encoded as a component number rather than as a swizzle that
      // repeats it.
      const int component = ComponentOf(selector[0]);
      if (component < 0) return Fail("bad component " + std::string(text));
      token |= kComponents4 | kModeSelect1 << 2 | static_cast<uint32_t>(component) << 4;
    } else {
      // Without a selector a source reads xyzw in order. Two bits per entry, x first, make that
      // 0xE4.
      uint32_t swizzle[4] = {0, 1, 2, 3};
      if (!selector.empty() && !Swizzle(selector, swizzle)) return Fail("bad swizzle " + std::string(text));
      token |= kComponents4 | kModeSwizzle << 2 |
               (swizzle[0] | swizzle[1] << 2 | swizzle[2] << 4 | swizzle[3] << 6) << 4;
    }
    if (modifier != 0) token |= kExtendedOperand;
    out->push_back(token);
    // The order is fixed: operand token, modifier token, indices, then the nested temp. A reader
    // finds each part by the bits of the first token.
    if (modifier != 0) out->push_back(1 | modifier << 6);
    out->insert(out->end(), indices.begin(), indices.end());
    out->insert(out->end(), relative.begin(), relative.end());
    return true;
  }

  // Belongs to the caller and is set by Run; the parsing methods append to it.
  AssembledShader* out_ = nullptr;
  // The reason of the latest failure, without its line number.
  std::string why_;
};

}  // namespace

// A new Assembler for each call, so no state passes from one program to the next.
bool AssembleShader(std::string_view text, AssembledShader* out, std::string* error) {
  return Assembler().Run(text, out, error);
}
