// png_chart_driver.cpp — the PNG file (png_file.cpp) behind the chart driver interface.
#include <cstdlib>

#include "graphics/drivers/png/png_file.hpp"

namespace {
// The chart is kept, not shown: it is written once, when it closes or the program ends with it open.
class PngChartDriver final : public ChartDriver {
public:
    PngChartDriver(std::string path, PngForm form, const Canvas& canvas)
        : path_(std::move(path)), form_(form), canvas_(canvas) {}

    bool takes_enter() const override { return false; }
    void show() override {}
    ChartEvent wait(WaitSource, int) override { return ChartEvent::input_ready; }  // nothing to wait for in a file
    bool close(std::string& why) override { return write_png(canvas_, form_, path_, why); }
    bool finish_at_exit(std::string& why) override { return write_png(canvas_, form_, path_, why); }

private:
    std::string path_;
    PngForm form_;
    const Canvas& canvas_;
};
}  // namespace

ChartOpening open_png_driver(const ChartRequest& request) {
    const char* path = std::getenv("PLOTFRAME_PNG");
    if (path == nullptr || *path == '\0') return {nullptr, "needs PLOTFRAME_PNG, the file to write the chart to"};
    // Read as the chart opens, so a value it does not know ends the program before anything is drawn.
    return {std::make_unique<PngChartDriver>(path, png_form_from_environment(), request.canvas), {}};
}
