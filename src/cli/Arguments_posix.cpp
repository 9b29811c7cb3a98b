#include "cli/Arguments.h"

namespace qv {

// The bytes as the system gave them (names need not be UTF-8 here).
TArguments::TArguments(int argc, char** argv) : FTexts(argv, argv + argc) { Index(); }

}  // namespace qv
