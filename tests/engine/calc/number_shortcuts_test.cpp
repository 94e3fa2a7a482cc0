// The number shortcuts of the calculation must give the texts and values of the text round
// trips they replace, byte for byte: a result fixed straight to the cell's decimals, and a cell
// text read as a number without printing it again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "core/number_text.h"
#include "engine/calc/calc_fixture.h"
#include "engine/calc/exp_calc_provider.h"
#include "formula/data_rec.h"

namespace tw::engine {
namespace {

using testing::CalcTest;

// Numbers where rounding is most likely to go astray: exact binary ties such as 0.125 and 4.5,
// decimals only near a tie such as 2.675, both zeros, and the closest values below 1e-4 and 1e17.
// The fixed seed makes the random part the same on each run, so a failure can be repeated.
std::vector<long double> EdgeNumbers() {
  std::vector<long double> numbers = {
      0.0L, -0.0L, 0.005L, -0.005L, 0.125L, 0.135L, 1.005L, 2.675L, 99999.995L, 1e-4L, -1e-4L,
      9.99999e-5L, 0.00049999999999999999L, 0.0005L, 1234567.8949999999L, 1e16L + 0.5L,
      9.9999999999999999e16L, 1e17L, -1e17L, 123456789012345.675L, 1 / 3.0L, 2 / 3.0L,
      -2 / 3.0L, 0.17L * 143, 12.345L, 0.995L, -0.995L, 4.5L, 5.5L, 999999999999.995L,
      std::nextafter(0.125L, 1.0L), std::nextafter(0.125L, 0.0L), std::nextafter(1e-4L, 0.0L),
      std::nextafter(1e17L, 0.0L)};
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> exponent(-6, 18), mantissa(1, 10);
  for (int i = 0; i < 3000; ++i) {
    // Flooring keeps the power of ten whole: a mantissa of 4.2 with an exponent of 3.7 gives 4.2 *
    // 10^3 = 4200. Powers run from -6 to 17, and numbers at odd positions are made negative.
    const long double x = mantissa(random) * std::pow(10.0L, std::floor(exponent(random)));
    numbers.push_back(i % 2 ? -x : x);
  }
  return numbers;
}

TEST_F(CalcTest, NumberResultsGiveTheTextsOfTheirEighteenDigitTexts) {
  auto& r = AddReport("R1");
  model::TDataCell& cell = Cell(r, "A1");
  const std::vector<long double> numbers = EdgeNumbers();
  for (int decimals : {0, 2, 4, 7}) {
    // Length 20 leaves room for ordinary results, while 8 is too short for many, such as
    // 1234567.89 with its ten characters; both ways of storing must then still agree.
    for (int length : {20, 8}) {
      cell.SetDecLen(decimals);
      cell.SetDataLen(length);
      for (long double x : numbers) {
        TDataRec value;
        SetDataRecFloat(&value, x);
        // The reference result: the number goes through its display text before it is stored.
        Mgr(r).WriteResult(cell, DataRecToDisplayText(&value));
        const std::string byText = cell.GetValue();
        // Emptied so that the direct store below has to produce the text itself and cannot pass on
        // what the first store left.
        cell.SetValue("");
        Mgr(r).WriteValue(cell, value);
        ASSERT_EQ(cell.GetValue(), byText) << static_cast<double>(x) << " " << decimals << " "
                                           << length;
      }
    }
  }
}

TEST_F(CalcTest, CellTextsReadAsTheNumbersTheirPrintedTextsGive) {
  auto& r = AddReport("R1");
  model::TDataCell& cell = Cell(r, "A1");
  const std::vector<long double> numbers = EdgeNumbers();
  // Some of these do not have the cell's number of decimals, such as "1.5" in a cell of two, and
  // some have more digits than a double can hold.
  const char* const texts[] = {"1.50", "-0.00", "0.10", "12345678901234.56",
                               "1234567890123456789.00", "1.5", "7", "-0.005", "99999999999999999.99"};
  for (int decimals : {0, 2, 3}) {
    cell.SetDecLen(decimals);
    std::vector<std::string> stored(std::begin(texts), std::end(texts));
    for (long double x : numbers) stored.push_back(core::FloatToFixedText(x, decimals));
    for (const std::string& text : stored) {
      model::QueryInputMode = true;  // keeps the text as given
      cell.SetValue(text);
      // Switched back at once, since the mode is not tied to this cell and would also affect later
      // stores.
      model::QueryInputMode = false;
      TDataRec value;
      Mgr(r).Provider().GetCellValue("A1", &value);
      char printed[128];
      // The expected number is made the long way: the text is parsed, printed at the cell's
      // decimals and parsed again.
      std::snprintf(printed, sizeof printed, "%.*Lf", decimals, core::ParseFloatDef(text, 0));
      ASSERT_EQ(value.Kind, dkNumber) << text;
      const long double expected = std::strtold(printed, nullptr);
      ASSERT_EQ(value.FloatValue, expected) << text << " " << decimals;
      // Equality treats 0 and -0 as the same, so the sign is compared separately: "-0.005" at no
      // decimals prints as "-0", which reads back as negative zero.
      ASSERT_EQ(std::signbit(value.FloatValue), std::signbit(expected)) << text;
      ASSERT_EQ(value.Decimals, std::to_string(decimals)) << text;
    }
  }
}

// Compares the shortcut with printing and parsing directly, without a report or cell, so it can
// also take values and places that the cell tests leave out.
TEST(NumberShortcuts, ShownNumbersAreThoseTheirPrintedTextsGive) {
  std::vector<long double> numbers = EdgeNumbers();
  // Whole numbers around the limits of 64-bit integers: the largest signed one and the largest
  // unsigned one, 1e19 between them and 1e30 beyond both.
  for (long double whole : {1.0L, 7.0L, 123456789.0L, 999999999999999999.0L, 1e18L, 1e19L,
                            9223372036854775807.0L, 18446744073709551615.0L, 1e30L})
    for (long double sign : {1.0L, -1.0L}) numbers.push_back(sign * whole);
  numbers.push_back(NAN);
  numbers.push_back(INFINITY);
  for (int places : {0, 2, 5, 18}) {
    for (long double x : numbers) {
      TDataRec shown, printed;
      TExpCalcProvider::ReadShownNumber(x, places, &shown);
      // Ample for the longest text here: -1e30 at 18 places takes 51 characters.
      char text[128];
      std::snprintf(text, sizeof text, "%.*Lf", places, x);
      SetDataRecFloatDec(&printed, places, std::strtold(text, nullptr));
      ASSERT_EQ(shown.Kind, printed.Kind) << text;
      // NaN is unequal even to itself, so only the kind can be compared.
      if (std::isnan(x)) continue;
      ASSERT_EQ(shown.FloatValue, printed.FloatValue) << text << " " << places;
      ASSERT_EQ(std::signbit(shown.FloatValue), std::signbit(printed.FloatValue)) << text;
      ASSERT_EQ(shown.Decimals, printed.Decimals) << text;
    }
  }
}

// A number result the cell holds already is not stored again, and the report stays unchanged;
// any setting or value that changed since the last store makes it a store like any other.
// The twin takes every result through its display text.
TEST_F(CalcTest, NumberResultsHeldAlreadyAreStoredOnlyWhenTheyChangeSomething) {
  auto& r = AddReport("R1");
  model::TDataCell& cell = Cell(r, "A1");
  model::TDataCell& twin = Cell(r, "B1");
  // The change is applied to both cells before the number is stored; its label names the step when
  // a check fails.
  struct TStep {
    const char* change;
    std::function<void(model::TDataCell&)> apply;
    long double number;
  };
  const auto none = [](model::TDataCell&) {};
  // Order matters, because both cells keep their state from step to step. "The same again" only
  // tests a repeat right after the step that stored that number, and the data length of 2 stays in
  // force until "room again" sets it to 20.
  const TStep steps[] = {
      {"first result", none, 2.675L},
      {"the same again", none, 2.675L},
      {"a value typed over it", [](model::TDataCell& c) { c.SetValue("1.00"); }, 2.675L},
      {"fewer decimals", [](model::TDataCell& c) { c.SetDecLen(1); }, 2.675L},
      {"the same at those", none, 2.675L},
      {"a data length too short", [](model::TDataCell& c) { c.SetDataLen(2); }, 2.675L},
      {"room again", [](model::TDataCell& c) { c.SetDataLen(20); }, 2.675L},
      {"zero", none, 0.0L},
      {"negative zero", none, -0.0L},
      {"beyond the shortcut", none, 1e17L},
      {"the same again", none, 1e17L},
      {"a prefix", [](model::TDataCell& c) { c.SetPropText("Prefix=$"); c.SetDataType('N'); },
       5.5L},
      {"the same again", none, 5.5L},
  };
  for (const TStep& step : steps) {
    step.apply(cell);
    step.apply(twin);
    // Taken after the step's change, so that only what the store itself does to the text is
    // measured.
    const std::string before = cell.GetValue();
    TDataRec value;
    SetDataRecFloat(&value, step.number);
    Mgr(r).WriteResult(twin, DataRecToDisplayText(&value));
    // Cleared after the twin's store, because the twin is in the same report and its store could
    // set the flag too; from here on only the store into cell counts.
    r.SetModified(false);
    Mgr(r).WriteValue(cell, value);
    EXPECT_EQ(cell.GetValue(), twin.GetValue()) << step.change;
    // The flag must match the text exactly: a repeated 2.675 leaves both alone, while storing it
    // over the typed "1.00" changes the text and must mark the report.
    EXPECT_EQ(r.Modified(), cell.GetValue() != before) << step.change;
  }
}

}  // namespace
}  // namespace tw::engine
