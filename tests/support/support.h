// Shared helpers of the unit tests: scratch folders, files, and the console.
#pragma once
#include <functional>
#include <string>

namespace testsupport {

// A fresh empty folder that becomes the working directory for the scope of
// the object; the previous working directory is restored afterwards.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

// Runs body with standard input reading `input` and returns all that the body
// wrote to standard output (through stdio or straight to file descriptor 1).
std::string run_with_console(const std::string& input, const std::function<void()>& body);

// Runs body and returns what it wrote to standard output.
std::string capture_stdout(const std::function<void()>& body);

// What PROGRAM --version prints: the version, the copyright and the licence.
std::string version_text(const std::string& program, const std::string& version);

}  // namespace testsupport
