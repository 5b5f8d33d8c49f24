// The diary's tables for tests, fuzz seeds, benchmarks and the sample data:
// story and quest blocks, the rows of the five flat tables, laid out as a
// ".tbb" image through MakeTbb, and a small definitions file.
//
//   DiaryTableWriter story;
//   story.Story("1", "Prologue", "Spring").Line("F_BEGIN", "We set out.").Line("", "Rain.").StoryEnd();
//   dir.Write("lang/en/text/diary.tbb", story.Image().Bytes());
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/table_writer.h"

class DiaryTableWriter {
public:
  using Cells = std::vector<std::pair<int, std::string>>;

  DiaryTableWriter& Row(std::vector<std::string> cells) {
    rows_.push_back(std::move(cells));
    return *this;
  }
  DiaryTableWriter& Comment(const std::string& text = "") { return Row({"//" + text}); }

  // Story blocks: a line's flag cell may be empty.
  DiaryTableWriter& Story(const std::string& id, const std::string& title, const std::string& heading) {
    return Row({"[STORY]", id, title, heading});
  }
  DiaryTableWriter& Line(const std::string& flag, const std::string& text) { return Row({flag, text}); }
  DiaryTableWriter& StoryEnd() { return Row({"[STORYEND]"}); }

  // Quest blocks: the opening row's cells by column (1 to 19), detail lines,
  // the separator, log lines (Line) and the end.
  DiaryTableWriter& Quest(const Cells& cells) {
    std::vector<std::string> row(20);
    row[0] = "[QUEST]";
    for (const auto& [column, text] : cells) row[static_cast<size_t>(column)] = text;
    return Row(std::move(row));
  }
  DiaryTableWriter& Detail(const std::string& text) { return Row({text}); }
  DiaryTableWriter& QuestState() { return Row({"[QUESTSTATE]"}); }
  DiaryTableWriter& QuestEnd() { return Row({"[QUESTEND]"}); }

  DiaryTableWriter& Area(const std::string& name) { return Row({"AREA", name, "", ""}); }
  DiaryTableWriter& Monster(const std::string& code, const std::string& title, const std::string& number,
                            const std::string& description) {
    return Row({code, title, number, description});
  }
  DiaryTableWriter& Group(const std::string& name) { return Row({"GROUP", name}); }
  DiaryTableWriter& Material(const std::string& id, const std::string& description) {
    return Row({id, description});
  }
  DiaryTableWriter& Manual(const std::string& picture, const std::string& flag, const std::string& title) {
    return Row({picture, flag, title});
  }
  DiaryTableWriter& Record(const std::string& flag, const std::string& kind, const std::string& labelX,
                           const std::string& label, const std::string& valueX, const std::string& format) {
    return Row({flag, kind, labelX, label, valueX, format});
  }
  DiaryTableWriter& Memory(const std::string& name, const std::string& flag, const std::string& event,
                           const std::string& caption, const std::string& fadeOut, const std::string& fadeIn,
                           const std::string& kind) {
    return Row({name, flag, event, caption, fadeOut, fadeIn, kind});
  }

  const TableRows& Rows() const { return rows_; }
  TbbImage Image() const { return MakeTbb(rows_); }

private:
  TableRows rows_;
};

// A definitions file defining each name as its value.
inline std::string DiaryDefinitions(const std::vector<std::pair<std::string, int>>& names) {
  std::string text;
  for (const auto& [name, value] : names) text += "#define " + name + " " + std::to_string(value) + "\r\n";
  return text;
}
