// window_driver_test.cpp — a real window on the X display named by DISPLAY (skipped without
// one): its shape, and what wait() makes of window events and of the watched descriptor, and
// that it sleeps while neither has anything.
#include "graphics/drivers/window/sdl_window.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#include "png_image.hpp"
#include "platform/wake_up.hpp"

namespace fs = std::filesystem;

namespace {

class WindowDriver : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (DISPLAY is unset)";
        window_ = Window::open("plotframe-test", canvas_);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        window_->present();
    }
    Canvas canvas_;
    std::unique_ptr<Window> window_;
};

// SDL's own record of the window with this title; nullptr when it has none.
SDL_Window* find_window(const char* title) {
    for (Uint32 id = 1; id < 100; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        if (window != nullptr && std::string(SDL_GetWindowTitle(window)) == title) return window;
    }
    return nullptr;
}

SDL_Event key_down(SDL_Keycode key, Uint16 modifiers) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    return event;
}

std::string snapshot_name_at(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char name[64];
    std::strftime(name, sizeof name, "plotframe-test-%Y%m%d-%H%M%S.png", &local);
    return name;
}

TEST_F(WindowDriver, opens_a_resizable_4_by_3_window_and_closes_sdl_with_it) {
    SDL_Window* window = find_window("plotframe-test");
    ASSERT_NE(window, nullptr);
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(width * 3, height * 4) << width << " x " << height;
    EXPECT_GE(width, 640);
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(window_->wait(WaitSource::none, 10), ChartEvent::timeout);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));

    window_.reset();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST_F(WindowDriver, enter_and_closing_end_the_wait_other_keys_do_not) {
    struct Case {
        const char* what;
        SDL_Event event;
        ChartEvent result;
    };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    const Case cases[] = {
        {"Return", key_down(SDLK_RETURN, KMOD_NONE), ChartEvent::enter},
        {"keypad Enter", key_down(SDLK_KP_ENTER, KMOD_NONE), ChartEvent::enter},
        {"close button", quit, ChartEvent::enter},
        {"space", key_down(SDLK_SPACE, KMOD_NONE), ChartEvent::timeout},
        {"S without Ctrl", key_down(SDLK_s, KMOD_LSHIFT), ChartEvent::timeout},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(SDL_PushEvent(&c.event), 1) << SDL_GetError();
        EXPECT_EQ(window_->wait(WaitSource::none, 10), c.result);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
}

TEST_F(WindowDriver, readable_or_closed_descriptor_ends_the_wait) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    EXPECT_EQ(window_->wait(descriptor_source(ends[0]), 30), ChartEvent::timeout) << "empty pipe";
    ASSERT_EQ(::write(ends[1], "1", 1), 1);
    EXPECT_EQ(window_->wait(descriptor_source(ends[0]), 1000), ChartEvent::input_ready) << "a byte waiting";
    char byte;
    ASSERT_EQ(::read(ends[0], &byte, 1), 1);
    ::close(ends[1]);
    EXPECT_EQ(window_->wait(descriptor_source(ends[0]), 1000), ChartEvent::input_ready) << "writer gone";
    ::close(ends[0]);
}

// Context switches of the calling thread so far: each one is the thread going to sleep or
// being put aside.
long context_switches_of_this_thread() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// Without a time limit the wait sleeps until the descriptor has something: it wakes neither to
// pump window events nor to look at the descriptor in between.
TEST_F(WindowDriver, a_wait_without_a_limit_sleeps_until_the_descriptor_is_readable) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    EXPECT_EQ(window_->wait(WaitSource::none, 100), ChartEvent::timeout);  // the window's first events are handled
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(::write(ends[1], "1", 1), 1);
    });
    const long before = context_switches_of_this_thread();
    const auto start = std::chrono::steady_clock::now();
    const ChartEvent result = window_->wait(descriptor_source(ends[0]), -1);
    const auto waited = std::chrono::steady_clock::now() - start;
    const long switches = context_switches_of_this_thread() - before;
    writer.join();
    ::close(ends[0]);
    ::close(ends[1]);

    EXPECT_EQ(result, ChartEvent::input_ready);
    EXPECT_GE(waited, std::chrono::milliseconds(500));
    EXPECT_LT(waited, std::chrono::milliseconds(2000));
    EXPECT_LE(switches, 10) << "the wait woke while there was nothing to do (a 10 ms slice: 50)";
}

// A signal that came after the caller last looked at its flags, just before the wait began,
// ends even a wait without a limit at once: its handler's byte is in the wake pipe. It stays
// there for the caller, who empties the pipe as it acts on the signal.
TEST_F(WindowDriver, a_signal_that_came_before_the_wait_ends_it_at_once) {
    open_wake_up();
    EXPECT_EQ(window_->wait(WaitSource::none, 100), ChartEvent::timeout);  // the window's first events are handled
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread guard([&] {  // should the wait not end, the watched descriptor ends it later
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        EXPECT_EQ(::write(ends[1], "1", 1), 1);
    });
    wake_waits();  // as a handler does
    const auto start = std::chrono::steady_clock::now();
    const ChartEvent result = window_->wait(descriptor_source(ends[0]), -1);
    const auto waited = std::chrono::steady_clock::now() - start;
    const ChartEvent again = window_->wait(descriptor_source(ends[0]), -1);
    clear_wake_up();
    guard.join();
    ::close(ends[0]);
    ::close(ends[1]);

    EXPECT_EQ(result, ChartEvent::signal) << "the signal, for the caller to look at";
    EXPECT_LT(waited, std::chrono::milliseconds(500));
    EXPECT_EQ(again, ChartEvent::signal) << "the signal is still there until acted on";
}

TEST_F(WindowDriver, ctrl_s_saves_a_dated_snapshot_in_the_current_folder) {
    std::string pattern = (fs::temp_directory_path() / "window_driver_test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern, previous = fs::current_path();
    fs::current_path(folder);

    const std::time_t before = std::time(nullptr);
    SDL_Event ctrl_s = key_down(SDLK_s, KMOD_LCTRL);
    ASSERT_EQ(SDL_PushEvent(&ctrl_s), 1) << SDL_GetError();
    ::testing::internal::CaptureStderr();
    const ChartEvent result = window_->wait(WaitSource::none, 10);
    const std::string reported = ::testing::internal::GetCapturedStderr();
    const std::time_t after = std::time(nullptr);
    fs::current_path(previous);

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    const PngImage snapshot = names.empty() ? PngImage{} : read_png((folder / names[0]).string());
    fs::remove_all(folder);

    EXPECT_EQ(result, ChartEvent::timeout);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0] == snapshot_name_at(before) || names[0] == snapshot_name_at(after)) << names[0];
    EXPECT_EQ(reported, "Chart saved to " + names[0] + " (1280 × 960)\n");
    EXPECT_EQ(snapshot.width, 1280);
    EXPECT_EQ(snapshot.height, 960);
}

}  // namespace
