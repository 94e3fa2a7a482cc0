#pragma once
// Paper codes of the printer's device mode and their sizes in tenths of a millimetre.
#include <string>
#include <vector>

namespace printing {

inline constexpr int kPaperLetter = 1;
inline constexpr int kPaperLegal = 5;
inline constexpr int kPaperA3 = 8;
inline constexpr int kPaperA4 = 9;
inline constexpr int kPaperA5 = 11;
inline constexpr int kPaperB4 = 12;
inline constexpr int kPaperB5 = 13;
inline constexpr int kPaperCustom = 256;  // user-defined width and length

struct PaperKind {
  int code;
  const char* name;   // as paper lists show it
  int width, length;  // tenths of a millimetre, portrait
  const char* media;  // media name of the job
};

// The papers every printer offers, in list order.
const std::vector<PaperKind>& StandardPapers();
// The paper of a code; nullptr for 256 and unknown codes.
const PaperKind* FindPaper(int code);
// The media name of a job: the standard paper's, else "Custom.<w>x<l>mm" (rounded millimetres).
std::string MediaName(int code, int width, int length);

}  // namespace printing
