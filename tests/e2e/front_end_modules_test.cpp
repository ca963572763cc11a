// The front ends' modules as the shipped programs find them: a copy of a
// program (bin/PROGRAM) reads through the modules at ../lib/ARCH/teldra, as
// installed; where that folder lacks the module, or holds one of another
// build or a file that is no module, qdconvert and the viewer say so, naming
// the module and the file opened, and go on as for a file they cannot read.
// Modules put in the working folder or named by LD_LIBRARY_PATH are never
// looked at. The Gmsh reader's child binds nothing through the loader.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string modules_dir = TELDRA_MODULES_DIR;  // lib/ARCH/teldra
const std::string build_modules = std::string(TELDRA_BUILD_DIR) + "/" + modules_dir;
const std::string stale_module = STALE_MODULE;        // a vtk.so whose build is not this one

struct run_result {
    int status = -1;
    std::string out, err;
};

run_result run_in(const std::string& dir, const std::string& command)
{
    const std::string line =
        "cd '" + dir + "' && env -u DISPLAY " + command + " </dev/null >out.txt 2>err.txt";
    const int status = std::system(line.c_str());
    run_result r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    r.out = testsupport::read_file(dir + "/out.txt");
    r.err = testsupport::read_file(dir + "/err.txt");
    return r;
}

// What the folder of modules of a copied program holds.
struct layout {
    const char* what;
    void (*make)(const fs::path& folder);  // fills the copy's folder of modules; null: no folder
    std::string found;                     // what the message says was found in vtk.so's place; empty: it converts
};

void copy_built(const fs::path& folder)
{
    fs::create_directories(folder);
    for (const char* m : {"vtk.so", "gmsh.so", "xdmf.so"}) fs::copy_file(build_modules + "/" + m, folder / m);
}

const layout layouts[] = {
    {"no folder of modules", nullptr, "none"},
    {"a folder without the VTK module",
     [](const fs::path& folder) {
         copy_built(folder);
         fs::remove(folder / "vtk.so");
     },
     "none"},
    {"a module of another build",
     [](const fs::path& folder) {
         fs::create_directories(folder);
         fs::copy_file(stale_module, folder / "vtk.so");
     },
     std::string("one of another build (0.0.1 of another build; this program: ") + TELDRA_FRONT_END_BUILD + ")"},
    {"a file that is no module",
     [](const fs::path& folder) {
         fs::create_directories(folder);
         testsupport::write_file((folder / "vtk.so").string(), std::string(4096, 'x'));
     },
     "one that does not load (@: invalid ELF header)"},
    {"the build's modules", copy_built, ""},
};

// The folder with a small .vtu (x.vtu) written by qd2vtu, and the files
// the build's own qdconvert makes of it (ref, ref.oqd).
void make_vtu(const std::string& dir)
{
    ASSERT_EQ(run_in(dir, std::string(QDGEN_BINARY) + " --nx 4 --ny 3 plate && " + QD2VTU_BINARY +
                              " plate -o x && rm plate plate.oqd && " + QDCONVERT_BINARY + " x.vtu -o ref")
                  .status,
              0)
        << testsupport::read_file(dir + "/err.txt");
}

std::string expected_message(const std::string& module, const std::string& found)
{
    std::string said = found;
    const std::size_t at = said.find('@');
    if (at != std::string::npos) said.replace(at, 1, module);
    return "x.vtu: expected the module that reads a VTK XML unstructured grid (" + module + "), found " + said;
}

TEST(FrontEndModules, CopiedToolReadsThroughTheModulesBesideIt)
{
    for (const layout& l : layouts) {
        SCOPED_TRACE(l.what);
        testsupport::ScratchDir scratch;
        const std::string dir = scratch.path();
        make_vtu(dir);
        fs::create_directories(dir + "/bin");
        fs::copy_file(QDCONVERT_BINARY, dir + "/bin/qdconvert");
        const fs::path folder = fs::path(dir) / modules_dir;
        if (l.make) l.make(folder);
        const run_result r = run_in(dir, "bin/qdconvert x.vtu -o y");
        if (l.found.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(testsupport::read_file(dir + "/y"), testsupport::read_file(dir + "/ref"));
            EXPECT_EQ(testsupport::read_file(dir + "/y.oqd"), testsupport::read_file(dir + "/ref.oqd"));
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "qdconvert: " + expected_message((folder / "vtk.so").string(), l.found) + "\n");
        EXPECT_FALSE(fs::exists(dir + "/y"));
    }
}

// At start-up the name is refused at the prompt as a missing file is: one
// line, status 1, nothing written.
TEST(FrontEndModules, CopiedViewerRefusesTheFileItsModuleCannotRead)
{
    const std::string prompt =
        "What is the name of the input file containing the \n"
        "quad structural data? \n";
    for (const layout& l : layouts) {
        if (l.found.empty()) continue;
        SCOPED_TRACE(l.what);
        e2e::Session s;
        ASSERT_TRUE(s.ok()) << s.error();
        make_vtu(s.dir());
        fs::create_directories(s.path("bin"));
        fs::copy_file(e2e::teldra_binary(), s.path("bin/teldra"));
        const fs::path folder = fs::path(s.dir()) / modules_dir;
        if (l.make) l.make(folder);
        ASSERT_TRUE(s.start({"x.vtu"}, s.path("bin/teldra"))) << s.error();
        s.close_input();
        EXPECT_EQ(s.wait_exit(60s), 1) << s.output();
        EXPECT_EQ(s.output(), prompt + expected_message((folder / "vtk.so").string(), l.found) + "\n");
        EXPECT_FALSE(s.file_exists("qdview.dat"));
    }
}

// Stale modules in the working folder, where a copy's folder of modules
// or the build's would be from there, and on LD_LIBRARY_PATH: the build's
// qdconvert still reads through its own.
TEST(FrontEndModules, WorkingFolderAndEnvironmentChooseNoModule)
{
    testsupport::ScratchDir scratch;
    const std::string dir = scratch.path() + "/work";
    fs::create_directories(dir);
    make_vtu(dir);
    for (const std::string& planted : {"work/" + modules_dir, modules_dir, "work/bin/" + modules_dir, std::string("planted")}) {
        fs::create_directories(scratch.path() + "/" + planted);
        fs::copy_file(stale_module, scratch.path() + "/" + planted + "/vtk.so");
    }
    const run_result r =
        run_in(dir, "env LD_LIBRARY_PATH=" + scratch.path() + "/planted " + QDCONVERT_BINARY + " x.vtu -o y");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testsupport::read_file(dir + "/y.oqd"), testsupport::read_file(dir + "/ref.oqd"));
}

// The Gmsh reader forks a child that reads through Gmsh. Its module came
// with every symbol bound: the child binds none of the module's or Gmsh's
// through the dynamic loader, whose state another thread may have been
// changing at the fork (the loader's log, LD_DEBUG=bindings, shows it).
TEST(FrontEndModules, ChildOfTheGmshReaderBindsNothingOfGmsh)
{
    testsupport::ScratchDir scratch;
    const std::string dir = scratch.path();
    testsupport::write_file(dir + "/one.msh",
                            "$MeshFormat\n4.1 0 8\n$EndMeshFormat\n$Nodes\n1 4 1 4\n2 1 0 4\n1\n2\n3\n4\n"
                            "0 0 0\n1 0 0\n1 1 0\n0 1 0\n$EndNodes\n$Elements\n1 1 1 1\n2 1 3 1\n1 1 2 3 4\n"
                            "$EndElements\n");
    const run_result r = run_in(dir, "env LD_DEBUG=bindings LD_DEBUG_OUTPUT=" + dir + "/loader " +
                                         QDCONVERT_BINARY + " one.msh -o one");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(fs::exists(dir + "/one.oqd"));
    // One log for the whole run, each line led by the pid of the process that wrote it: the program's first.
    std::string log;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("loader.", 0) == 0) log += testsupport::read_file(e.path().string());
    const std::string parent = log.substr(0, log.find(':'));
    ASSERT_FALSE(parent.empty());
    std::size_t child_lines = 0, of_gmsh = 0, parent_of_gmsh = 0;
    for (std::size_t at = 0; at < log.size();) {
        std::size_t end = log.find('\n', at);
        end = end == std::string::npos ? log.size() : end + 1;
        const std::string line = log.substr(at, end - at);
        at = end;
        const bool gmsh = line.find("gmsh") != std::string::npos;
        if (line.compare(0, parent.size() + 1, parent + ":") == 0)
            parent_of_gmsh += gmsh;
        else {
            ++child_lines;
            of_gmsh += gmsh;
        }
    }
    EXPECT_GT(parent_of_gmsh, 0u) << "the parent's log shows no binding of Gmsh's";
    EXPECT_EQ(of_gmsh, 0u) << child_lines << " lines of the child's";
}

}  // namespace
