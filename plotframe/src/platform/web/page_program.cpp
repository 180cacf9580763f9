// page_program.cpp — the start of a program in the browser page, and its name there.
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/program_name.hpp"

namespace {
EM_JS(char*, page_program_name, (), { return allocateUTF8(Module.thisProgram); });  // lives to the end

const char* started_as = "";  // the page's name for the program, once it has started it
}  // namespace

std::string program_name() { return started_as; }

// The program's main, under a name the library may call it by.
extern int program_main(int argc, char** argv) __asm__("main");

// The page starts the program here. Once the program has waited for input, its main no longer
// returns to the C run-time but to this function, which ends the program as the run-time would:
// through exit(), and so through the one exit path. The page calls it directly (not through
// ccall, whose pending promise would keep the run-time alive past exit() and skip that path).
extern "C" EMSCRIPTEN_KEEPALIVE void web_run_program() {
    char* name = page_program_name();
    started_as = name;  // the chart's title
    char* arguments[] = {name, nullptr};
    std::exit(program_main(1, arguments));
}
