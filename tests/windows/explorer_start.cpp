// explorer_start — starts a console program as Explorer's double-click does (a console of its own,
// made for it) or as a console's shell does (the console shared), types keys into that console,
// and tells the tests what its screen shows when the program has gone quiet. A Windows program
// of the Windows build, run under wine by tests/windows/windows_double_click_test.cpp.
//
// Usage:  explorer_start.exe new|shared PROGRAM.exe KEYS
// KEYS are typed into the console as key presses once it is there (\n as Enter). A program on a
// console of its own that still runs a second later and has used no processor time for 600 ms
// is reported "quiet" with its screen, and Space is pressed; its end is reported "ended STATUS" (with the screen of a shared console, which
// stays). Standard output (the launcher's own, a pipe to the test) gets, for each:
//     quiet | ended STATUS
//     <the screen's lines up to the cursor, without trailing blanks>
//     --
// Errors: "failed: <what>" and status 1 when the program or its console could not be reached, a
// program on a shared console did not end within 15 s, or one on its own neither ended nor went
// quiet within 20 s; "timeout" when Space did not end it.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {
HANDLE report_handle = nullptr;  // the test's pipe, kept apart from the standard handles

void report(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), size, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(report_handle, utf8.data(), DWORD(utf8.size()), &written, nullptr);
}

[[noreturn]] void fail(const wchar_t* what) {
    report(std::wstring(L"failed: ") + what + L" (error " + std::to_wstring(GetLastError()) + L")\n");
    ExitProcess(1);
}

HANDLE console_file(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                       nullptr);
}

// The console's lines from the top of its buffer to the cursor's line.
std::wstring screen_text(HANDLE output) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) return L"(no screen)\n";
    std::wstring text;
    std::wstring row(std::size_t(info.dwSize.X), L' ');
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        DWORD got = 0;
        ReadConsoleOutputCharacterW(output, row.data(), DWORD(row.size()), {0, y}, &got);
        std::wstring line = row.substr(0, got);
        line.erase(line.find_last_not_of(L' ') + 1);
        text += line + L"\n";
    }
    return text;
}

void press(HANDLE input, wchar_t character) {
    const bool enter = character == L'\n';
    INPUT_RECORD records[2]{};
    for (int k = 0; k < 2; ++k) {
        KEY_EVENT_RECORD& key = records[k].Event.KeyEvent;
        records[k].EventType = KEY_EVENT;
        key.bKeyDown = k == 0;
        key.wRepeatCount = 1;
        key.wVirtualKeyCode = enter ? VK_RETURN : WORD(LOBYTE(VkKeyScanW(character)));
        key.uChar.UnicodeChar = enter ? L'\r' : character;
    }
    DWORD written = 0;
    if (!WriteConsoleInputW(input, records, 2, &written)) fail(L"the keys could not be typed");
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    report_handle = GetStdHandle(STD_OUTPUT_HANDLE);
    if (argc != 4) fail(L"usage: explorer_start.exe new|shared PROGRAM.exe KEYS");
    const bool new_console = std::wstring(argv[1]) == L"new";
    std::wstring keys = argv[3];
    for (std::size_t at; (at = keys.find(L"\\n")) != std::wstring::npos;) keys.replace(at, 2, L"\n");

    FreeConsole();
    DWORD flags = 0;
    if (new_console) {
        // Explorer has no console and hands none down: the program gets one made for it.
        for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) SetStdHandle(which, nullptr);
        flags = CREATE_NEW_CONSOLE;
    } else if (!AllocConsole()) {
        fail(L"no console to share");
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring command = L"\"" + std::wstring(argv[2]) + L"\"";
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup, &process))
        fail(L"the program could not be started");

    // A console shared with the program counts as a shell's: the launcher is on the program's own
    // console only to type the keys, before its end can come, and to look once the program waits.
    HANDLE input = nullptr, output = nullptr;
    auto attach = [&] {
        if (new_console) {
            bool attached = false;
            for (int tries = 0; tries < 200 && !attached; ++tries) {
                attached = AttachConsole(process.dwProcessId) != 0;
                if (!attached) Sleep(25);
            }
            if (!attached) fail(L"the program's console could not be reached");
        }
        input = console_file(L"CONIN$");
        output = console_file(L"CONOUT$");
    };
    auto detach = [&] {
        if (!new_console) return;
        CloseHandle(input);
        CloseHandle(output);
        FreeConsole();
    };
    auto ended = [&](DWORD wait_ms) {
        if (WaitForSingleObject(process.hProcess, wait_ms) != WAIT_OBJECT_0) return false;
        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        std::wstring told = L"ended " + std::to_wstring(status) + L"\n";
        if (!new_console) told += screen_text(output);  // a console of the program's own is gone with it
        report(told + L"--\n");
        return true;
    };

    if (!new_console || !keys.empty()) {
        attach();
        for (wchar_t character : keys) press(input, character);
        detach();
    }
    if (!new_console) {
        if (ended(15000)) return 0;
        fail(L"the program did not end");
    }
    // The programs take well under a second for their work: one that runs on for a second and
    // has used no processor time for the last 600 ms waits.
    const ULONGLONG start = GetTickCount64();
    ULONGLONG busy_at = start, last_time = ~0ull;
    for (;;) {
        if (ended(100)) return 0;
        FILETIME created, exited, kernel, user;
        if (!GetProcessTimes(process.hProcess, &created, &exited, &kernel, &user)) fail(L"no processor times");
        const auto ticks = [](FILETIME time) { return ULONGLONG(time.dwHighDateTime) << 32 | time.dwLowDateTime; };
        const ULONGLONG used = ticks(kernel) + ticks(user);
        const ULONGLONG now = GetTickCount64();
        if (used != last_time) busy_at = now;
        last_time = used;
        if (now - start >= 1000 && now - busy_at >= 600) break;
        if (now - start > 20000) fail(L"the program neither ended nor went quiet");
    }
    attach();
    report(L"quiet\n" + screen_text(output) + L"--\n");
    press(input, L' ');
    detach();
    if (ended(10000)) return 0;
    report(L"timeout\n--\n");
    TerminateProcess(process.hProcess, 1);
    return 1;
}
