// Plays the running backup program for the Windows tests: holds the named mutex "Quorvel" and shows a
// top-level window of class "TInstanceManager" with the caption "Quorvel", then pumps messages until it
// is ended. Options change one thing each:
//   --no-window      only the mutex                 --caption TEXT   another caption
//   --class TEXT     another window class           --hidden         the window is not shown (as an
//                                                                    instance manager's window may be)
#include <windows.h>

#include <string>

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    bool window = true, hidden = false;
    std::wstring caption = L"Quorvel", windowClass = L"TInstanceManager";
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        const wchar_t* value = i + 1 < argc ? argv[i + 1] : L"";
        if (a == L"--no-window") window = false;
        else if (a == L"--hidden") hidden = true;
        else if (a == L"--caption") caption = value, ++i;
        else if (a == L"--class") windowClass = value, ++i;
        else return 13;
    }
    LocalFree(argv);

    if (window) {
        WNDCLASSW wc {};
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = windowClass.c_str();
        if (!RegisterClassW(&wc)) return 11;
        const HWND w = CreateWindowExW(0, windowClass.c_str(), caption.c_str(), WS_OVERLAPPEDWINDOW, 40, 40, 300, 200,
                                       nullptr, nullptr, instance, nullptr);
        if (!w) return 12;
        if (!hidden) ShowWindow(w, SW_SHOWNOACTIVATE);
    }
    // Kept (and owned) until the process ends. Made last, so that a test which sees the mutex finds the
    // window too. Failures end with codes of their own (4 means terminated).
    if (!CreateMutexW(nullptr, TRUE, L"Quorvel") || GetLastError() == ERROR_ALREADY_EXISTS) return 10;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
