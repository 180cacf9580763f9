// console.cpp — the console of the programs: the operations of plotframe/console.hpp on the one
// reader, writer, text screen and renderer, key_pressed, and the Ctrl-C notice.
#include "plotframe/console.hpp"

#include <optional>
#include <string>

#include "console/console.hpp"
#include "console/reader.hpp"
#include "console/screen_renderer.hpp"
#include "console/text_screen.hpp"
#include "console/writer.hpp"
#include "plotframe/cp866.hpp"
#include "plotframe/runtime_error.hpp"
#include "process/error_report.hpp"
#include "process/exit_path.hpp"
#include "platform/pending_input.hpp"
#include "platform/console_io.hpp"
#include "platform/terminal_kind.hpp"
#include "process/signals.hpp"

namespace {
constexpr int key_poll_milliseconds = 20;  // one pass of a key_pressed() loop: no busy waiting

struct TextConsole {
    TextScreen screen;
    ScreenRenderer renderer;  // started once the screen is on the terminal
};

struct Console {
    Reader reader{input_is_terminal()};
    Writer writer;
    // Made by the first text-window operation: a program without one does not build its cells.
    std::optional<TextConsole> text;

    TextScreen& screen() { return (text ? *text : text.emplace()).screen; }
    bool screen_shown() const { return text && text->renderer.started(); }
};

Console& console();

void flush() { console().writer.flush(); }

// Draws what changed on the screen, which a text-window operation has made; the first time it
// clears the terminal.
void draw_text_screen() {
    Console& c = console();
    std::string frame = c.text->renderer.frame(c.text->screen, terminal_size());
    c.writer.flush();               // plain text written before the screen came up stays before it
    write_standard_output(frame);   // a terminal that has gone loses the picture, the program goes on
}

// On a terminal the screen is drawn after every operation; elsewhere, and on a terminal that
// takes no escape sequences (TERM=dumb), the operations only set its state and writes go on as
// plain text.
void show_text_screen() {
    if (output_is_terminal() && !terminal_kind().dumb) draw_text_screen();
}

// Once the text screen is on the terminal, all output goes into its window; before that, and
// whenever standard output is not a terminal, it is plain text.
void output(std::string_view cp866_text) {
    Console& c = console();
    if (c.screen_shown()) {
        c.text->screen.write(cp866_text);
        draw_text_screen();
        return;
    }
    c.writer.add(cp866_text);
}

// "^C" and a line end, at once, even while the Ctrl-C that calls for it is pending; also on the
// terminal it was typed on when standard output goes elsewhere.
constexpr std::string_view interrupt_notice = "^C\r\n";

void write_interrupt_notice() {
    output(interrupt_notice);
    flush();
    if (input_is_terminal() && !output_is_terminal()) write_to_keyboard_terminal(interrupt_notice);
}

// The terminal came back from a stop or changed its size: the text screen, once shown, is
// drawn again whole at the terminal's size now.
void draw_text_screen_again() {
    Console& c = console();
    if (!c.screen_shown()) return;
    c.text->renderer.draw_all_again();
    draw_text_screen();
}

// At exit: ordinary colours and the shell's prompt below the window.
void finish_text_screen() {
    const Console& c = console();
    if (c.screen_shown()) write_standard_output(c.text->renderer.closing());
}

// A console window that closes with the program (a double-click) keeps its last lines until a key.
void hold_console() {
    hold_closing_console(utf8_from_cp866(cp866("Нажмите любую клавишу, чтобы закрыть окно.")));
}

// Built at the first use; what the process layer needs of it is registered right after, so the
// exit path that runs the steps runs before the console is destroyed.
Console& console() {
    static Console instance;
    static const bool registered = [] {
        set_exit_step(ExitStep::flush_output, flush);
        set_exit_step(ExitStep::finish_text_screen, finish_text_screen);
        set_exit_step(ExitStep::restore_terminal, restore_terminal);
        set_exit_step(ExitStep::hold_console, hold_console);
        set_interrupt_notice(write_interrupt_notice, interrupt_notice);
        set_terminal_redraw(draw_text_screen_again);
        set_error_report(output);
        install_signal_handlers();
        return true;
    }();
    (void)registered;
    return instance;
}

// The reader, with a Ctrl-C that has come acted on and the output (a prompt) on its way first.
Reader& reader_for_a_read() {
    check_interrupt();
    flush();
    return console().reader;
}
}  // namespace

void start_console() { (void)console(); }

void set_console_input_waiter(InputWaiter waiter) { console().reader.set_waiter(waiter); }

void flush_console_output() { flush(); }

void end_on_bad_setting(std::string_view message) {
    flush();
    write_standard_error(std::string(message) + "\n");
    exit_program(2);
}

void use_text_console() { console().reader.set_ctrl_z_ends_input(false); }

std::int32_t read_integer(std::source_location where) {
    auto value = reader_for_a_read().read_integer();
    if (!value) runtime_error(106, where);
    return *value;
}

Real read_real(std::source_location where) {
    auto value = reader_for_a_read().read_real();
    if (!value) runtime_error(106, where);
    return Real(*value);
}

char read_char() { return reader_for_a_read().read_char(); }

void skip_to_line_end() { reader_for_a_read().skip_to_line_end(); }

void write_text(std::string_view cp866_text, int width) {
    check_interrupt();
    output(pad_left(cp866_text, width));
}

void write_integer(std::int32_t value, int width) {
    check_interrupt();
    output(format_integer(value, width));
}

void write_real(Real value, int width, int decimals) {
    check_interrupt();
    output(format_real(value.value, width, decimals));
}

void write_line_end() {
    check_interrupt();
    output("\r\n");
}

void set_text_window(int left, int top, int right, int bottom) {
    console().screen().set_window(left, top, right, bottom);
    show_text_screen();
}

void set_background(int colour) {
    console().screen().set_background(colour);
    show_text_screen();
}

void high_intensity() {
    console().screen().high_intensity();
    show_text_screen();
}

void set_attribute(int attribute) {
    console().screen().set_attribute(attribute);
    show_text_screen();
}

void clear_window() {
    console().screen().clear_window();
    show_text_screen();
}

void move_cursor(int column, int row) {
    console().screen().move_cursor(column, row);
    show_text_screen();
}

namespace {
// What the terminal has sent holds a key, not only a terminal's late answers (pending_input.hpp);
// the keys are given back, to be read as they came.
bool holds_a_key() {
    char bytes[256];
    const long n = read_input(bytes, sizeof bytes);
    if (n <= 0) return true;  // the end of input, or a failure, is for the next read to tell
    const std::string keys = without_late_answers(std::string_view(bytes, std::size_t(n)));
    give_back_input(keys);
    return !keys.empty();
}
}  // namespace

// A key is waiting when standard input has a byte to read; the byte is left there (read and given
// back only where a terminal's late answers are awaited, pending_input.hpp). On a
// terminal the test needs the terminal's line editing off (a key counts before Enter) and its
// echo off (the key stays invisible until whatever reads it next); the terminal keeps that key
// test mode between calls that find nothing, and gets its settings back once a key is there
// (and on every exit). Elsewhere the end of input also counts as a key, so a program waiting
// for one ends when its input does.
bool key_pressed() {
    check_interrupt();
    flush();
    if (console().reader.has_taken_input()) return true;  // typed ahead and already in the reader's buffer
    const bool terminal = input_is_terminal();
    if (terminal) enter_key_test_mode();
    const InputReadiness readiness = wait_for_input(key_poll_milliseconds);  // the end of input counts too
    if (readiness == InputReadiness::interrupted) check_interrupt();        // Ctrl-C: "^C", status 255
    if (readiness != InputReadiness::ready) return false;
    if (terminal && late_answers_awaited() && !holds_a_key()) return false;
    if (terminal) leave_key_mode();
    return true;
}
