// The front ends as the programs use them: each a module (NAME.so) loaded
// with dlopen when the first file of its formats is opened, from a folder
// found from the program's own place only. Neither the working folder nor
// the environment can choose what gets loaded.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "import/front_end.h"

namespace {

// The modules' folder: PREFIX/lib/ARCH/teldra beside PREFIX/bin where the
// programs are installed, and so in the build tree for the programs one
// folder below its top (tools/); BUILD/lib/ARCH/teldra for those at its top.
// Empty when the program's own path cannot be read.
std::filesystem::path module_folder()
{
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof exe)) return {};
    const std::filesystem::path dir = std::filesystem::path(std::string(exe, static_cast<std::size_t>(n))).parent_path();
    const std::filesystem::path installed = (dir / TELDRA_MODULES_FROM_BIN).lexically_normal();
    const std::filesystem::path top = (dir / TELDRA_MODULES_DIR).lexically_normal();
    std::error_code ec;
    if (!std::filesystem::is_directory(installed, ec) && std::filesystem::is_directory(top, ec)) return top;
    return installed;
}

std::mutex loading;                                 // one load at a time: readers may start in several threads
std::map<std::string, const FrontEnd*> loaded;      // by module name, kept to the end of the run (never closed)

// Loads the module, or says what was found in its place (after "found ").
const FrontEnd* load(const std::string& module, const std::string& file, std::string* found)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        *found = "none";
        return nullptr;
    }
    // Every symbol of the module and of the libraries it brings bound now,
    // not at its first call: the child that the Gmsh reader forks then calls
    // into Gmsh without the dynamic loader, whose state another thread may
    // have been changing at the fork.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        *found = std::string("one that does not load (") + (why ? why : "no reason given") + ")";
        return nullptr;
    }
    const std::string entry_name = "teldra_front_end_" + module;
    void* symbol = dlsym(handle, entry_name.c_str());
    const FrontEnd* front = nullptr;
    if (symbol == nullptr)
        *found = "one without the entry point " + entry_name;
    else {
        using Entry = const FrontEnd* (*)();
        front = reinterpret_cast<Entry>(symbol)();
        if (front == nullptr || std::strcmp(front->build, front_end_build()) != 0) {
            *found = std::string("one of another build (") + (front ? front->build : "none said") + "; this program: " +
                     front_end_build() + ")";
            front = nullptr;
        }
    }
    // A module that cannot serve is let go, so that one put right meanwhile loads at the next open.
    if (front == nullptr) dlclose(handle);
    return front;
}

}  // namespace

const FrontEnd* front_end(const char* module, const std::string& path, const char* format, std::string* error)
{
    const std::lock_guard<std::mutex> lock(loading);
    const auto known = loaded.find(module);
    if (known != loaded.end()) return known->second;
    const std::string name = std::string(module) + ".so";
    const std::filesystem::path folder = module_folder();
    if (folder.empty()) {
        // A bare name would have dlopen search the library path, which the environment sets.
        *error = path + ": expected the module that reads a " + format + " (" + name +
                 " in the program's folder of modules), found no path of the program in /proc/self/exe";
        return nullptr;
    }
    const std::string file = (folder / name).string();
    std::string found;
    const FrontEnd* front = load(module, file, &found);
    if (front == nullptr) {
        *error = path + ": expected the module that reads a " + format + " (" + file + "), found " + found;
        return nullptr;
    }
    loaded.emplace(module, front);
    return front;
}
