// Data files held whole in memory, and a scanf-like tokenizer over them.
//
// The readers need strictly forward access to files that can be hundreds of
// megabytes, so each file is taken once, whole (a large one mapped from the
// system's cache, a small one read into a buffer of our own), and parsed
// with std::from_chars instead of one stdio call per token. A file another
// program extends meanwhile keeps the size it had when it was opened; one
// cut short before its bytes are taken ends where the cut is, and the
// readers report it as any file that ends early; one cut short under the
// readers of a mapped file reads as zero bytes from the cut on (never a
// signal), which they report as what they found there. The tokenizer never
// looks past the end of the buffer and never relies on a terminator.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct QdSections;

class DataFile {
public:
    // Takes a regular file whole; nullptr when it cannot be opened or read.
    // Anything else (a named pipe, a folder, a device, a socket) is refused
    // before a byte is read, with *refusal (when given) saying what it is,
    // such as "beam is a named pipe, not a data file".
    static DataFile* open(const std::string& name, std::string* refusal = nullptr);
    // The same reader input from bytes in memory, under a file name for messages.
    static DataFile* from_bytes(const std::string& name, std::string_view bytes);

    // Called, when set, after open() has taken the file's size and before it
    // reads the bytes: lets a test change the file in between.
    static void (*between_size_and_read)(const std::string& name);

    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    const std::string& name() const { return name_; }
    // The name messages give, where the file was opened under another (a file held in memory).
    void rename(const std::string& name) { name_ = name; }
    const char* begin() const { return data_; }
    const char* end() const { return data_ + size_; }
    std::size_t size() const { return size_; }

    // Read position, shared by every reader that takes this stream in turn.
    const char* pos = nullptr;
    // Set once a reader has given up on this file: its position means nothing.
    bool broken = false;
    // A file held in memory as its sections' values: its text is only its
    // title and counts, and the readers take the values from here.
    std::shared_ptr<const QdSections> sections;

    // 1-based line of a position in the file.
    int line_of(const char* at) const;

    // The readers have come to `at` (and read on from there): of a mapped
    // file, the pages some megabytes ahead are mapped now, in one go, and the
    // whole pages before `at` stop counting to the program's memory (they
    // stay in the system's cache; a later look at them, as a message's line
    // count, maps them again). So a file of gigabytes never takes more than a
    // few tens of megabytes of the program's memory at once. Nothing for a
    // file in memory of our own.
    void reading_at(const char* at);

private:
    DataFile() = default;
    std::string name_;
    char* data_ = nullptr;  // owned, size_ bytes of the file (mapped: mapped_bytes_ bytes of pages)
    std::size_t size_ = 0;
    std::size_t mapped_bytes_ = 0;
    int mapping_ = -1;  // slot of a mapped file, -1 for bytes in memory of our own
    std::size_t let_go_ = 0;     // bytes from the start whose pages reading_at handed back
    std::size_t brought_in_ = 0;  // bytes from the start whose pages reading_at mapped ahead
};

// Outcome of reading one token.
enum class Scan { ok, end_of_file, not_a_number, out_of_range };

// Tokenizer over a DataFile's buffer, starting at its current position. The
// position is written back by sync(); readers keep one scanner per call.
class Scanner {
public:
    explicit Scanner(DataFile& file) : file_(file), p_(file.pos), end_(file.end()) {}
    // A scanner of its own from `from`, which never moves the file's position:
    // for workers that read parts of one file side by side.
    Scanner(DataFile& file, const char* from) : file_(file), p_(from), end_(file.end()), detached_(true) {}
    ~Scanner() { sync(); }
    void sync()
    {
        if (!detached_) file_.pos = p_;
    }
    // Moves to a position that an earlier read reached (a worker's stop).
    void seek(const char* p) { p_ = p; }

    static bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    // A blank or a line end in a scanf format: skips any run of white space.
    void skip_space()
    {
        while (p_ != end_ && is_space(static_cast<unsigned char>(*p_))) ++p_;
    }
    // "%d": white space, an optional sign and decimal digits that fit an int.
    // On failure the position is left at the start of the offending word.
    Scan read_int(int* value);
    // "%lf": white space, then a finite real in fixed or exponent notation.
    Scan read_real(double* value);
    // The rest of the current line (without its line end); moves past the line end.
    Scan read_line(std::string_view* line);
    // Throws the rest of the current line away, however long it is.
    void discard_line();

    // Where the next token starts (after white space), for messages.
    const char* next_token();
    // A description of the word at `at` for messages: "the end of the file",
    // a number as written, or a quoted word with unprintable bytes escaped
    // and a long word cut short.
    std::string describe(const char* at) const;
    const char* here() const { return p_; }
    DataFile& file() { return file_; }

private:
    const char* word_end(const char* from) const;
    DataFile& file_;
    const char* p_;
    const char* end_;
    bool detached_ = false;
};

// A word for a message: in double quotes, unprintable bytes as \xNN, cut
// after 32 bytes (then followed by "...").
std::string quote_word(std::string_view word);

// "name:line: expected ..., found ...\n"
std::string format_problem(const DataFile& file, const char* at, const std::string& expected,
                           const std::string& found);
