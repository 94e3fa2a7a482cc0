/*
 * Expands the macros of a text for one report: the name first, then the expression blocks, each of
 * which is compiled and evaluated through the report's host. The block values go back into the
 * text by their place in the list, so the list must hold one entry per block.
 */
#include "model/report/report_macros.h"

#include <vector>

#include "core/string_map.h"
#include "formula/cell_ranges.h"
#include "model/prop_text.h"
#include "model/report/report.h"
#include "model/report/report_host.h"

namespace tw::model {

std::string ExpandReportMacros(TReport& report, const std::string& text, bool quote) {
  // The name goes in before the blocks are cut out, so "@rpt" also works inside a block's
  // expression; with quote it stands there as a text literal.
  const std::string named = engine::ReplaceNameIgnoreCase(
      text, "@rpt", quote ? engine::QuoteFormulaText(report.Name) : report.Name);
  return ExpandExpressionBlocks(report, named, quote);
}

std::string ExpandExpressionBlocks(TReport& report, const std::string& text, bool quote) {
  std::string working;
  core::TStringMap blocks("\r\n", "=");
  engine::ExtractEnclosedTexts("<#=", "#>", text, &working, &blocks);
  if (blocks.count() == 0) return working;
  // The values are filled in one pass afterwards, so a value is never scanned for blocks.
  std::vector<std::string> values;
  for (int i = 0; i < blocks.count(); ++i) {
    const std::string expression = TrimText(blocks.getValue(i));
    std::string value;
    // An empty or uncompilable expression leaves the value empty but still adds an entry below;
    // skipping it would shift the later values into the wrong placeholders.
    if (!expression.empty()) {
      const std::string compiled = report.Host().CompileExp(report, expression);
      if (!compiled.empty()) value = report.Host().EvaluateCompiled(report, compiled);
    }
    values.push_back(quote ? engine::QuoteFormulaText(value) : value);
  }
  return engine::FillEnclosedPlaceholders(working, values);
}

}  // namespace tw::model
