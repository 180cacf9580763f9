// file_driver.cpp — a form's bytes handed to the safe file writer, behind the chart driver interface.
#include "graphics/drivers/file/file_driver.hpp"

#include <cerrno>
#include <cstring>
#include <new>

#include "base/escaped_text.hpp"
#include "platform/file_publishing.hpp"

// Memory can run out while the bytes are made or while the file is put in place; either way
// nothing is left behind (the draft removes itself) and the file is reported lost.
bool write_file_form(const std::string& path, const FileForm& form, std::string& why) {
    try {
        return write_file(path, form(), why);
    } catch (const std::bad_alloc&) {
        why = "cannot write " + escaped_text(path) + ": " + std::strerror(ENOMEM);
        return false;
    }
}

namespace {
// The chart is kept, not shown: it is written once, when it closes or the program ends with it open.
class FileDriver final : public ChartDriver {
public:
    FileDriver(std::string path, FileForm form) : path_(std::move(path)), form_(std::move(form)) {}

    bool takes_enter() const override { return false; }
    void show() override {}
    ChartEvent wait(WaitSource, int) override { return ChartEvent::input_ready; }  // nothing to wait for in a file
    bool close(std::string& why) override { return write_file_form(path_, form_, why); }
    bool finish_at_exit(std::string& why) override { return write_file_form(path_, form_, why); }

private:
    std::string path_;
    FileForm form_;
};
}  // namespace

std::unique_ptr<ChartDriver> open_file_driver(std::string path, FileForm form) {
    return std::make_unique<FileDriver>(std::move(path), std::move(form));
}

bool keep_in_current_folder(const std::string& stem, std::string_view extension, std::string_view bytes,
                            std::string& name, std::string& why) {
    return create_numbered_file(stem, std::string(extension), bytes, name, why);
}
