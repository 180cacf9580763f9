// kernel_protections.hpp — the kernel's protections of folders that everyone (or a group) may
// write in and that keep each user's names apart (the sticky bit, as /tmp), switched on for a
// test and put back after it.
//
// Usage:  KernelProtections on({"protected_symlinks", "protected_fifos"});   // each set to 1
//         if (!on.switched_on()) GTEST_SKIP() << "the protections cannot be switched on here";
// fs.protected_symlinks: another user's symbolic link there is not followed; fs.protected_fifos
// and fs.protected_regular: another user's FIFO or regular file there is not opened by a
// creating open (O_CREAT), not even by root.
// Errors: switched_on() is false when a setting could not be written (not root, a read-only
// /proc/sys); whatever was changed is put back all the same.
// Limits: the settings are the machine's: the tests that switch them take turns through a lock
// that holds across processes and build folders (/run/plotframe-test-kernel-protections.lock).
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

class KernelProtections {
public:
    explicit KernelProtections(std::initializer_list<const char*> names) {
        lock_ = ::open("/run/plotframe-test-kernel-protections.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock_ >= 0) ::flock(lock_, LOCK_EX);
        for (const char* name : names) {
            Setting setting{std::string("/proc/sys/fs/") + name};
            std::ifstream(setting.file) >> setting.before;
            std::ofstream(setting.file) << 1;
            int now = -1;
            std::ifstream(setting.file) >> now;
            switched_on_ = switched_on_ && now == 1;
            settings_.push_back(setting);
        }
    }
    ~KernelProtections() {
        for (const Setting& setting : settings_)
            if (setting.before >= 0) std::ofstream(setting.file) << setting.before;
        if (lock_ >= 0) ::close(lock_);  // and the lock with it
    }
    KernelProtections(const KernelProtections&) = delete;
    KernelProtections& operator=(const KernelProtections&) = delete;
    bool switched_on() const { return switched_on_; }

private:
    struct Setting {
        std::string file;
        int before = -1;
    };
    std::vector<Setting> settings_;
    int lock_ = -1;
    bool switched_on_ = true;
};
