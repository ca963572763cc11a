/*
 * Keeps a one-line status on a terminal from a ticker thread that sleeps between redraws, while
 * step() only swaps the text the next redraw will use. One mutex guards the text and the done
 * flag, and the destructor stops the thread before it blanks the line.
 */
#include "model/progress.h"

#include <unistd.h>

Progress::Progress(const char* program)
    : Progress(program, isatty(STDERR_FILENO) ? stderr : nullptr, std::chrono::milliseconds(500))
{
}

Progress::Progress(const char* program, std::FILE* out, std::chrono::milliseconds delay,
                   std::chrono::milliseconds period)
    : program_(program), out_(out), delay_(delay), period_(period)
{
    if (out_ != nullptr) ticker_ = std::thread([this] { run(); });
}

Progress::~Progress()
{
    if (out_ == nullptr) return;
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    wake_.notify_all();
    ticker_.join();
    // After the join no other thread touches the width, so it is read without the lock.
    if (shown_width_ > 0) {
        std::fprintf(out_, "\r%*s\r", static_cast<int>(shown_width_), "");
        std::fflush(out_);
    }
}

void Progress::step(const std::string& what)
{
    if (out_ == nullptr) return;
    std::lock_guard lock(mutex_);
    step_ = what;
}

// Called with the mutex held.
void Progress::show(double seconds)
{
    char line[512];
    int n = std::snprintf(line, sizeof line, "%s: %s, %.1f s", program_.c_str(), step_.c_str(), seconds);
    if (n < 0) return;
    // snprintf returns the untruncated length: 600 is clipped here to the 511 characters that fit.
    std::size_t width = static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n) : sizeof line - 1;
    // Blanks over the rest of a longer line shown before.
    const int pad = shown_width_ > width ? static_cast<int>(shown_width_ - width) : 0;
    std::fprintf(out_, "\r%s%*s", line, pad, "");
    std::fflush(out_);
    if (width > shown_width_) shown_width_ = width;
}

void Progress::run()
{
    std::unique_lock lock(mutex_);
    auto next = start_ + delay_;
    // A false return means the time ran out, so redraw; true means done_ was set. The lock is
    // released only while waiting.
    while (!wake_.wait_until(lock, next, [this] { return done_; })) {
        const auto now = std::chrono::steady_clock::now();
        if (!step_.empty()) show(std::chrono::duration<double>(now - start_).count());
        next = now + period_;
    }
}
