// qvrestore: the desktop program.
#include "gui/AppStart.h"

int main(int argc, char** argv) { return qv::RunQvRestore(argc, argv); }
