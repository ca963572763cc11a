// What the front-end tests share: a file's bytes, what code prints, and the
// check of a front end on broken files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "import/import_mesh.h"

std::string file_bytes(const std::string& path);

// What `body` writes on standard output and standard error together (a
// library's own messages go straight to the descriptors).
std::string console_output(const std::function<void()>& body);

struct BrokenFile {
    const char* name;     // written in the working folder
    std::string bytes;
    std::string message;  // the reader's whole message
};

// Each file, read by `reader`: refused with exactly its message, nothing
// printed; `after` (if any) runs after each.
void expect_refused(ImportReader reader, const std::vector<BrokenFile>& files, const std::function<void()>& after = {});
