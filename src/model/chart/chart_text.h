#pragma once
// The text form of chart descriptions: blocks of tag markup whose bodies are indented by one TAB
// per level when written and trimmed when read, key=value option bodies, and colours as
// "#RRGGBB".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw::core {
class TStringMap;
}

namespace tw::model {

// One block: its tag line and its body (the lines between, trimmed, joined by CR LF).
struct TChartBlock {
  std::string tagLine;
  std::string body;
  // The tag line is this tag ("<option>" form; the name followed by a blank or ">").
  bool Is(std::string_view tag) const;
  // The attribute text of the tag line.
  std::string Attrs() const;
};

// The blocks at the top level of a text: lines are trimmed, empty lines skipped; a block runs
// from a start-tag line to the first line equal to its closing tag. Other lines are skipped.
std::vector<TChartBlock> ReadChartBlocks(std::string_view text);

// A block: the tag line, every body line (indented by one TAB unless indent is off), the
// closing line; one empty line stands for an empty body. Every line ends with CR LF.
std::string WriteChartBlock(std::string_view tagLine, std::string_view body, bool indent = true);

// Blocks written one after another, as the body of an enclosing block (the last line end is
// dropped).
std::string ChartBody(std::string blocks);

// "#" and the red, green and blue of the colour (system colours resolved) in upper-case hex.
std::string ChartColorText(uint32_t color);
// "#" with exactly six hex digits, or a decimal integer (a value below 28 is a system colour
// index). False and *color unchanged for anything else.
bool ParseChartColor(std::string_view text, uint32_t* color);

// Merges the key=value pairs of an option body into the map, each name as a line of its own
// reads back (outer blanks trimmed): after a quoted value the same line goes on with a name.
void ReadChartMap(core::TStringMap& map, std::string_view body);
// The pairs of a map as key=value lines in name order; values holding "=", ";" or CR LF, or
// starting with a quote, are quoted.
std::string ChartMapText(const core::TStringMap& map);

// Readers of one key that keep *value when the key is absent or its text is no such value.
void ReadChartInt(const core::TStringMap& map, std::string_view key, int* value);
void ReadChartBool(const core::TStringMap& map, std::string_view key, bool* value);
void ReadChartColor(const core::TStringMap& map, std::string_view key, uint32_t* value);
void ReadChartText(const core::TStringMap& map, std::string_view key, std::string* value);

}  // namespace tw::model
