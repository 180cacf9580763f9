// program_name.cpp — the program's name on Windows: its executable's file name, without the
// folder and without ".exe", as the user types it ("transient", not "C:\...\transient.exe").
#include "platform/program_name.hpp"

#include <cwctype>

#include "platform/windows/win32.hpp"

std::string program_name() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);  // cut short: a longer path
    }
    std::wstring_view name = path;
    name.remove_prefix(name.find_last_of(L"\\/") + 1);  // npos + 1 is 0: no folder
    if (name.size() > 4) {
        std::wstring extension(name.substr(name.size() - 4));
        for (wchar_t& c : extension) c = wchar_t(std::towlower(c));
        if (extension == L".exe") name.remove_suffix(4);
    }
    return utf8_from_wide(name);
}
