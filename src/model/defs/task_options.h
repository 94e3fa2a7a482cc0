#pragma once
// Task options read from key=value texts: the unit-code format and unit audits, the
// visibility and editing conditions, the per-task use-information file "taskuseinf.ini",
// report kind names, and small number and week helpers.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/defs/task_vocabulary.h"

namespace tw::core {
class TStringMap;
}

namespace tw::model {

// Fills the unit-code format from a CR LF option text; with remove every key read is taken out
// of the text. Always true.
bool ReadIDFormat(std::string* text, TIDFormat& format, bool remove);

// Reads segment index (from 0) of a ";"-separated segments text: keys "<index+1>.isidc",
// ".code", ".exp", ".idCheckName", ".len", ".defaulthz", ".defaultzz", ".note"; derives the kind.
void ReadIDSection(std::string_view sectionsText, int index, TIDSectionFormat& section);

// Fills the conditions from an option text with the given item separator ("=" pairs); with
// remove every key read is taken out of the text. Always true.
bool ReadVisibleConditions(std::string* text, TTaskVisibleAndEditCondition& conditions,
                           bool remove, std::string_view itemSep = "\r\n");

// The use information of a task folder (system path): a map (CR LF, "=") filled from the
// folder's "taskuseinf.ini"; empty when the file is missing or unreadable.
std::unique_ptr<core::TStringMap> LoadTaskUseInfo(std::string_view taskFolder);
// Writes the map to the folder's "taskuseinf.ini" (through a temporary file); false when the
// write failed, which callers may ignore.
bool SaveTaskUseInfo(std::string_view taskFolder, const core::TStringMap& map);

TBbh MakeBbh(std::string_view id, std::string_view name, std::string_view type,
             std::string_view upid);

// "信息表", "基本报表", "变长表", ... for a report type word (ignoring case); '' for others.
std::string ReportTypeDisplayName(std::string_view typeWord);

// The text left-padded with "0" to the width; a longer text keeps its rightmost characters.
std::string PadNumberText(std::string_view text, int width);
std::string PadNumber(int value, int width);

// Week of the month in 7-day steps: (day - 1) / 7 + 1.
int WeekOfMonthBySteps(int year, int month, int day);
// Week of the month with Sunday-to-Saturday weeks; a first or last part of one to three days
// joins its neighbouring week.
int WeekOfMonth(int year, int month, int day);
// Whole days since 1 January, / 7, + 1.
int WeekOfYear(int year, int month, int day);

// True and the value when the text is a non-empty run of digits 0-9 whose value fits 16 bits.
bool TryDigitsToWord(std::string_view text, uint16_t* value);

}  // namespace tw::model
