#pragma once
// Types that the model interfaces pass: period kinds, registration kinds, data-cell
// descriptions, header alignments, and the model classes handed out as borrowed pointers.
#include <cstdint>
#include <string>

#include "core/guid.h"
#include "model/defs/task_reg_info.h"

namespace vcl {
class TObject;
}

namespace tw::core {
class TMyInterfacedObject;
}

namespace tw::model {

class TCell;
class TDataCell;
class TTask;
class TReport;
class TReportProxy;
class TCodeDictionary;
class TRpTaskRegInfo;
class TRpBbq;

// Report-period kind of a task (0..12, the kinds of the report periods).
using TBbqType = uint8_t;

// Horizontal alignment of a header.
enum class THoriAlignOption : uint8_t { alignmaManual = 0, alignleft, alignright, alignCenter };

// Description of one data cell of a report.
struct TRpDataCellInfo {
  int id = 0;
  std::string name;
  char dataType = ' ';  // A, C, D, G, I, L, M, N, T, X ...
  int dataLen = 0;
  int decLen = 0;
  TDataCell* cell = nullptr;  // borrowed
};

}  // namespace tw::model
