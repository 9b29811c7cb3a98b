/*
 * Fills the texts from the wide command line, or from argv when Windows cannot split it.
 */
#include "cli/Arguments.h"

#include <windows.h>
#include <shellapi.h>

#include "core/WideText_win32.h"

namespace qv {

TArguments::TArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide) {
        for (int i = 0; i < count; ++i) FTexts.push_back(WideToUtf8(wide[i]));
        // CommandLineToArgvW returns one block that the caller frees with LocalFree.
        LocalFree(wide);
    } else {
        FTexts.assign(argv, argv + argc);
    }
    Index();
}

}  // namespace qv
