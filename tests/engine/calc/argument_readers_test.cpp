// The function routines and the context readers both read a call's arguments; each keeps its
// own order even where a program holds both (one program, one body per inline name).
#include <gtest/gtest.h>

#include "engine/calc/context_args.h"
#include "formula/data_rec.h"
#include "formula/routine_args.h"

namespace tw::engine {
namespace {

TEST(ArgumentReaders, RoutinesCountFromTheCallAndContextReadersAsGiven) {
  TDataRec first, last;
  SetDataRecInt(&first, 1);
  SetDataRecInt(&last, 2);
  const TExpParams args{&last, &first};  // routines receive the arguments last first
  EXPECT_EQ(CallArg(args, 0), &first);
  EXPECT_EQ(CallArg(args, 1), &last);
  EXPECT_THROW(CallArg(args, 2), core::Exception);
  EXPECT_EQ(Arg(args, 0), &last);
  EXPECT_EQ(Arg(args, 2)->Kind, dkEmpty);
}

}  // namespace
}  // namespace tw::engine
