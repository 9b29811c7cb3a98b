// A hook on the calling thread learns the box's window as it becomes active (to centre it and, for the
// timeout, to press its OK); a thread timer, served by the box's own message loop, ends the wait.
#include "terminate/InfoBox_win32.h"

#include <windows.h>

namespace qv::terminate {

namespace {

struct TBoxWatch {
    HWND Box = nullptr;
};

// The box being shown on this thread; the hook and the timer have no other way to reach it.
thread_local TBoxWatch* gWatch = nullptr;

// Also puts the box on top: not every system makes a message box topmost for MB_TOPMOST.
void CentreOnPrimaryWorkAreaOnTop(HWND window) {
    MONITORINFO monitor {};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromPoint(POINT {0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor)) return;
    RECT box {};
    GetWindowRect(window, &box);
    const RECT& area = monitor.rcWork;
    const int x = area.left + ((area.right - area.left) - (box.right - box.left)) / 2;
    const int y = area.top + ((area.bottom - area.top) - (box.bottom - box.top)) / 2;
    SetWindowPos(window, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

LRESULT CALLBACK WatchForBox(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && gWatch && !gWatch->Box) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        wchar_t name[16] = {};
        // "#32770": the class of dialog boxes, the message box among them.
        if (GetClassNameW(window, name, 16) && lstrcmpW(name, L"#32770") == 0) {
            gWatch->Box = window;
            CentreOnPrimaryWorkAreaOnTop(window);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK TimeIsUp(HWND, UINT, UINT_PTR, DWORD) {
    if (gWatch && gWatch->Box) PostMessageW(gWatch->Box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string Narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

int ShowMessageBox(EBoxIcon icon, const std::string& title, const std::string& message, int timeoutSeconds) {
    TBoxWatch watch;
    TBoxWatch* const outer = gWatch;
    gWatch = &watch;
    const HHOOK hook = SetWindowsHookExW(WH_CBT, WatchForBox, nullptr, GetCurrentThreadId());
    const UINT_PTR timer =
        timeoutSeconds > 0 ? SetTimer(nullptr, 0, static_cast<UINT>(timeoutSeconds) * 1000u, TimeIsUp) : 0;
    const UINT style = MB_OK | MB_TOPMOST | MB_SETFOREGROUND |
                       (icon == EBoxIcon::Error ? MB_ICONERROR : MB_ICONINFORMATION);
    const int result = MessageBoxW(nullptr, Widen(message).c_str(), Widen(title).c_str(), style);
    if (timer) KillTimer(nullptr, timer);
    if (hook) UnhookWindowsHookEx(hook);
    gWatch = outer;
    return result;
}

void ShowMainWindowUntilClosed(const std::string& caption) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const std::wstring className = Widen(kMainWindowClass);
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = className.c_str();
    RegisterClassExW(&windowClass);
    RECT frame {0, 0, kMainWindowWidth, kMainWindowHeight};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    const HWND window = CreateWindowExW(0, className.c_str(), Widen(caption).c_str(), WS_OVERLAPPEDWINDOW, 0, 0,
                                        frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                        instance, nullptr);
    if (!window) return;
    ShowWindow(window, SW_SHOWNORMAL);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace qv::terminate
