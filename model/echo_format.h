// The readers' console echo: printf's exact bytes, produced without printf.
//
// A million-element model echoes a few hundred megabytes, so the values are
// formatted into one large buffer that goes to stdout with fwrite. Whatever
// else the program prints uses printf on the same stdout, so the buffer is
// handed over (flushed into stdout) before anyone else prints.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

// Each writes the same bytes as snprintf with the format in its comment into
// `out` and returns the end. `out` must have room for 400 bytes (the widest
// fixed-notation double); precision 0 to 17.
char* format_int(char* out, int value, int width);                 // "%<width>d"
char* format_fixed(char* out, double value, int width, int prec);  // "%<width>.<prec>f"
char* format_sci(char* out, double value, int width, int prec);    // "%<width>.<prec>e"

// Bytes every Echo has handed to stdout since the program started. An Echo
// made while console_echo or data_echo (model_store.h) is 0 formats and
// writes nothing but its problem lines.
extern std::uint64_t echo_bytes_total;

class Echo {
public:
    Echo();
    // An echo that collects its bytes in memory (contents()) instead of
    // writing them: a worker's part of a longer echo, written later in order.
    struct in_memory_t {};
    static constexpr in_memory_t in_memory{};
    explicit Echo(in_memory_t);
    ~Echo();
    Echo(const Echo&) = delete;
    Echo& operator=(const Echo&) = delete;

    template <std::size_t N>
    void lit(const char (&text)[N])
    {
        if (!on_) return;
        room(N);
        std::memcpy(cur_, text, N - 1);
        cur_ += N - 1;
    }
    void text(std::string_view s);
    void integer(int v, int width = 0)
    {
        if (!on_) return;
        room(400);
        cur_ = format_int(cur_, v, width);
    }
    void fixed(double v, int width, int prec)
    {
        if (!on_) return;
        room(400);
        cur_ = format_fixed(cur_, v, width, prec);
    }
    void sci(double v, int width, int prec)
    {
        if (!on_) return;
        room(400);
        cur_ = format_sci(cur_, v, width, prec);
    }
    // A problem line: shown on a line of its own even while console_echo is off.
    void problem(std::string_view s);
    // Starts a new line unless the echo already stands at the start of one.
    void end_line();
    // Hands everything written so far to stdout (or, in memory, keeps it).
    void flush();
    // What an in-memory echo holds, and emptying it for reuse.
    std::string_view contents() const { return {buf_, static_cast<std::size_t>(cur_ - buf_)}; }
    void clear() { cur_ = buf_; }

private:
    void room(std::size_t n)
    {
        while (static_cast<std::size_t>(limit_ - cur_) < n) {
            flush();
            if (!memory_) break;  // an empty buffer holds what one call writes
        }
    }
    static constexpr std::size_t capacity = std::size_t{1} << 20;
    char* buf_;
    char* cur_;
    char* limit_;
    char last_ = '\n';
    bool on_;  // console_echo and data_echo when the echo was made: off, nothing is even formatted
    bool memory_ = false;  // collects into a growing buffer instead of writing
};
