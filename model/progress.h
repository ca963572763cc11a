// The progress of a long conversion on standard error while that is a
// terminal: one line with the program, the step it is at and the seconds so
// far, rewritten in place from `delay` on and cleared when the run ends, so
// that a short run shows nothing. Not a terminal: nothing at all.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

class Progress {
public:
    // Shows on `out` (nullptr: shows nothing); the default is standard error
    // when it is a terminal.
    explicit Progress(const char* program);
    Progress(const char* program, std::FILE* out, std::chrono::milliseconds delay,
             std::chrono::milliseconds period = std::chrono::milliseconds(200));
    ~Progress();  // clears the line
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // The step the run is at, for example "reading plate.frd".
    void step(const std::string& what);

private:
    void show(double seconds);
    void run();

    std::string program_;
    std::FILE* out_;
    std::chrono::milliseconds delay_, period_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string step_;
    bool done_ = false;
    std::size_t shown_width_ = 0;  // characters of the line on the terminal now
    std::thread ticker_;
};
