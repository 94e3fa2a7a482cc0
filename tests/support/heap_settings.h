#pragma once
// How often anything in this test program changed a setting of the process's heap (mallopt):
// a program that links this counts every call the code under test makes.

namespace tw::testing {

int HeapSettingsChanged();

}  // namespace tw::testing
