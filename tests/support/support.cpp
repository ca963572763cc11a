/*
 * Gives the tests a throwaway working directory, whole-file reads and writes, and a console whose
 * input and output are temporary files. The working directory and descriptors 0 and 1 belong to
 * the whole process, so the guards that change them put them back in their destructors, and two
 * tests on different threads must not use them at once.
 */
#include "tests/support/support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

ScratchDir::ScratchDir()
{
    previous_ = std::filesystem::current_path().string();
    // mkdtemp replaces the six X in place, so the pattern must be a writable string of our own.
    std::string pattern = (std::filesystem::temp_directory_path() / "teldra-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    // Leave the folder before removing it. The error_code overloads keep a failure here from
    // throwing out of the destructor.
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path)
{
    // A file that cannot be opened reads as "", just like an empty one; tests use this to check
    // that a file is absent.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

// Points a file descriptor at a temporary file for the duration of a call.
struct Redirect {
    int fd;
    int saved;
    std::FILE* file;
    // The duplicate is taken before dup2 replaces the target, or there would be nothing to
    // restore.
    Redirect(int target, std::FILE* tmp) : fd(target), saved(dup(target)), file(tmp)
    {
        dup2(fileno(tmp), target);
    }
    ~Redirect()
    {
        dup2(saved, fd);
        close(saved);
    }
};

}  // namespace

std::string run_with_console(const std::string& input, const std::function<void()>& body)
{
    std::FILE* in = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    std::fflush(in);
    std::rewind(in);
    std::FILE* out = std::tmpfile();
    std::fflush(stdout);
    {
        Redirect rin(0, in);
        Redirect rout(1, out);
        std::clearerr(stdin);
        // stdin may hold read-ahead from an earlier redirect; drop it.
        std::fflush(stdin);
        lseek(0, 0, SEEK_SET);
        body();
        // Flush while descriptor 1 still points at the temporary file; later, buffered text would
        // reach the real output.
        std::fflush(stdout);
    }
    // End of file reached by the body is sticky and would stop later reads.
    std::clearerr(stdin);
    std::fseek(out, 0, SEEK_END);
    long size = std::ftell(out);
    std::rewind(out);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (size > 0 && std::fread(text.data(), 1, text.size(), out) != text.size()) text.clear();
    std::fclose(out);
    std::fclose(in);
    return text;
}

std::string capture_stdout(const std::function<void()>& body) { return run_with_console("", body); }

std::string version_text(const std::string& program, const std::string& version)
{
    return program + " (TELDRA) " + version +
           "\n"
           "Copyright (c) 2027 The TELDRA developers\n"
           "MIT licence: free to use, copy, change and pass on, with this notice; no warranty.\n"
           "The whole text is the file LICENSE of the sources (the copyright file of the package).\n";
}

}  // namespace testsupport
