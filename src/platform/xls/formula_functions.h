#pragma once
// The functions of a formula's tokens known here, by their number: what the evaluator makes of
// each and the name a formula's text shows.
#include "platform/xls/formula_value.h"

namespace xls::formula {

// The functions whose kind of result this reader knows, by their number in the tokens: how many
// arguments the fixed ones take (-1 for those that take a varying count) and what they give.
enum class Fn {
  kNumber, kBool, kText, kIf, kUpper, kLower, kConcatenate, kChoose, kIndex, kVLookup, kHLookup, kMatch, kFound, kLater,
  kSum
};
struct Function {
  int number;
  int args;
  Fn result;
};
constexpr Function kFunctions[] = {
    {0, -1, Fn::kNumber},  {1, -1, Fn::kIf},      {4, -1, Fn::kSum},      {5, -1, Fn::kNumber},
    {6, -1, Fn::kNumber},  {7, -1, Fn::kNumber},  {13, -1, Fn::kText},    {14, -1, Fn::kText},
    {19, 0, Fn::kNumber},  {20, 1, Fn::kNumber},  {24, 1, Fn::kNumber},   {25, 1, Fn::kNumber},
    {26, 1, Fn::kNumber},  {27, 2, Fn::kNumber},  {30, 2, Fn::kText},     {31, 3, Fn::kText},
    {32, 1, Fn::kNumber},  {33, 1, Fn::kNumber},  {39, 2, Fn::kNumber},   {48, 2, Fn::kText},
    {63, 0, Fn::kNumber},  {65, 3, Fn::kNumber},  {74, 0, Fn::kNumber},   {111, 1, Fn::kText},
    {112, 1, Fn::kLower},  {113, 1, Fn::kUpper},  {114, 1, Fn::kText},    {115, -1, Fn::kText},
    {116, -1, Fn::kText},  {118, 1, Fn::kText},   {119, 4, Fn::kText},    {120, -1, Fn::kText},
    {130, 1, Fn::kText},   {162, 1, Fn::kText},   {221, 0, Fn::kNumber},  {336, -1, Fn::kConcatenate},
    {34, 0, Fn::kBool},    {35, 0, Fn::kBool},    {36, -1, Fn::kBool},    {37, -1, Fn::kBool},
    {38, 1, Fn::kBool},    {127, 1, Fn::kBool},   {128, 1, Fn::kBool},    {129, 1, Fn::kBool},
    {29, -1, Fn::kIndex},  {100, -1, Fn::kChoose}, {101, -1, Fn::kHLookup}, {102, -1, Fn::kVLookup},
    {64, -1, Fn::kMatch},  {28, -1, Fn::kFound},  {219, -1, Fn::kText},   {169, -1, Fn::kNumber},
    {212, 2, Fn::kNumber}, {213, 2, Fn::kNumber}, {228, -1, Fn::kNumber}, {345, -1, Fn::kNumber},
    {346, 2, Fn::kNumber}, {2, 1, Fn::kBool},     {3, 1, Fn::kBool},
    {255, -1, Fn::kLater},  // a function later Excels added, named by its first argument
};

const Function* FindFunction(int number);

// The name a formula's text shows a function by; nullptr for one not known here.
const char* FunctionName(int number);

}  // namespace xls::formula
