// timed_command.cpp — a command with a time limit on Windows: CreateProcessW with its output on
// a pipe that a thread reads, WaitForSingleObject with the time limit for its end.
#include "platform/timed_command.hpp"

#include <algorithm>

#include "platform/windows/win32.hpp"

namespace {
// One word of a command line as the C library of the program started takes it apart again.
std::wstring quoted(const std::string& word) {
    const std::wstring wide = wide_from_utf8(word);
    if (!wide.empty() && wide.find_first_of(L" \t\"") == std::wstring::npos) return wide;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : wide) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

struct OutputReading {
    HANDLE pipe;
    std::size_t longest;
    std::string bytes;
};

DWORD WINAPI read_output(void* context) {
    auto& reading = *static_cast<OutputReading*>(context);
    char bytes[64];
    DWORD got = 0;
    while (reading.bytes.size() <= reading.longest && ReadFile(reading.pipe, bytes, sizeof bytes, &got, nullptr) && got > 0)
        reading.bytes.append(bytes, got);
    return 0;
}
}  // namespace

bool run_command(std::vector<std::string> words, int time_limit_ms, std::size_t longest_output,
                 std::string& output) {
    if (words.empty()) return false;
    std::wstring command_line;
    for (const std::string& word : words) command_line += (command_line.empty() ? L"" : L" ") + quoted(word);

    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherited, 0)) return false;
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE null_device = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inherited, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = start.hStdError = null_device;
    start.hStdOutput = write_end;
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &start, &process) != 0;
    CloseHandle(write_end);
    CloseHandle(null_device);
    if (!started) {
        CloseHandle(read_end);
        return false;
    }
    OutputReading reading{read_end, longest_output, {}};
    HANDLE reader = CreateThread(nullptr, 0, read_output, &reading, 0, nullptr);
    bool ended = WaitForSingleObject(process.hProcess, DWORD(std::max(time_limit_ms, 0))) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(process.hProcess, 1);  // too slow: taken as a failure
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    // The output ends with the process (and any child that kept the pipe is cut off by closing it).
    if (reader != nullptr && WaitForSingleObject(reader, 100) != WAIT_OBJECT_0) CancelSynchronousIo(reader);
    if (reader != nullptr) WaitForSingleObject(reader, INFINITE);
    CloseHandle(reader);
    CloseHandle(read_end);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    output += reading.bytes;
    return ended && status == 0;
}
