// desktop_window.cpp — the desktop window on Windows: a plain Win32 window whose drawing area is
// the painter's picture, put on the screen with SetDIBitsToDevice one pixel for one (no
// scaling by the system: the programs' manifest declares them aware of the screen's scale).
#include "platform/desktop_window.hpp"

#include <algorithm>
#include <optional>

#include "platform/wake_up.hpp"
#include "platform/windows/handle_wait.hpp"
#include "platform/windows/win32.hpp"

struct DesktopWindow::State {
    HWND window = nullptr;
    WindowPainter paint = nullptr;
    const void* context = nullptr;
    int painted_width = 0, painted_height = 0;  // the size the picture was made for
    std::vector<std::uint32_t> pixels;
    std::optional<WindowEvent> event;  // what the window procedure saw, for the wait to return

    void paint_if_needed(int width, int height, bool again) {
        if (!again && width == painted_width && height == painted_height) return;
        pixels.assign(std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0)), 0);
        if (width > 0 && height > 0) paint(context, width, height, pixels);
        painted_width = width;
        painted_height = height;
    }

    void show(HDC device) {
        RECT client{};
        GetClientRect(window, &client);
        paint_if_needed(client.right, client.bottom, false);
        if (pixels.empty()) return;
        BITMAPINFO format{};
        format.bmiHeader.biSize = sizeof format.bmiHeader;
        format.bmiHeader.biWidth = painted_width;
        format.bmiHeader.biHeight = -painted_height;  // rows from the top
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;             // 0x00RRGGBB, as the painter makes them
        format.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(device, 0, 0, DWORD(painted_width), DWORD(painted_height), 0, 0, 0, UINT(painted_height),
                          pixels.data(), &format, DIB_RGB_COLORS);
    }
};

namespace {
constexpr wchar_t class_name[] = L"plotframe chart";

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    auto* state = reinterpret_cast<DesktopWindow::State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (state == nullptr) return DefWindowProcW(window, message, w, l);
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC device = BeginPaint(window, &paint);
            state->show(device);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_ERASEBKGND: return 1;  // the picture covers the whole area: no flicker
        case WM_SIZE: InvalidateRect(window, nullptr, FALSE); return 0;
        case WM_DPICHANGED: {
            // Another screen's scale: the size the system proposes for it.
            const RECT* proposed = reinterpret_cast<const RECT*>(l);
            SetWindowPos(window, nullptr, proposed->left, proposed->top, proposed->right - proposed->left,
                         proposed->bottom - proposed->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_KEYDOWN:
            if (w == VK_RETURN) state->event = WindowEvent::enter;
            else if (w == 'S' && GetKeyState(VK_CONTROL) < 0) state->event = WindowEvent::save;
            else if (w == 'T' && GetKeyState(VK_CONTROL) < 0) state->event = WindowEvent::save_table;
            return 0;
        case WM_CLOSE: state->event = WindowEvent::close; return 0;  // the owner closes it
        default: return DefWindowProcW(window, message, w, l);
    }
}

// The window's outer size for a drawing area of width × height at the screen's scale, shrunk
// (keeping the shape) where the screen's work area is smaller.
SIZE outer_size(int width, int height, DWORD style) {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    int client_width = MulDiv(width, dpi, 96), client_height = MulDiv(height, dpi, 96);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int room_width = (work.right - work.left) - (frame.right - frame.left);
    const int room_height = (work.bottom - work.top) - (frame.bottom - frame.top);
    if (room_width > 0 && room_height > 0 && (client_width > room_width || client_height > room_height)) {
        const int scaled_width = std::min(room_width, MulDiv(room_height, width, height));
        client_width = scaled_width;
        client_height = MulDiv(scaled_width, height, width);
    }
    RECT outer{0, 0, client_width, client_height};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    return {outer.right - outer.left, outer.bottom - outer.top};
}


// A desktop someone sees: not the hidden window station of a service or of a session over SSH,
// where a window would open unseen (the chart then goes to the terminal, as on Linux without a
// display).
bool desktop_is_visible() {
    USEROBJECTFLAGS flags{};
    HWINSTA station = GetProcessWindowStation();
    if (station == nullptr || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}
}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::open(const std::string& title, int width, int height,
                                                   WindowPainter paint, const void* context) {
    if (!desktop_is_visible()) return nullptr;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // The program's own icon (resource 1, which every program of the build carries), for the
    // title bar and the taskbar.
    window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    if (window_class.hIcon == nullptr) window_class.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    window_class.lpszClassName = class_name;
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;

    auto state = std::make_unique<State>();
    state->paint = paint;
    state->context = context;
    const DWORD style = WS_OVERLAPPEDWINDOW;
    const SIZE size = outer_size(width, height, style);
    state->window = CreateWindowExW(0, class_name, wide_from_utf8(title).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                                    size.cx, size.cy, nullptr, nullptr, instance, nullptr);
    if (state->window == nullptr) return nullptr;
    SetWindowLongPtrW(state->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.get()));
    ShowWindow(state->window, SW_SHOWNORMAL);
    SetForegroundWindow(state->window);
    return std::unique_ptr<DesktopWindow>(new DesktopWindow(std::move(state)));
}

DesktopWindow::DesktopWindow(std::unique_ptr<State> state) : state_(std::move(state)) {}

DesktopWindow::~DesktopWindow() {
    SetWindowLongPtrW(state_->window, GWLP_USERDATA, 0);
    DestroyWindow(state_->window);
}

void DesktopWindow::redraw() {
    RECT client{};
    GetClientRect(state_->window, &client);
    state_->paint_if_needed(client.right, client.bottom, true);
    InvalidateRect(state_->window, nullptr, FALSE);
    UpdateWindow(state_->window);
}

WindowEvent DesktopWindow::wait(WaitSource watch, int timeout_ms) {
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(std::max(timeout_ms, 0));
    for (;;) {
        MSG message;
        while (!state_->event && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (state_->event) {
            const WindowEvent event = *state_->event;
            state_->event.reset();
            return event;
        }
        int left = -1;
        if (timeout_ms >= 0) {
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) return WindowEvent::timeout;
            left = int(deadline - now);
        }
        const WaitSource sources[] = {watch, wake_up_source()};  // none is skipped
        bool message_arrived = false;
        const WaitResult result = wait_for_handles(sources, left, true, message_arrived);
        if (result.ready(1)) return WindowEvent::woken;
        if (result.ready(0)) return WindowEvent::source_ready;
        if (!message_arrived && timeout_ms >= 0 && GetTickCount64() >= deadline) return WindowEvent::timeout;
    }
}
