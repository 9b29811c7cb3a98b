// One window per box, served by its own event loop until it closes; no other window of the program is
// open meanwhile.
#include "terminate/InfoBox_posix.h"

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qv::terminate {

namespace {

// Shows a message box and an empty main window directly through Xlib, with Xft for the text and
// RandR for the monitor's place. ShowMessageBox makes a TMessageBox, whose Run opens the font,
// lays out the text, creates the window and passes events to Handle until one gives a non-zero
// result or the time is up. The layout comes before the window because it computes the frame, and
// drawing and mouse tests later read the same rectangles. Both windows come from CreateTopLevel
// and wait in NextEvent.
constexpr int kPad = 14;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 26;
constexpr int kMinWidth = 240;

struct TRect {
    int X = 0, Y = 0, W = 0, H = 0;
    // The right and bottom edges are outside: with X = 10 and W = 84, x from 10 to 93 is a hit and
    // 94 is not.
    bool Contains(int x, int y) const { return x >= X && x < X + W && y >= Y && y < Y + H; }
};

// The primary monitor (the first one when none is marked), or the whole screen without RandR.
TRect PrimaryMonitor(Display* display) {
    const int screen = DefaultScreen(display);
    TRect rect {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    int event = 0, error = 0, count = 0;
    if (!XRRQueryExtension(display, &event, &error)) return rect;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, RootWindow(display, screen), True, &count);
    if (!monitors) return rect;
    if (count > 0) {
        const XRRMonitorInfo* chosen = &monitors[0];
        for (int i = 0; i < count; ++i)
            if (monitors[i].primary) chosen = &monitors[i];
        rect = {chosen->x, chosen->y, chosen->width, chosen->height};
    }
    // `chosen` points into this array, so it is freed only after the numbers have been copied to
    // `rect`.
    XRRFreeMonitors(monitors);
    return rect;
}

Atom AtomOf(Display* display, const char* name) { return XInternAtom(display, name, False); }

void SetUtf8Property(Display* display, Window window, const char* name, const std::string& value) {
    // With format 8 the length counts bytes, so the size of the UTF-8 string fits as it is.
    XChangeProperty(display, window, AtomOf(display, name), AtomOf(display, "UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value.data()), static_cast<int>(value.size()));
}

void SetAtomsProperty(Display* display, Window window, const char* name, const std::vector<Atom>& atoms) {
    // Xlib reads format 32 data as an array of C longs, even where a long has 64 bits. Atom is an
    // unsigned long, so the vector can be passed unchanged, and the length counts elements.
    XChangeProperty(display, window, AtomOf(display, name), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
}

// A top-level window with the properties a window manager reads: title, class, fixed size and place,
// the close protocol, the owning process, and the given window type and states.
Window CreateTopLevel(Display* display, const TRect& rect, unsigned long background, const std::string& title,
                      const char* windowClass, const char* type, const std::vector<const char*>& states) {
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), rect.X, rect.Y,
                                              static_cast<unsigned>(rect.W), static_cast<unsigned>(rect.H), 0,
                                              BlackPixel(display, screen), background);
    XSizeHints* size = XAllocSizeHints();
    // Equal minimum and maximum sizes tell the window manager that the window cannot be resized.
    // The two position flags ask it to keep the computed place.
    size->flags = PPosition | USPosition | PMinSize | PMaxSize;
    size->x = rect.X;
    size->y = rect.Y;
    size->min_width = size->max_width = rect.W;
    size->min_height = size->max_height = rect.H;
    XWMHints* hints = XAllocWMHints();
    hints->flags = InputHint | StateHint;
    hints->input = True;
    hints->initial_state = NormalState;
    XClassHint* classHint = XAllocClassHint();
    // The class hint takes pointers to non-const characters, so both names are held in local
    // strings. They must live until Xutf8SetWMProperties has read them.
    std::string name = "qvterminate", className = windowClass;
    classHint->res_name = name.data();
    classHint->res_class = className.data();
    Xutf8SetWMProperties(display, window, title.c_str(), title.c_str(), nullptr, 0, size, hints, classHint);
    XFree(size);
    XFree(hints);
    XFree(classHint);
    SetUtf8Property(display, window, "_NET_WM_NAME", title);
    SetAtomsProperty(display, window, "_NET_WM_WINDOW_TYPE", {AtomOf(display, type)});
    std::vector<Atom> stateAtoms;
    for (const char* state : states) stateAtoms.push_back(AtomOf(display, state));
    // A client may write this property itself only before the window is mapped; later changes go
    // through the window manager. The callers therefore map the window after this function
    // returns.
    if (!stateAtoms.empty()) SetAtomsProperty(display, window, "_NET_WM_STATE", stateAtoms);
    // Without this protocol a window manager may end the whole X connection when the user closes
    // the window. With it, the wish arrives as a ClientMessage that IsCloseRequest recognises.
    Atom closeProtocol = AtomOf(display, "WM_DELETE_WINDOW");
    XSetWMProtocols(display, window, &closeProtocol, 1);
    // A long and not a pid_t, because format 32 data is read as longs; a 4-byte variable would be
    // read past its end on 64-bit systems.
    const long pid = ::getpid();
    XChangeProperty(display, window, AtomOf(display, "_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    // StructureNotifyMask brings the MapNotify on which the box takes the keyboard. ClientMessage
    // needs no mask.
    XSelectInput(display, window,
                 ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
    return window;
}

unsigned long Pixel(Display* display, unsigned short r, unsigned short g, unsigned short b, unsigned long fallback) {
    XColor color {};
    color.red = r;
    color.green = g;
    color.blue = b;
    color.flags = DoRed | DoGreen | DoBlue;
    // XAllocColor gives zero when the colour map has no room, and `fallback` is then used.
    return XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &color) ? color.pixel : fallback;
}

bool IsCloseRequest(Display* display, const XEvent& event) {
    // The format is tested first because data.l is the member in use only for format 32.
    return event.type == ClientMessage && event.xclient.format == 32 &&
           static_cast<Atom>(event.xclient.data.l[0]) == AtomOf(display, "WM_DELETE_WINDOW");
}

// Waits for the next X event until `deadline` (none when it is empty); false when the time is up.
bool NextEvent(Display* display, XEvent& event,
               const std::optional<std::chrono::steady_clock::time_point>& deadline) {
    // Events may already lie in Xlib's own queue, where poll cannot see them, so XPending is asked
    // before each wait. It also sends buffered requests. A queued event is delivered even when the
    // deadline has passed.
    while (!XPending(display)) {
        int waitMs = -1;
        if (deadline) {
            // Rounding up avoids ending early: 0.4 ms left becomes a wait of 1 ms, where cutting
            // off would give 0 and report the time as up.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            // The cap keeps the value within an int. The loop then computes the rest anew: 150
            // seconds are waited as 60, 60 and 30.
            waitMs = static_cast<int>(std::min<long long>(left.count(), 60000));
        }
        // The result of poll is not needed, since data, a timeout and a signal all lead back to
        // the loop's test.
        pollfd fd {ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, waitMs);
    }
    XNextEvent(display, &event);
    return true;
}

// Owns the font, colour, window and drawing objects of one box; the display stays the caller's.
// Call Run once per object, because Layout appends to FLines and a second run would overwrite the
// handles without freeing them.
class TMessageBox {
public:
    TMessageBox(Display* display, EBoxIcon icon, std::string okText)
        : FDisplay(display), FScreen(DefaultScreen(display)), FIcon(icon), FOkText(std::move(okText)) {}
    // Run can return before everything exists, so each handle is tested. The drawing objects refer
    // to the window and go before it.
    ~TMessageBox() {
        if (FDraw) XftDrawDestroy(FDraw);
        if (FGc) XFreeGC(FDisplay, FGc);
        if (FWindow) XDestroyWindow(FDisplay, FWindow);
        if (FFont) XftFontClose(FDisplay, FFont);
        Visual* visual = DefaultVisual(FDisplay, FScreen);
        const Colormap colormap = DefaultColormap(FDisplay, FScreen);
        if (FTextColor) XftColorFree(FDisplay, visual, colormap, &FText);
        // Sends the destroy request now; otherwise the box could stay visible until the next X
        // call.
        XFlush(FDisplay);
    }
    TMessageBox(const TMessageBox&) = delete;
    TMessageBox& operator=(const TMessageBox&) = delete;

    int Run(const std::string& title, const std::string& message, int timeoutSeconds) {
        FFont = XftFontOpenName(FDisplay, FScreen, "sans-serif:size=10");
        // -1 is none of the box results, so the caller can tell that nothing was shown.
        if (!FFont) return -1;
        Visual* visual = DefaultVisual(FDisplay, FScreen);
        const Colormap colormap = DefaultColormap(FDisplay, FScreen);
        // Remembers whether the colour was allocated, as only then may the destructor free it.
        FTextColor = XftColorAllocName(FDisplay, visual, colormap, "black", &FText);
        Layout(message);
        FWindow = CreateTopLevel(FDisplay, FFrame, Pixel(FDisplay, 0xF0F0, 0xF0F0, 0xF0F0, WhitePixel(FDisplay, FScreen)),
                                 title, kBoxClass, "_NET_WM_WINDOW_TYPE_DIALOG", {"_NET_WM_STATE_ABOVE"});
        FGc = XCreateGC(FDisplay, FWindow, 0, nullptr);
        FDraw = XftDrawCreate(FDisplay, FWindow, visual, colormap);
        // Nothing is painted here: the server sends an Expose once the window is visible, and
        // Handle draws then.
        XMapRaised(FDisplay, FWindow);

        std::optional<std::chrono::steady_clock::time_point> deadline;
        // The steady clock is not moved by changes to the system time. Zero or a negative number
        // leaves the deadline empty, and the box waits without limit.
        if (timeoutSeconds > 0) deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
        XEvent event;
        for (;;) {
            if (!NextEvent(FDisplay, event, deadline)) return kResultOk;
            if (event.xany.window != FWindow) continue;
            // Zero means that the box stays open, so a result that closes it must not be zero.
            if (const int result = Handle(event)) return result;
        }
    }

private:
    void Layout(const std::string& message) {
        const TRect monitor = PrimaryMonitor(FDisplay);
        // The text starts at 14 + 32 + 14 = 60. On a monitor 1920 wide the limit below is 1200 -
        // 60 - 14 = 1126 pixels per line.
        FTextX = kPad + kIconSize + kPad;
        // Long lines are broken between words, as the system's message boxes do, at 5/8 of the monitor.
        const int wrapWidth = std::max(kMinWidth, monitor.W * 5 / 8) - FTextX - kPad;
        size_t begin = 0;
        // With `<=` an empty message still gives one line, and "a\n" gives "a" and an empty line.
        // After the last line `begin` is size + 1, which ends the loop.
        while (begin <= message.size()) {
            size_t end = message.find('\n', begin);
            if (end == std::string::npos) end = message.size();
            std::string line = message.substr(begin, end - begin);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            for (std::string& part : Wrap(line, wrapWidth)) FLines.push_back(std::move(part));
            begin = end + 1;
        }
        int textWidth = 0;
        for (const std::string& line : FLines) textWidth = std::max(textWidth, TextWidth(line));
        const int lineHeight = FFont->ascent + FFont->descent;
        const int textHeight = lineHeight * static_cast<int>(FLines.size());
        // Icon and text share this height and the shorter one is centred in it: a single line of
        // 16 pixels starts at 14 + (32 - 16) / 2 = 22.
        const int bodyHeight = std::max(kIconSize, textHeight);
        FTextY = kPad + (bodyHeight - textHeight) / 2;
        const int width = std::max({kMinWidth, FTextX + textWidth + kPad + kPad / 2, kButtonWidth + 2 * kPad});
        // Two lines of 16 pixels, 300 wide, give a width of 60 + 300 + 14 + 7 = 381 and a height
        // of 14 + 32 + 14 + 26 + 14 = 100. The button then lies at x = 148, y = 60.
        const int height = kPad + bodyHeight + kPad + kButtonHeight + kPad;
        FIconRect = {kPad, kPad + (bodyHeight - kIconSize) / 2, kIconSize, kIconSize};
        FButton = {(width - kButtonWidth) / 2, height - kPad - kButtonHeight, kButtonWidth, kButtonHeight};
        // Monitors share one coordinate space, so the origin is added: a box 381 wide on a monitor
        // of width 1920 at X = 1920 starts at 1920 + 769 = 2689.
        FFrame = {monitor.X + (monitor.W - width) / 2, monitor.Y + (monitor.H - height) / 2, width, height};
    }

    // One line of text as lines no wider than `width`; a single word that is wider stays whole.
    std::vector<std::string> Wrap(const std::string& line, int width) const {
        std::vector<std::string> out;
        std::string current;
        size_t begin = 0;
        // Two spaces in a row give an empty word, which keeps the double space inside a line.
        // Leading spaces are lost, because `current` is still empty then.
        while (begin <= line.size()) {
            size_t end = line.find(' ', begin);
            if (end == std::string::npos) end = line.size();
            const std::string word = line.substr(begin, end - begin);
            std::string longer = current.empty() ? word : current + " " + word;
            // The test for an empty `current` stops an overlong first word from pushing an empty
            // line ahead of itself.
            if (!current.empty() && TextWidth(longer) > width) {
                out.push_back(std::move(current));
                current = word;
            } else {
                current = std::move(longer);
            }
            begin = end + 1;
        }
        // Runs even for an empty line, so the result has at least one entry and blank lines keep
        // their height.
        out.push_back(std::move(current));
        return out;
    }

    int TextWidth(const std::string& text) const {
        XGlyphInfo extents {};
        XftTextExtentsUtf8(FDisplay, FFont, reinterpret_cast<const FcChar8*>(text.data()),
                           static_cast<int>(text.size()), &extents);
        // The advance and not the inked width, so spaces at the end count too.
        return extents.xOff;
    }

    // 0 while the box stays open.
    int Handle(const XEvent& event) {
        switch (event.type) {
            case Expose:
                // `count` tells how many Expose events still follow; waiting for 0 paints once for
                // the whole group.
                if (event.xexpose.count == 0) Draw();
                return 0;
            // X reports an error when the focus is given to a window that is not viewable, so the
            // request waits for this event.
            case MapNotify:
                // Without a window manager nobody else gives the box the keyboard.
                XSetInputFocus(FDisplay, FWindow, RevertToParent, CurrentTime);
                return 0;
            case KeyPress: {
                // XLookupKeysym wants a non-const pointer, hence the copy. Index 0 is the key's
                // symbol without modifiers, so Shift makes no difference.
                XKeyEvent key = event.xkey;
                const KeySym sym = XLookupKeysym(&key, 0);
                if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_space || sym == XK_Escape) return kResultOk;
                return 0;
            }
            case ButtonPress:
                // A press only arms the button; pressing elsewhere or with another mouse button
                // disarms it.
                FPressed = event.xbutton.button == Button1 && FButton.Contains(event.xbutton.x, event.xbutton.y);
                Draw();
                return 0;
            case ButtonRelease: {
                // Both press and release must hit the button, so dragging off it before letting go
                // cancels the click.
                const bool clicked = FPressed && FButton.Contains(event.xbutton.x, event.xbutton.y);
                FPressed = false;
                Draw();
                return clicked ? kResultOk : 0;
            }
            case ClientMessage:
                return IsCloseRequest(FDisplay, event) ? kResultCancel : 0;
            default:
                return 0;
        }
    }

    // Repaints everything from the stored layout, since no picture of the window is kept. Clearing
    // first removes the button's previous look.
    void Draw() {
        XClearWindow(FDisplay, FWindow);
        DrawIcon();
        const int lineHeight = FFont->ascent + FFont->descent;
        for (size_t i = 0; i < FLines.size(); ++i)
            DrawText(FLines[i], FTextX, FTextY + static_cast<int>(i) * lineHeight + FFont->ascent, FText);
        DrawButton();
        XFlush(FDisplay);
    }

    void DrawText(const std::string& text, int x, int baseline, XftColor& color) {
        XftDrawStringUtf8(FDraw, &color, FFont, x, baseline, reinterpret_cast<const FcChar8*>(text.data()),
                          static_cast<int>(text.size()));
    }

    void DrawIcon() {
        const TRect& r = FIconRect;
        const bool error = FIcon == EBoxIcon::Error;
        XSetForeground(FDisplay, FGc, error ? Pixel(FDisplay, 0xD000, 0x2000, 0x2000, BlackPixel(FDisplay, FScreen))
                                            : Pixel(FDisplay, 0x2000, 0x6000, 0xC000, BlackPixel(FDisplay, FScreen)));
        // X counts angles in 64ths of a degree, so 360 * 64 is a full circle.
        XFillArc(FDisplay, FWindow, FGc, r.X, r.Y, static_cast<unsigned>(r.W), static_cast<unsigned>(r.H), 0, 360 * 64);
        XSetForeground(FDisplay, FGc, WhitePixel(FDisplay, FScreen));
        // The strokes are placed from the centre: an icon at 14 has its centre at 30, and the
        // cross runs from 23 to 37.
        const int cx = r.X + r.W / 2, cy = r.Y + r.H / 2;
        if (error) {
            XSetLineAttributes(FDisplay, FGc, 4, LineSolid, CapRound, JoinRound);
            XDrawLine(FDisplay, FWindow, FGc, cx - 7, cy - 7, cx + 7, cy + 7);
            XDrawLine(FDisplay, FWindow, FGc, cx + 7, cy - 7, cx - 7, cy + 7);
        } else {
            XFillArc(FDisplay, FWindow, FGc, cx - 3, r.Y + 6, 6, 6, 0, 360 * 64);
            XFillRectangle(FDisplay, FWindow, FGc, cx - 2, r.Y + 14, 5, 12);
        }
    }

    void DrawButton() {
        const TRect& b = FButton;
        // The context is shared with DrawIcon, which leaves a line width of 4 after an error icon;
        // without the reset the button frames would be as thick.
        XSetLineAttributes(FDisplay, FGc, 1, LineSolid, CapButt, JoinMiter);
        XSetForeground(FDisplay, FGc, FPressed ? Pixel(FDisplay, 0xC8C8, 0xC8C8, 0xC8C8, WhitePixel(FDisplay, FScreen))
                                               : Pixel(FDisplay, 0xFDFD, 0xFDFD, 0xFDFD, WhitePixel(FDisplay, FScreen)));
        XFillRectangle(FDisplay, FWindow, FGc, b.X, b.Y, static_cast<unsigned>(b.W), static_cast<unsigned>(b.H));
        // The default button: a second frame inside the first.
        XSetForeground(FDisplay, FGc, Pixel(FDisplay, 0x2000, 0x6000, 0xC000, BlackPixel(FDisplay, FScreen)));
        // An X outline covers one pixel more than its width and height. With 84 - 1 the outer
        // frame ends at X + 83, the button's last column; the inner one starts at X + 1 and, with
        // 84 - 3, ends at X + 82.
        XDrawRectangle(FDisplay, FWindow, FGc, b.X, b.Y, static_cast<unsigned>(b.W - 1), static_cast<unsigned>(b.H - 1));
        XDrawRectangle(FDisplay, FWindow, FGc, b.X + 1, b.Y + 1, static_cast<unsigned>(b.W - 3),
                       static_cast<unsigned>(b.H - 3));
        const int textWidth = TextWidth(FOkText);
        // Xft places text by its baseline. For a font of ascent 13 and descent 3 that is 5 + 13 =
        // 18 below the button's top.
        const int baseline = b.Y + (b.H - (FFont->ascent + FFont->descent)) / 2 + FFont->ascent;
        DrawText(FOkText, b.X + (b.W - textWidth) / 2, baseline, FText);
    }

    Display* FDisplay;
    int FScreen;
    EBoxIcon FIcon;
    std::string FOkText;
    XftFont* FFont = nullptr;
    XftColor FText {};
    bool FTextColor = false;
    Window FWindow = 0;
    GC FGc = nullptr;
    XftDraw* FDraw = nullptr;
    std::vector<std::string> FLines;
    // FFrame is in screen coordinates, the other two are relative to the window.
    TRect FFrame, FIconRect, FButton;
    int FTextX = 0, FTextY = 0;
    // Carries the armed state from press to release; DrawButton also reads it for the darker fill.
    bool FPressed = false;
};

}  // namespace

int ShowMessageBox(Display* display, EBoxIcon icon, const std::string& title, const std::string& message,
                   int timeoutSeconds, const std::string& okText) {
    TMessageBox box(display, icon, okText);
    return box.Run(title, message, timeoutSeconds);
}

void ShowMainWindowUntilClosed(Display* display, const std::string& caption) {
    const int screen = DefaultScreen(display);
    const Window window = CreateTopLevel(display, TRect {0, 0, kMainWindowWidth, kMainWindowHeight},
                                         Pixel(display, 0xF0F0, 0xF0F0, 0xF0F0, WhitePixel(display, screen)), caption,
                                         kMainWindowClass, "_NET_WM_WINDOW_TYPE_NORMAL", {});
    XMapWindow(display, window);
    XEvent event;
    // Without a deadline NextEvent does not return false, so only the close request ends the loop.
    // No Expose is handled because the server fills the background itself.
    while (NextEvent(display, event, std::nullopt))
        if (event.xany.window == window && IsCloseRequest(display, event)) break;
    XDestroyWindow(display, window);
    XFlush(display);
}

}  // namespace qv::terminate
