// Leak-checker suppressions for sanitizer builds: the font configuration library keeps its
// caches for the whole process by design.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libpango\nleak:libharfbuzz\n";
}

// Quiet about what was suppressed: programs whose output a test reads must print only their own.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
