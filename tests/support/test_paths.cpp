/*
 * Answers folders of the tree from TW_TREE_DIR, fixed at compile time.
 */
#include "support/test_paths.h"

namespace tw::testing {
const char* FixturesDir() { return TW_TREE_DIR "/tests/fixtures"; }
const char* SourceDir() { return TW_TREE_DIR; }
}  // namespace tw::testing
