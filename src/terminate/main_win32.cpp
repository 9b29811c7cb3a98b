// qvterminate.exe: ends the running backup program. Takes no arguments; shows a window only when there
// is something to tell.
#include "terminate/Terminator.h"
#include "terminate/Translation.h"

#include <windows.h>

using namespace qv::terminate;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    InitTranslation();
    TInstanceSystem system;
    return ExitStatus(RunTerminator(system));
}
