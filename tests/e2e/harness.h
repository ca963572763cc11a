// End-to-end test harness: runs the built teldra program as a user would,
// under a private X server, in a fresh folder, with its console on pipes.
//
// A typical test:
//
//   e2e::Session s;                                  // own Xvfb + empty work folder
//   ASSERT_TRUE(s.ok()) << s.error();
//   PlateSpec spec; spec.nx = 2; spec.ny = 1;
//   ASSERT_TRUE(s.write_model(spec, "beam"));       // beam and beam.oqd in s.dir()
//   ASSERT_TRUE(s.start()) << s.error();            // teldra runs in s.dir()
//   s.send("beam\n");                               // answers the prompt
//   ASSERT_TRUE(s.wait_for_output("principal strain for node: "));
//   e2e::WindowId mesh = s.wait_for_window("TELDRA");
//   ASSERT_NE(mesh, 0u);
//   s.wait_drawn(mesh);
//   s.key(mesh, "y");                               // saves Screen.tga
//   ASSERT_TRUE(s.wait_for_file("Screen.tga", 18 + 320 * 320 * 3));
//   e2e::Image shot = e2e::read_tga(s.path("Screen.tga"));
//   s.key(mesh, "Escape");
//   EXPECT_EQ(s.wait_exit(), 0);
//
// Timeouts are std::chrono durations; write `using namespace
// std::chrono_literals;` in a test file to use 30s or 500ms.
//
// Every wait takes a bounded timeout and returns failure when it runs out;
// nothing waits for ever. A Session cleans up everything it started when it
// is destroyed (program, X server, work folder), so tests never share state.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "tests/support/xvfb.h"
#include "tools/qdgen.h"

namespace e2e {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

// An X window id (0 means "no window").
using WindowId = unsigned long;

// One pixel colour.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// True when every channel of a and b differs by at most `tolerance`.
bool near(Rgb a, Rgb b, int tolerance = 0);

// An RGB picture, rows stored top-down (row 0 is the top of the window).
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes

    bool empty() const { return width <= 0 || height <= 0; }
    // Pixel at column x, row y counted from the top; (0,0) is top-left.
    Rgb at(int x, int y) const;
    // Number of pixels within `tolerance` of c.
    std::size_t count(Rgb c, int tolerance = 0) const;
    // Number of distinct colours in the picture.
    std::size_t distinct_colors() const;
    // Writes the picture as a binary PPM (handy to look at a failed frame).
    bool save_ppm(const std::string& path) const;
};

// Reads an uncompressed 24-bit TGA file (18-byte header, BGR rows stored
// bottom-up) into a top-down RGB Image. Returns an empty Image and sets
// *error when the file is missing, short or not of that kind.
Image read_tga(const std::string& path, std::string* error = nullptr);

// Reads a PNG file as 8-bit RGB, top row first; an empty Image when it cannot.
Image read_png(const std::string& path);

// Path of the built program under test (the environment variable
// TELDRA_E2E_BINARY, when set, names another build of it), and of the source tree.
std::string teldra_binary();
std::string source_dir();

class Session {
public:
    // Starts a private Xvfb and makes an empty work folder (under $TMPDIR or
    // /tmp). Check ok() before use; error() says what failed.
    Session();
    // Kills the program if it still runs, stops the X server and removes the
    // work folder (kept when the environment variable TELDRA_E2E_KEEP is set).
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool ok() const { return error_.empty(); }
    // The last failure of any call, with a reason (empty when all went well).
    const std::string& error() const { return error_; }

    // --- work folder ---------------------------------------------------------
    // The work folder (the program's working directory).
    const std::string& dir() const { return dir_; }
    // dir() + "/" + name.
    std::string path(const std::string& name) const;
    // Generates a plate model into the work folder: the input file `name`,
    // `name`.oqd and any mode files (see tools/qdgen.h).
    bool write_model(const PlateSpec& spec, const std::string& name);
    // Writes or reads a file of the work folder, byte for byte.
    bool write_file(const std::string& name, const std::string& bytes);
    std::string read_file(const std::string& name) const;
    bool file_exists(const std::string& name) const;
    // Size of a file of the work folder, or -1 when it does not exist.
    long long file_size(const std::string& name) const;
    // Waits until the file exists and (when size >= 0) has exactly `size`
    // bytes. Returns false when the timeout runs out first.
    bool wait_for_file(const std::string& name, long long size = -1, Millis timeout = 10s);
    // Waits until the file's modification time or size differ from those it
    // had when `since` was taken with file_stamp() (for a file written again).
    struct FileStamp {
        long long size = -1;
        long long mtime_ns = -1;
    };
    FileStamp file_stamp(const std::string& name) const;
    bool wait_for_file_change(const std::string& name, FileStamp since, Millis timeout = 10s);

    // --- the program ---------------------------------------------------------
    // Starts teldra (teldra_binary()) in the work folder with DISPLAY set to
    // the private server, extra command-line arguments `args`, standard input
    // a pipe (see send / close_input) and standard output and error merged
    // into one captured transcript. Only one program per Session. `binary`
    // names another build or copy of it.
    bool start(const std::vector<std::string>& args = {}, const std::string& binary = teldra_binary());
    // Writes text to the program's standard input (for example "beam\n").
    bool send(const std::string& text);
    // Closes standard input: the program sees end of input at its next read.
    void close_input();
    // Everything the program has written so far (standard output and error).
    std::string output() const;
    // Waits until the transcript contains `text` at or after byte `from`.
    // Returns true when it does; false on timeout or when the program ended
    // without writing it.
    bool wait_for_output(const std::string& text, Millis timeout = 10s, std::size_t from = 0);
    // Waits until the transcript has stopped growing for `quiet` (or timeout).
    void wait_output_quiet(Millis quiet = 300ms, Millis timeout = 10s);
    // True while the program runs.
    bool running();
    // Waits for the program to end. Returns its exit status, 128 + signal
    // number when a signal ended it, or nothing on timeout (it keeps running).
    std::optional<int> wait_exit(Millis timeout = 10s);
    // Ends the program at once (SIGKILL) and reaps it.
    void kill_program();
    pid_t pid() const { return pid_; }

    // --- windows -------------------------------------------------------------
    // The private server's display name, such as ":93".
    std::string display() const;
    // A window whose title (WM_NAME) is `title`, or `title` followed by
    // " - " and what the window shows ("TELDRA - mode 2 of 3"); 0 when none exists.
    WindowId find_window(const std::string& title);
    // The window's whole title, "" when it has none.
    std::string window_title(WindowId window);
    // Waits until the window's title starts with `start` (the program sets
    // it when it next draws); returns the title then, or the last one seen.
    std::string wait_for_title(WindowId window, const std::string& start, Millis timeout = 10s);
    // Waits until a window titled `title` (as find_window) exists and is mapped
    // (viewable); returns it, or 0 on timeout.
    WindowId wait_for_window(const std::string& title, Millis timeout = 10s);
    // Waits until the window has been drawn: it is viewable, its picture is
    // not all black, and two grabs `settle` apart are identical. Returns false
    // on timeout.
    bool wait_drawn(WindowId window, Millis timeout = 10s, Millis settle = 200ms);
    // Waits until the window's picture differs from `before` (after an input
    // that should change it) and then settles as in wait_drawn.
    bool wait_changed(WindowId window, const Image& before, Millis timeout = 10s, Millis settle = 200ms);
    // Inner size of the window in pixels, {0, 0} when it does not exist.
    std::pair<int, int> window_size(WindowId window);
    // Position of the window's top-left corner on the screen.
    std::pair<int, int> window_position(WindowId window);
    // The window's pixels as the X server holds them.
    Image grab(WindowId window);

    // Focuses the window and presses and releases one key, given by its X
    // keysym name: "y", "exclam", "Escape", "Left", "Up", "plus", "1", ...
    bool key(WindowId window, const std::string& keysym);
    // Keys in a row, as key() each.
    bool keys(WindowId window, const std::vector<std::string>& keysyms);
    // Moves the pointer to (x, y) counted from the window's top-left corner.
    bool mouse_move(WindowId window, int x, int y);
    // Presses / releases mouse button 1 (left), 2 (middle) or 3 (right)
    // wherever the pointer is.
    bool mouse_down(int button);
    bool mouse_up(int button);
    // Moves to (x, y) of the window, presses and releases the button.
    bool click(WindowId window, int x, int y, int button = 1);
    // Presses the button at (x0, y0), moves in `steps` even steps to (x1, y1)
    // and releases it there.
    bool drag(WindowId window, int x0, int y0, int x1, int y1, int button = 1, int steps = 8);
    // Asks the server to give the window an inner size of width x height and
    // waits (bounded) until it has that size.
    bool resize(WindowId window, int width, int height, Millis timeout = 5s);
    // Asks the window to close as a window manager does (WM_DELETE_WINDOW).
    bool close_window(WindowId window);
    // Runs xdotool with the given arguments on the private display (for
    // anything the calls above do not cover). True when it exits 0.
    bool xdotool(const std::vector<std::string>& args, Millis timeout = 10s);

private:
    void reader_loop(int fd);
    bool fail(const std::string& why);
    void* x_display();  // the Xlib connection, opened on first use

    std::unique_ptr<testsupport::Xvfb> xvfb_;
    std::string dir_;
    std::string error_;
    pid_t pid_ = -1;
    int exit_status_ = -1;
    bool exited_ = false;
    int stdin_fd_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::condition_variable grew_;
    std::string output_;
    bool output_closed_ = false;
    void* x_ = nullptr;
};

}  // namespace e2e
