// A private X server for tests that need a display.
#pragma once
#include <string>
#include <sys/types.h>

namespace testsupport {

// Starts Xvfb on a display number of its own choosing (a 1280x1024x24 screen,
// no TCP), waits until it accepts clients, and stops it on destruction.
class Xvfb {
public:
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    bool ok() const { return pid_ > 0; }
    const std::string& display() const { return display_; }  // such as ":93"
    const std::string& error() const { return error_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
};

}  // namespace testsupport
