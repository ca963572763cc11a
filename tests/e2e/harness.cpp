/*
 * Runs a program on its own Xvfb display in a temporary work folder, and lets a test type at it,
 * click in it, read its console and look at its pixels. The Session constructor brings up display
 * and folder; start() then forks the program with pipes on its standard streams, and a reader
 * thread gathers what it prints into output_, guarded by mutex_ and announced through grew_.
 * Window queries share one X connection opened on first use, while keys and mouse events are sent
 * by running xdotool. Calls that give up through fail() leave the reason in error_. Files, windows
 * and process exit are polled against a steady-clock deadline; console output is waited for on the
 * condition variable.
 */
#include "tests/e2e/harness.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Requests on a window that has just gone away must not end the test process.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// Run in a forked child before exec, so that the new program inherits none of the test's sockets,
// files or pipe ends. A stray copy of a pipe's write end would keep the reader at the other end
// from seeing end-of-file.
void close_fds_from(int first)
{
    const long max = sysconf(_SC_OPEN_MAX);
    // sysconf gives -1 when there is no fixed limit; 1024 descriptors are then tried. Closing a
    // number that is not open merely fails.
    for (long fd = first; fd < (max > 0 ? max : 1024); ++fd) close(static_cast<int>(fd));
}

// Runs a program to its end with DISPLAY set; returns its exit status, or
// -1 when it could not start or ran past the timeout (it is killed then).
int run_program(const std::vector<std::string>& argv, const std::string& display, Millis timeout)
{
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        // Standard error is left as the test's own, so complaints of the program run here still
        // reach the test log.
        dup2(null, 0);
        dup2(null, 1);
        close_fds_from(3);
        setenv("DISPLAY", display.c_str(), 1);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // _exit leaves without running the exit handlers or flushing the stdio buffers that the
        // fork copied from the test process.
        _exit(127);
    }
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0) return -1;
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Collects the killed child, which would otherwise remain as a zombie for the rest of
            // the test run.
            waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(2ms);
    }
}

// Position of the lowest set bit of a colour mask: 0xff00 gives 8. A zero mask gives 0, as the
// loop's first test stops it.
int shift_of(unsigned long mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Scales one colour channel of a pixel to 0..255, whatever its width in the mask. With mask 0xf800
// the shift is 11 and max is 31, so a channel value of 16 becomes 16 * 255 / 31 = 131 and 31
// becomes 255. The early return for an empty mask also avoids a division by zero.
std::uint8_t channel(unsigned long pixel, unsigned long mask)
{
    if (!mask) return 0;
    const int s = shift_of(mask);
    const unsigned long max = mask >> s;
    return static_cast<std::uint8_t>(((pixel & mask) >> s) * 255 / max);
}

}  // namespace

// The tolerance is inclusive and applies to each channel by itself, not to their sum; 0 asks for
// equal colours.
bool near(Rgb a, Rgb b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Row 0 is the top row. Coordinates outside the picture give a default Rgb instead of reading past
// the buffer, so callers may probe the neighbours of an edge pixel.
Rgb Image::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

// Counts pixels by the same per-channel test as near(), so a wide tolerance can count one pixel
// for several different colours.
std::size_t Image::count(Rgb c, int tolerance) const
{
    std::size_t n = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (near({rgb[i], rgb[i + 1], rgb[i + 2]}, c, tolerance)) ++n;
    return n;
}

std::size_t Image::distinct_colors() const
{
    std::set<std::uint32_t> seen;
    // Packs the three bytes into one number as the set's key: (1, 2, 3) becomes 0x010203, so two
    // colours share a key only if they are equal.
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) seen.insert(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    return seen.size();
}

// The stream's state is the result, so a path that cannot be opened returns false just as a failed
// write does.
bool Image::save_ppm(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << ' ' << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    return static_cast<bool>(out);
}

// Returns an empty Image on failure. Width and height are filled in only after the pixels have
// been decoded, so a caller never sees a size without its data.
Image read_png(const std::string& path)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    Image out;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return out;
    // Set after the header has been read, because that step fills in the file's own format. Asking
    // for RGB here makes libpng convert grey, palette or alpha pictures, and PNG_IMAGE_SIZE below
    // depends on it.
    img.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, out.rgb.data(), 0, nullptr)) return Image{};
    out.width = static_cast<int>(img.width);
    out.height = static_cast<int>(img.height);
    return out;
}

// Accepts just uncompressed 24-bit true-colour files and turns them into the layout of the other
// readers: RGB, top row first. On failure the result is empty and the reason goes to `error`,
// which may be null.
Image read_tga(const std::string& path, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return Image{};
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot open");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 18) return fail("shorter than a TGA header (" + std::to_string(bytes.size()) + " bytes)");
    const auto* h = reinterpret_cast<const unsigned char*>(bytes.data());
    if (h[1] != 0 || h[2] != 2) return fail("not an uncompressed true-colour TGA (type " + std::to_string(h[2]) + ")");
    if (h[16] != 24) return fail("not 24 bits per pixel (" + std::to_string(h[16]) + ")");
    Image img;
    // Sizes are stored low byte first: the bytes 0x40 0x01 make 320.
    img.width = h[12] | h[13] << 8;
    img.height = h[14] | h[15] << 8;
    // Bit 5 of the descriptor byte says that the first stored row is the top one; without it the
    // rows run from the bottom up.
    const bool top_down = (h[17] & 0x20) != 0;
    // Byte 0 is the length of an optional identification field between the 18-byte header and the
    // pixels.
    const std::size_t start = 18 + h[0];
    const std::size_t need = start + static_cast<std::size_t>(img.width) * img.height * 3;
    // Bytes after the pixels are allowed, since a TGA may end in a footer. A 320x320 picture
    // without an identification field needs 18 + 320 * 320 * 3 = 307218 bytes.
    if (bytes.size() < need)
        return fail("holds " + std::to_string(bytes.size()) + " bytes, " + std::to_string(need) + " needed for " +
                    std::to_string(img.width) + "x" + std::to_string(img.height));
    img.rgb.resize(static_cast<std::size_t>(img.width) * img.height * 3);
    for (int row = 0; row < img.height; ++row) {
        // In a bottom-up file of 320 rows, picture row 0 comes from file row 319.
        const int file_row = top_down ? row : img.height - 1 - row;
        const auto* src = h + start + static_cast<std::size_t>(file_row) * img.width * 3;
        auto* dst = img.rgb.data() + static_cast<std::size_t>(row) * img.width * 3;
        for (int x = 0; x < img.width; ++x) {
            // TGA stores blue, green, red; the outer two bytes change places.
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    return img;
}

std::string teldra_binary()
{
    // A sanitizer build of the program can stand in for the ordinary one.
    const char* other = std::getenv("TELDRA_E2E_BINARY");
    // A variable that is set but empty counts as unset, so the path compiled into the tests is
    // used.
    return other != nullptr && *other != '\0' ? other : TELDRA_BINARY;
}
std::string source_dir() { return TELDRA_SOURCE_DIR; }

// --- Session: set-up and work folder -------------------------------------------

Session::Session()
{
    signal(SIGPIPE, SIG_IGN);  // a program that has ended must not kill the test through send()
    xvfb_ = std::make_unique<testsupport::Xvfb>();
    if (!xvfb_->ok()) {
        error_ = "Xvfb: " + xvfb_->error();
        return;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/teldra-e2e-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated buffer.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        error_ = "cannot make a work folder: " + std::string(std::strerror(errno));
        return;
    }
    dir_ = buf.data();
}

// The order matters: the program goes first, so that it no longer uses the display or writes into
// the folder; the X connection is closed while its server still runs. Setting TELDRA_E2E_KEEP, to
// whatever value, leaves the work folder for inspection. The error_code overload keeps a failed
// removal from throwing out of the destructor.
Session::~Session()
{
    kill_program();
    if (x_) XCloseDisplay(static_cast<Display*>(x_));
    xvfb_.reset();
    if (!dir_.empty() && !std::getenv("TELDRA_E2E_KEEP")) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

// Returns false so that a caller can record the reason and leave in one statement. A later failure
// replaces an earlier one.
bool Session::fail(const std::string& why)
{
    error_ = why;
    return false;
}

std::string Session::path(const std::string& name) const { return dir_ + "/" + name; }

bool Session::write_model(const PlateSpec& spec, const std::string& name)
{
    std::string why;
    if (!write_plate_model(spec, path(name), &why)) return fail("write_model: " + why);
    return true;
}

bool Session::write_file(const std::string& name, const std::string& bytes)
{
    std::ofstream out(path(name), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return fail("cannot write " + path(name));
    return true;
}

// A file that cannot be opened reads as an empty string, the same as an empty file; file_exists()
// tells the two apart.
std::string Session::read_file(const std::string& name) const
{
    std::ifstream in(path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Session::file_exists(const std::string& name) const { return file_size(name) >= 0; }

// -1 stands for a file that stat cannot reach, which keeps it distinct from an empty file's 0.
long long Session::file_size(const std::string& name) const
{
    struct stat st;
    if (stat(path(name).c_str(), &st) != 0) return -1;
    return st.st_size;
}

// Pairs the size with the modification time in nanoseconds, so that a file rewritten with the same
// length still shows as changed: 2 s and 5 ns give 2000000005.
Session::FileStamp Session::file_stamp(const std::string& name) const
{
    struct stat st;
    if (stat(path(name).c_str(), &st) != 0) return {};
    return {static_cast<long long>(st.st_size),
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

// A negative size accepts the file as soon as it exists. Otherwise the length must match exactly,
// so a file still growing towards it is not taken for finished. The check comes before the
// deadline test, so it runs at least once.
bool Session::wait_for_file(const std::string& name, long long size, Millis timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const long long have = file_size(name);
        if (have >= 0 && (size < 0 || have == size)) return true;
        if (Clock::now() > deadline)
            return fail("wait_for_file: " + name + (have < 0 ? " does not exist" : " has " + std::to_string(have) +
                                                                                          " bytes, not " +
                                                                                          std::to_string(size)));
        std::this_thread::sleep_for(20ms);
    }
}

// Take `since` before the action that rewrites the file, or the change may already be part of it.
// The first difference ends the wait: it shows that the file was touched, not that writing has
// finished.
bool Session::wait_for_file_change(const std::string& name, FileStamp since, Millis timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const FileStamp now = file_stamp(name);
        if (now.size >= 0 && (now.size != since.size || now.mtime_ns != since.mtime_ns)) return true;
        if (Clock::now() > deadline) return fail("wait_for_file_change: " + name + " did not change");
        std::this_thread::sleep_for(20ms);
    }
}

// --- the program -----------------------------------------------------------------

bool Session::start(const std::vector<std::string>& args, const std::string& binary)
{
    if (!ok()) return false;
    // wait_exit() and kill_program() leave pid_ set, so a second start is refused even after the
    // program has ended.
    if (pid_ > 0) return fail("start: the program already runs");
    int in[2], out[2];
    // Close-on-exec keeps these ends out of the xdotool processes run later. The copies that dup2
    // makes on 0, 1 and 2 in the child do not carry the flag and survive the exec.
    if (pipe2(in, O_CLOEXEC) != 0) return fail("start: pipe failed");
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return fail("start: pipe failed");
    }
    const std::string disp = display();
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) return fail("start: fork failed");
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a crashed test
        // The death signal covers only a parent that dies after prctl. If the test ended between
        // fork and prctl, the parent is already another process, and the child leaves by itself.
        if (getppid() != parent) _exit(126);
        dup2(in[0], 0);
        dup2(out[1], 1);
        // Standard error shares the pipe with standard output, so output() holds both, in the
        // order they were written.
        dup2(out[1], 2);
        close_fds_from(3);
        // Comes before execv, so a relative `binary` is looked up from the work folder; execv does
        // not search PATH.
        if (chdir(dir_.c_str()) != 0) _exit(126);
        setenv("DISPLAY", disp.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(binary.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        const char msg[] = "e2e harness: cannot execute the program\n";
        // Descriptor 2 is the pipe by now, so this text turns up in output() together with exit
        // status 127.
        [[maybe_unused]] ssize_t w = write(2, msg, sizeof msg - 1);
        _exit(127);
    }
    close(in[0]);
    // The parent must give up its copy of the write end. While it stayed open, the reader's read()
    // would never report end-of-file and joining the thread would hang.
    close(out[1]);
    pid_ = pid;
    exited_ = false;
    stdin_fd_ = in[1];
    {
        // Reset before the reader thread exists, so nothing the new program prints can be wiped.
        std::lock_guard lock(mutex_);
        output_.clear();
        output_closed_ = false;
    }
    // Passed by value: from here on the reader thread owns this descriptor and closes it.
    const int fd = out[0];
    reader_ = std::thread([this, fd] { reader_loop(fd); });
    return true;
}

// Ends at end-of-file, which comes when the last process holding the pipe's write end has closed
// it, or on a read error.
void Session::reader_loop(int fd)
{
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // Locked only after read() returns. Holding the mutex while waiting for a silent program
        // would block output() and the waits.
        std::lock_guard lock(mutex_);
        if (n <= 0) {
            output_closed_ = true;
            // Wakes waiters at the end as well, so that they give up at once instead of sitting
            // out their timeout.
            grew_.notify_all();
            break;
        }
        output_.append(buf, static_cast<std::size_t>(n));
        grew_.notify_all();
    }
    close(fd);
}

// A pipe may take only part of the text, so the loop goes on from where the last write stopped.
// Since the constructor ignores SIGPIPE, writing to a program that has ended returns an error
// here. No newline is added; the caller supplies it.
bool Session::send(const std::string& text)
{
    if (stdin_fd_ < 0) return fail("send: standard input is closed");
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(stdin_fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail("send: the program does not read its input any more");
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The program sees end-of-file on its input. The -1 makes further calls do nothing and makes
// send() fail cleanly.
void Session::close_input()
{
    if (stdin_fd_ >= 0) close(stdin_fd_);
    stdin_fd_ = -1;
}

// Returns a copy made under the lock, as the reader thread may append at the same time.
std::string Session::output() const
{
    std::lock_guard lock(mutex_);
    return output_;
}

// `from` is a byte offset into output(). Take output().size() before an action and pass it here,
// so that the same text printed earlier does not satisfy the wait.
bool Session::wait_for_output(const std::string& text, Millis timeout, std::size_t from)
{
    std::unique_lock lock(mutex_);
    const bool found = grew_.wait_for(lock, timeout, [&] {
        return output_.find(text, std::min(from, output_.size())) != std::string::npos || output_closed_;
    });
    // The wait also ends when the output closes, so the text is looked for once more to tell
    // success from a program that stopped without printing it.
    if (found && output_.find(text, std::min(from, output_.size())) != std::string::npos) return true;
    error_ = "wait_for_output: \"" + text + "\" did not appear" +
             (output_closed_ ? " (the program closed its output)" : " within the timeout");
    return false;
}

// Each growth of the output starts another wait of `quiet`; one that ends with no new bytes
// finishes the call. Reaching the timeout or the end of the output also returns, without recording
// an error.
void Session::wait_output_quiet(Millis quiet, Millis timeout)
{
    const auto deadline = Clock::now() + timeout;
    std::unique_lock lock(mutex_);
    std::size_t size = output_.size();
    while (Clock::now() < deadline && !output_closed_) {
        grew_.wait_for(lock, quiet);
        if (output_.size() == size) return;
        size = output_.size();
    }
}

// Also collects the exit status, so it changes state. Once the process is reaped, exited_ keeps
// waitpid from being called again on a number the system may have given to another process.
bool Session::running()
{
    if (pid_ <= 0 || exited_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        // A death by signal is reported as shells do: SIGSEGV, 11, gives 139.
        exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

// Does not ask the program to end; on timeout it returns nullopt and leaves it running.
std::optional<int> Session::wait_exit(Millis timeout)
{
    if (pid_ <= 0) {
        fail("wait_exit: the program was not started");
        return std::nullopt;
    }
    const auto deadline = Clock::now() + timeout;
    while (running()) {
        if (Clock::now() > deadline) {
            fail("wait_exit: the program still runs after the timeout");
            return std::nullopt;
        }
        std::this_thread::sleep_for(5ms);
    }
    // Joining the reader first makes output() complete by the time the status is returned.
    if (reader_.joinable()) reader_.join();
    return exit_status_;
}

// May be called with no program started or after it has ended; a status already collected is then
// kept. The join is needed in either case, because destroying a joinable std::thread terminates
// the process.
void Session::kill_program()
{
    close_input();
    if (pid_ > 0 && running()) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        exited_ = true;
        exit_status_ = 128 + SIGKILL;
    }
    if (reader_.joinable()) reader_.join();
}

// --- windows -------------------------------------------------------------------

std::string Session::display() const { return xvfb_ ? xvfb_->display() : std::string(); }

// Opens the connection on first use and returns null if that fails, in which case the next call
// tries again. The error handler is process-wide and replaces Xlib's default, which exits on an
// error such as a window that has vanished.
void* Session::x_display()
{
    if (!x_ && xvfb_ && xvfb_->ok()) {
        XSetErrorHandler(ignore_x_errors);
        x_ = XOpenDisplay(display().c_str());
        if (!x_) fail("cannot open the X display " + display());
    }
    return x_;
}

namespace {

// Depth-first search that returns the first match at any depth below w, or 0. "TELDRA" matches
// "TELDRA" and "TELDRA - mode 2 of 3" but not "TELDRA Control Panel", where no " - " follows the
// title.
Window find_titled(Display* d, Window w, const std::string& title)
{
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        // The mesh window's title may go on with what it shows: "TELDRA - mode 2 of 3".
        const std::string_view shown = name;
        const bool match = shown == title || (shown.size() > title.size() + 3 && shown.starts_with(title + " - "));
        // `shown` only points into this memory, so the comparison has to be finished before it is
        // freed.
        XFree(name);
        if (match) return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    // A window destroyed since its parent was listed ends up here and counts as no match.
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i) found = find_titled(d, children[i], title);
    if (children) XFree(children);
    return found;
}

// IsViewable demands that the window and all its ancestors are mapped; a window that no longer
// exists gives false.
bool viewable(Display* d, Window w)
{
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

bool all_black(const Image& img)
{
    return std::all_of(img.rgb.begin(), img.rgb.end(), [](std::uint8_t v) { return v == 0; });
}

}  // namespace

// Finds unmapped windows too; wait_for_window() adds the test that the window can be seen.
WindowId Session::find_window(const std::string& title)
{
    auto* d = static_cast<Display*>(x_display());
    if (!d) return 0;
    XSync(d, False);
    return find_titled(d, DefaultRootWindow(d), title);
}

std::string Session::window_title(WindowId window)
{
    auto* d = static_cast<Display*>(x_display());
    char* name = nullptr;
    if (!d || !window || !XFetchName(d, window, &name) || !name) return {};
    std::string title = name;
    XFree(name);
    return title;
}

// Compares only the beginning of the title. On timeout it returns the title last seen, not an
// empty string, so the caller has to check the result.
std::string Session::wait_for_title(WindowId window, const std::string& start, Millis timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const std::string title = window_title(window);
        if (title.rfind(start, 0) == 0) return title;
        if (Clock::now() > deadline) {
            fail("wait_for_title: the title is \"" + title + "\", not \"" + start + "...\"");
            return title;
        }
        std::this_thread::sleep_for(20ms);
    }
}

WindowId Session::wait_for_window(const std::string& title, Millis timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const WindowId w = find_window(title);
        if (w && viewable(static_cast<Display*>(x_), w)) return w;
        if (Clock::now() > deadline) {
            fail("wait_for_window: no mapped window titled \"" + title + "\"" + (running() ? "" : " (program ended)"));
            return 0;
        }
        std::this_thread::sleep_for(20ms);
    }
}

// Sends the message a window manager sends for its close button. The result says that the event
// was sent; what the program does with it has to be awaited separately, for instance with
// wait_exit().
bool Session::close_window(WindowId window)
{
    auto* d = static_cast<Display*>(x_display());
    if (!d || !window) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(d, window, False, NoEventMask, &e) != 0;
    XSync(d, False);
    return sent;
}

std::pair<int, int> Session::window_size(WindowId window)
{
    auto* d = static_cast<Display*>(x_display());
    XWindowAttributes a;
    if (!d || !window || !XGetWindowAttributes(d, window, &a)) return {0, 0};
    return {a.width, a.height};
}

std::pair<int, int> Session::window_position(WindowId window)
{
    auto* d = static_cast<Display*>(x_display());
    if (!d || !window) return {0, 0};
    int x = 0, y = 0;
    Window child = 0;
    // Translating the window's own origin gives its place on the screen; the x and y among the
    // window attributes are relative to its parent.
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return {x, y};
}

// Returns an empty Image for a window that is gone or not viewable, as the X server refuses to
// read the pixels of an unmapped one.
Image Session::grab(WindowId window)
{
    Image img;
    auto* d = static_cast<Display*>(x_display());
    XWindowAttributes a;
    if (!d || !window || !XGetWindowAttributes(d, window, &a) || a.map_state != IsViewable) return img;
    XImage* xi = XGetImage(d, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!xi) return img;
    img.width = a.width;
    img.height = a.height;
    img.rgb.resize(static_cast<std::size_t>(a.width) * a.height * 3);
    // With this common layout pixel 0x112233 lies in memory as 33 22 11 00, so red is at offset 2
    // and the bytes can be copied directly. Other layouts take the slower XGetPixel path, with the
    // masks scaled by channel().
    const bool fast = xi->bits_per_pixel == 32 && xi->red_mask == 0xff0000 && xi->green_mask == 0xff00 &&
                      xi->blue_mask == 0xff && xi->byte_order == LSBFirst;
    for (int y = 0; y < a.height; ++y) {
        auto* dst = img.rgb.data() + static_cast<std::size_t>(y) * a.width * 3;
        // Rows are stepped by bytes_per_line, since the X image may pad them beyond the width.
        const auto* row = reinterpret_cast<const unsigned char*>(xi->data) + static_cast<std::size_t>(y) * xi->bytes_per_line;
        for (int x = 0; x < a.width; ++x) {
            if (fast) {
                dst[3 * x] = row[4 * x + 2];
                dst[3 * x + 1] = row[4 * x + 1];
                dst[3 * x + 2] = row[4 * x];
            } else {
                const unsigned long p = XGetPixel(xi, x, y);
                dst[3 * x] = channel(p, xi->red_mask);
                dst[3 * x + 1] = channel(p, xi->green_mask);
                dst[3 * x + 2] = channel(p, xi->blue_mask);
            }
        }
    }
    XDestroyImage(xi);
    return img;
}

// Drawn means two grabs in a row, `settle` apart, that are equal and not entirely black. It
// therefore takes at least two grabs, and a window that stays black runs into the timeout.
bool Session::wait_drawn(WindowId window, Millis timeout, Millis settle)
{
    const auto deadline = Clock::now() + timeout;
    Image last;
    for (;;) {
        Image now = grab(window);
        if (!now.empty() && !all_black(now) && !last.empty() && now.width == last.width &&
            now.height == last.height && now.rgb == last.rgb)
            return true;
        last = std::move(now);
        if (Clock::now() > deadline) return fail("wait_drawn: the window was not drawn within the timeout");
        std::this_thread::sleep_for(settle);
    }
}

// `before` must be grabbed ahead of the action under test. A new size counts as a change. The wait
// then goes on until the picture is steady, so that a half-finished redraw is not returned.
bool Session::wait_changed(WindowId window, const Image& before, Millis timeout, Millis settle)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        Image now = grab(window);
        if (!now.empty() && (now.width != before.width || now.height != before.height || now.rgb != before.rgb))
            break;
        if (Clock::now() > deadline) return fail("wait_changed: the window's picture did not change");
        std::this_thread::sleep_for(20ms);
    }
    const auto left = deadline - Clock::now();
    // A change seen just before the deadline still gets three settle periods: with 50 ms left and
    // a settle of 100 ms, wait_drawn() has 300 ms.
    return wait_drawn(window, std::max(std::chrono::duration_cast<Millis>(left), settle * 3), settle);
}

// --- input -----------------------------------------------------------------------

bool Session::xdotool(const std::vector<std::string>& args, Millis timeout)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    const int rc = run_program(argv, display(), timeout);
    if (rc == 0) return true;
    std::string line;
    for (const auto& a : argv) line += (line.empty() ? "" : " ") + a;
    // The error quotes the whole command line, such as "xdotool mousedown 1 exited with 1".
    return fail(line + (rc < 0 ? " failed or timed out" : " exited with " + std::to_string(rc)));
}

bool Session::key(WindowId window, const std::string& keysym)
{
    if (!window) return fail("key: no window");
    const std::string w = std::to_string(window);
    // The key goes to whichever window has the focus, so one command sets the focus, waits for it
    // and then presses the key.
    return xdotool({"windowfocus", "--sync", w, "key", keysym});
}

// Sends the keys in order and stops at the first that fails, leaving those before it pressed.
bool Session::keys(WindowId window, const std::vector<std::string>& keysyms)
{
    for (const auto& k : keysyms)
        if (!key(window, k)) return false;
    return true;
}

// x and y count from the window's top left corner, not the screen's.
bool Session::mouse_move(WindowId window, int x, int y)
{
    if (!window) return fail("mouse_move: no window");
    return xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y)});
}

// Acts wherever the pointer is, so move it first; click() and drag() do.
bool Session::mouse_down(int button) { return xdotool({"mousedown", std::to_string(button)}); }

bool Session::mouse_up(int button) { return xdotool({"mouseup", std::to_string(button)}); }

bool Session::click(WindowId window, int x, int y, int button)
{
    return mouse_move(window, x, y) && mouse_down(button) && mouse_up(button);
}

// Moves in `steps` equal parts so that the program sees motion in between, not one jump.
// Multiplying before dividing makes the last step land exactly on the end point: from 100 to 160
// in 4 steps gives 115, 130, 145, 160.
bool Session::drag(WindowId window, int x0, int y0, int x1, int y1, int button, int steps)
{
    if (steps < 1) steps = 1;
    if (!mouse_move(window, x0, y0) || !mouse_down(button)) return false;
    for (int k = 1; k <= steps; ++k) {
        if (!mouse_move(window, x0 + (x1 - x0) * k / steps, y0 + (y1 - y0) * k / steps)) {
            // Releases the button even though the drag failed; held down, it would turn later
            // pointer moves into drags.
            mouse_up(button);
            return false;
        }
    }
    return mouse_up(button);
}

bool Session::resize(WindowId window, int width, int height, Millis timeout)
{
    if (!xdotool({"windowsize", std::to_string(window), std::to_string(width), std::to_string(height)}))
        return false;
    const auto deadline = Clock::now() + timeout;
    // The request may take effect after xdotool has returned, so the size is polled until both
    // dimensions match exactly.
    while (window_size(window) != std::pair<int, int>(width, height)) {
        if (Clock::now() > deadline) return fail("resize: the window did not take the new size");
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

}  // namespace e2e
