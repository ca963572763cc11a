// Start-up's loading half: the whole console transcript, the store's layout
// and contents, reload into fresh zeros, and the counts lines that end the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "model/load_steps.h"
#include "model/model_store.h"
#include "model/source_ids.h"
#include "tests/model/model_fixtures.h"
#include "tests/support/support.h"

namespace {

using testsupport::read_file;
using testsupport::run_with_console;
using testsupport::ScratchDir;
using testsupport::write_file;

const std::string kPrompt = "What is the name of the input file containing the \nquad structural data? \n";
std::string w30(const std::string& s) { return std::string(s.size() < 30 ? 30 - s.size() : 0, ' ') + s; }

std::string load(const std::string& answer, bool reload = false)
{
    return run_with_console(answer, [&] { load_model_files(reload); });
}

TEST(Load, BothFilesTranscriptAndStore)
{
    ScratchDir dir;
    write_file("plate", fixtures::input_file);
    write_file("plate.oqd", fixtures::post_file);
    std::string out = load("plate\n");
    EXPECT_EQ(out, kPrompt + "2 6 2 0 1\n 2 6 2 0 1\n " + fixtures::post_echo + fixtures::post_results_echo +
                       fixtures::input_echo_without_stress);
    EXPECT_EQ(input_flag, 1);
    EXPECT_EQ(post_flag, 1);
    // Every view at its offset: N = 6, E = 2, F = 1.
    EXPECT_EQ(coords_after, nodal_double_block);
    EXPECT_EQ(coords_before, nodal_double_block + 12);
    EXPECT_EQ(nodal_forces, nodal_double_block + 24);
    EXPECT_EQ(nodal_displacements, nodal_double_block + 36);
    EXPECT_EQ(connectivity, model_int_block);
    EXPECT_EQ(element_material, model_int_block + 8);
    EXPECT_EQ(force_nodes, model_int_block + 10);
    EXPECT_EQ(force_count, model_int_block + 17);
    EXPECT_EQ(nodal_displacement_bands, model_int_block + 18);
    EXPECT_EQ(prescribed_nodes, prescribed_block);
    EXPECT_EQ(prescribed_counts, prescribed_block + 14);
    EXPECT_EQ(nodal_stress, nodal_result_block);
    EXPECT_EQ(nodal_strain, nodal_result_block + 30);
    EXPECT_EQ(force_arrow_tails, force_arrow_block);
    EXPECT_EQ(force_arrow_vectors, force_arrow_block + 2);
    // Coordinates of each file in their own array; lists and materials from the input file.
    EXPECT_EQ(coords_after[2], 1.001);
    EXPECT_EQ(coords_before[2], 1.0);
    EXPECT_EQ(prescribed_counts[0], 2);
    EXPECT_EQ(prescribed_counts[1], 1);
    EXPECT_EQ(prescribed_nodes[2], 3);
    EXPECT_EQ(material_props[0], 200000.0);
    // Displacements at nodes only the post file lists survive the input pass.
    EXPECT_EQ(nodal_displacements[2], 1.0e-3);
    EXPECT_EQ(nodal_displacements[0], 0.0);
    // The input file's nodal stress is not read when there is a post file.
    EXPECT_EQ(nodal_stress[10], 0.0);
    EXPECT_EQ(nodal_stress[0], 120.5);
    EXPECT_EQ(*force_count, 1);
}

// JOB.ids beside the input file gives the solver's node numbers; a reload
// of a model without one drops them, and one that does not fit is named.
TEST(Load, IdsFileBesideTheModelGivesTheCalculixNodes)
{
    ScratchDir dir;
    write_file("plate", fixtures::input_file);
    write_file("plate.oqd", fixtures::post_file);
    const std::string head = "CalculiX ids of plate: viewer index, CalculiX id (- for a node added inside an element)\n";
    write_file("plate.ids", head + "nodes 6\n0 11\n1 12\n2 13\n3 21\n4 22\n5 -\nelements 2\n0 1\n1 2\n");
    const std::string plain = kPrompt + "2 6 2 0 1\n 2 6 2 0 1\n " + fixtures::post_echo + fixtures::post_results_echo +
                              fixtures::input_echo_without_stress;
    EXPECT_EQ(load("plate\n"), plain);
    EXPECT_EQ(source_node_ids, (std::vector<int>{11, 12, 13, 21, 22, 0}));
    write_file("other", fixtures::input_file);
    write_file("other.oqd", fixtures::post_file);
    EXPECT_EQ(load("other\n", true), plain);
    EXPECT_TRUE(source_node_ids.empty());
    write_file("plate.ids", head + "nodes 5\n0 11\n1 12\n2 13\n3 21\n4 22\n");
    EXPECT_EQ(load("plate\n", true), plain + " plate.ids does not fit this model: CalculiX node numbers are not shown\n");
    EXPECT_TRUE(source_node_ids.empty());
}

// A JOB.ids of a million-node job is read in parts side by side: the ids
// are those of the file's lines in order, and a line out of place in any
// part, or a file that ends early, leaves none.
TEST(Load, IdsOfManyNodesReadInParts)
{
    ScratchDir dir;
    const int saved_workers = section_workers, saved_nodes = node_count;
    section_workers = 4;
    node_count = 300000;
    std::string body;
    std::vector<int> expected;
    for (int k = 0; k < node_count; ++k) {
        const int id = k % 7 == 3 ? 0 : 2 * k + 5;
        expected.push_back(id);
        body += std::to_string(k) + (id == 0 ? std::string(" -") : " " + std::to_string(id)) + "\n";
    }
    const std::string head = "CalculiX ids of big\nnodes 300000\n";
    struct variant {
        const char* what;
        std::string text;
        bool fits;
    };
    std::string moved = body;
    moved.replace(moved.find("\n250000 "), 8, "\n250001 ");
    std::string bad = body;
    bad.replace(bad.find("\n123456 "), 9, "\n123456 x");
    const variant cases[] = {
        {"whole, elements after", head + body + "elements 2\n0 1\n1 2\n", true},
        {"whole, nothing after", head + body, true},
        {"a line out of place in a late part", head + moved, false},
        {"a word for an id", head + bad, false},
        {"cut short", head + body.substr(0, body.size() / 2), false},
    };
    for (const variant& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("big.ids", c.text);
        testing::internal::CaptureStdout();
        read_source_ids("big");
        const std::string said = testing::internal::GetCapturedStdout();
        if (c.fits) {
            EXPECT_EQ(said, "");
            EXPECT_TRUE(source_node_ids == expected);
        } else {
            EXPECT_EQ(said, " big.ids does not fit this model: CalculiX node numbers are not shown\n");
            EXPECT_TRUE(source_node_ids.empty());
        }
    }
    section_workers = saved_workers;
    node_count = saved_nodes;
}

TEST(Load, OnlyInputFile)
{
    ScratchDir dir;
    write_file("plate", fixtures::input_file);
    std::string out = load("plate\n");
    EXPECT_EQ(out, kPrompt + "There is no post file " + w30("plate.oqd") + "\n2 6 2 0 1\n " +
                       fixtures::input_echo_with_stress);
    EXPECT_EQ(post_flag, 0);
    // One array, two names.
    EXPECT_EQ(coords_after, coords_before);
    coords_after[4] = 42.0;
    EXPECT_EQ(coords_before[4], 42.0);
    EXPECT_EQ(nodal_stress[10], 1.5);
}

TEST(Load, OnlyPostFileDerivesTheUndeformedShape)
{
    ScratchDir dir;
    write_file("plate.oqd", fixtures::post_file);
    std::string out = load("plate.oqd\n");
    EXPECT_EQ(out, kPrompt + "name " + w30("plate") + "\n There is no input file " + w30("plate") + "\n2 6 2 0 1\n " +
                       fixtures::post_echo + fixtures::post_results_echo);
    EXPECT_EQ(input_flag, 0);
    EXPECT_NE(coords_after, coords_before);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(coords_before[i], coords_after[i] - nodal_displacements[i]) << i;
    EXPECT_DOUBLE_EQ(coords_before[10], 2.0);
    EXPECT_DOUBLE_EQ(coords_before[11], 1.0);
}

TEST(Load, ReloadToAnotherSizeStartsFromZeros)
{
    ScratchDir dir;
    write_file("plate", fixtures::input_file);
    write_file("plate.oqd", fixtures::post_file);
    load("plate\n");
    // One element, four nodes, no forces, no prescribed displacements.
    write_file("tiny", "tiny\n1 4 1 0 1\nm\n0 1 0.3 1\nc\n0 0 1 2 3 0\nxy\n0 0 0\n1 1 0\n2 1 1\n3 0 1\n"
                       "x\n-1\ny\n-1\nf\n-1\ns\n-1\n");
    write_file("tiny.oqd", "tiny\n1 4 1 0 1\nm\n0 1 0.3 1\nc\n0 0 1 2 3 0\nxy\n0 0 0\n1 1 0\n2 1 1\n3 0 1\n"
                           "x\n-1\ny\n-1\nf\n-1\ns\n-1\np\n-1\ne\n-1\nq\n-1\n");
    std::string out = load("tiny\n", true);
    EXPECT_EQ(out.find("Problems"), std::string::npos) << out;
    EXPECT_EQ(node_count, 4);
    EXPECT_EQ(*force_count, 0);
    EXPECT_NE(force_arrow_block, nullptr);
    EXPECT_EQ(force_arrow_vectors, force_arrow_block);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(nodal_forces[i], 0.0);
        EXPECT_EQ(nodal_displacements[i], 0.0);
    }
    for (int i = 0; i < 40; ++i) EXPECT_EQ(nodal_result_block[i], 0.0);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(element_stress_bands[i], 0);
        EXPECT_EQ(element_strain_bands[i], 0);
    }
    for (int i = 0; i < 8; ++i) EXPECT_EQ(nodal_displacement_bands[i], 0);
    EXPECT_EQ(prescribed_counts[0], 0);
    EXPECT_EQ(prescribed_nodes[0], -1);
}

TEST(Load, ReloadToALargerMeshReadsAllOfIt)
{
    ScratchDir dir;
    write_file("tiny", "tiny\n1 4 1 0 1\nm\n0 1 0.3 1\nc\n0 0 1 2 3 0\nxy\n0 0 0\n1 1 0\n2 1 1\n3 0 1\n"
                       "x\n-1\ny\n-1\nf\n-1\ns\n-1\n");
    load("tiny\n");
    ASSERT_EQ(post_flag, 0);
    write_file("plate", fixtures::input_file);
    write_file("plate.oqd", fixtures::post_file);
    std::string out = load("plate\n", true);
    EXPECT_EQ(out, kPrompt + "2 6 2 0 1\n 2 6 2 0 1\n " + fixtures::post_echo + fixtures::post_results_echo +
                       fixtures::input_echo_without_stress);
    EXPECT_EQ(post_flag, 1);
    EXPECT_NE(coords_after, coords_before);
    EXPECT_EQ(coords_after[11], 0.995);
    EXPECT_EQ(coords_before[11], 1.0);
    EXPECT_EQ(nodal_stress[27], 1e-7);
    EXPECT_EQ(connectivity[7], 4);
}

TEST(Load, LongTypedNameIsUsedWhole)
{
    ScratchDir dir;
    const std::string name = "a_plate_with_a_name_far_longer_than_thirty_characters";
    write_file(name, fixtures::input_file);
    std::string out = load("  " + name + "  \n");
    EXPECT_EQ(out, kPrompt + "There is no post file " + name + ".oqd\n2 6 2 0 1\n " + fixtures::input_echo_with_stress);
}

TEST(Load, BrokenOtherHeaderDropsThatFile)
{
    ScratchDir dir;
    write_file("plate", fixtures::input_file);
    write_file("plate.oqd", "post title\n2 6 two 0 1\n");
    std::string out = load("plate\n");
    EXPECT_EQ(out, kPrompt + "2 6 2 0 1\n plate.oqd:2: expected five whole numbers on the counts line (elements, "
                             "nodes, materials, modes, plane theory), found \"two\"\n" +
                       fixtures::input_echo_with_stress);
    EXPECT_EQ(post_flag, 0);
    EXPECT_EQ(coords_after, coords_before);
}

std::string replaced(std::string s, const std::string& from, const std::string& to)
{
    std::size_t at = s.find(from);
    if (at == std::string::npos) ADD_FAILURE() << "no " << from;
    return s.replace(at, from.size(), to);
}

// The typed post file's counts (with a negative mode count) size everything;
// the input file's differing counts are only echoed, and echoed first.
// Modes and plane theory of the other file are echoed only: the typed file's
// counts rule.
TEST(Load, CountsComeFromTheTypedFileOnly)
{
    ScratchDir dir;
    write_file("plate", replaced(fixtures::input_file, "2 6 2 0 1\n", "2 6 2 9 9\n"));
    write_file("plate.oqd", replaced(fixtures::post_file, "2 6 2 0 1\n", "2 6 2 -4 1\n"));
    std::string out = load("plate.oqd\n");
    const std::string modes = "modes:4 dof:12";
    EXPECT_EQ(out, kPrompt + "name " + w30("plate") + "\n 2 6 2 9 9\n 2 6 2 -4 1\n " +
                       replaced(fixtures::post_echo, "modes:0 dof:12", modes) + fixtures::post_results_echo +
                       replaced(fixtures::input_echo_without_stress, "modes:0 dof:12", modes));
    EXPECT_EQ(element_count, 2);
    EXPECT_EQ(node_count, 6);
    EXPECT_EQ(material_count, 2);
    EXPECT_EQ(mode_count, 4);
    EXPECT_EQ(plane_theory, 1);
    EXPECT_EQ(dof_count, 12);
    EXPECT_EQ(input_flag, 1);
    EXPECT_EQ(post_flag, 1);
}

// The five allocations of the store, byte for byte.
std::vector<std::string> store_bytes()
{
    const std::size_t n = static_cast<std::size_t>(node_count);
    const auto bytes = [](const void* p, std::size_t size) { return std::string(static_cast<const char*>(p), size); };
    return {bytes(nodal_double_block, 8 * n * sizeof(double)),
            bytes(model_int_block, store_ints_needed() * sizeof(int)),
            bytes(material_props, 3 * static_cast<std::size_t>(material_count) * sizeof(double)),
            bytes(prescribed_block, 2 * (n + 2) * sizeof(int)),
            bytes(nodal_result_block, 10 * n * sizeof(double))};
}

// A post file that breaks off, or that belongs to another model, is reported
// where it fails (both readers give their problem lines when they ran) and
// then counts as missing: the store holds exactly what the input file alone
// gives, nodal stresses included, and one array serves both shapes.
TEST(Load, PostFileThatCannotBeUsedCountsAsMissing)
{
    ScratchDir dir;
    write_file("plate", fixtures::input_file);
    load("plate\n");
    const std::vector<std::string> alone = store_bytes();

    const std::string upto = "coordinate (2) coordinates ";
    const std::string post_part = fixtures::post_echo.substr(0, fixtures::post_echo.find(upto) + upto.size());
    const std::string readers_gave_up = " Problems with qdreader \n Problems with qdreader_gr \n";
    const std::string cut = fixtures::post_file.substr(0, fixtures::post_file.find("principal stresses"));
    struct broken {
        const char* what;
        std::string post;
        std::string said;  // after the prompt and the input file's header echo
    };
    const broken cases[] = {
        {"a word for a number", replaced(fixtures::post_file, "2 2.002 -0.005", "2 two -0.005"),
         "2 6 2 0 1\n " + post_part + "\nplate.oqd:12: expected a real number, found \"two\"\n" + readers_gave_up},
        {"cut short before its principal results", cut,
         "2 6 2 0 1\n " + fixtures::post_echo + "plate.oqd:" + std::to_string(std::count(cut.begin(), cut.end(), '\n')) +
             ": expected the principal stresses header line, found the end of the file\n Problems with qdreader_gr \n"},
        {"another model's counts", replaced(fixtures::post_file, "2 6 2 0 1\n", "3 8 1 0 1\n"),
         "plate.oqd:2: expected the counts of plate (2 elements, 6 nodes, 2 materials), found 3, 8, 1\n"},
    };
    for (const broken& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("plate.oqd", c.post);
        const std::string out = load("plate\n");
        EXPECT_EQ(out, kPrompt + "2 6 2 0 1\n " + c.said + fixtures::input_echo_with_stress);
        EXPECT_EQ(post_flag, 0);
        EXPECT_EQ(input_flag, 1);
        EXPECT_EQ(coords_after, coords_before);
        EXPECT_TRUE(store_bytes() == alone);
    }
}

// A typed post file of another model keeps its own counts and drops the input file.
TEST(Load, InputFileOfAnotherModelIsDropped)
{
    ScratchDir dir;
    write_file("plate", replaced(fixtures::input_file, "2 6 2 0 1\n", "9 9 9 0 1\n"));
    write_file("plate.oqd", fixtures::post_file);
    const std::string out = load("plate.oqd\n");
    EXPECT_EQ(out, kPrompt + "name " + w30("plate") +
                       "\n plate:2: expected the counts of plate.oqd (2 elements, 6 nodes, 2 materials), found 9, 9, 9\n"
                       "2 6 2 0 1\n " + fixtures::post_echo + fixtures::post_results_echo);
    EXPECT_EQ(input_flag, 0);
    EXPECT_EQ(post_flag, 1);
    EXPECT_DOUBLE_EQ(coords_before[10], 2.0);
}

// Runs the load in a child whose stdout goes to the file "transcript".
void load_in_child(const std::string& answer)
{
    write_file("answer", answer);
    if (std::freopen("answer", "r", stdin) == nullptr) _exit(3);
    std::fflush(stdout);
    int fd = open("transcript", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    load_model_files(false);
    std::fflush(stdout);
    _exit(0);
}

struct Fatal {
    const char* what;
    std::string name, bytes, message;  // bytes: content of the typed file; name without bytes: no file
    int (*make)(const char* name) = nullptr;  // makes something other than a file under the name
};

int make_pipe(const char* name) { return mkfifo(name, 0644); }
int make_folder(const char* name) { return mkdir(name, 0755); }

TEST(LoadDeathTest, UnusableTypedFileEndsWithStatusOne)
{
    const std::string five = "expected five whole numbers on the counts line (elements, nodes, materials, modes, plane theory)";
    const std::string big = "title\n1000000 1000 1 0 1\nmaterials\n";
    const Fatal cases[] = {
        {"missing file", "nothere", "", "Can't find file " + w30("nothere") + "\n"},
        {"no name at all", "", "", "Can't find file " + w30("") + "\n"},
        {"empty file", "empty", "", "empty:1: " + five + ", found the end of the file\n"},
        {"word in the counts", "words", "title\n2 6 x 0 1\n", "words:2: " + five + ", found \"x\"\n"},
        {"three counts", "short", "title\n2 6 2\n", "short:2: " + five + ", found the end of the file\n"},
        {"negative node count", "neg", "title\n2 -6 2 0 1\n", "neg:2: expected a number of nodes of 0 or more, found -6 nodes\n"},
        {"negative element count", "nege", "title\n-2 6 2 0 1\n", "nege:2: expected a number of elements of 0 or more, found -2 elements\n"},
        {"more than the file holds", "big", big,
         "big:2: expected counts that a file of " + std::to_string(big.size()) +
             " bytes can hold, found 1000000 elements, 1000 nodes and 1 materials\n"},
        {"binary file", "bin", std::string("\x7f" "ELF\n\x01\x02\xfe\xff\x00\x00\n", 12),
         "bin:2: " + five + ", found \"\\x01\\x02\\xfe\\xff\\x00\\x00\"\n"},
        // Found by fuzzing: the zero-filled corners of an element named node 0 of a mesh without nodes.
        {"elements without nodes", "nonodes", "t\n1 0 0 0 1\nm\nc\n0 0 0 0 0 0\n",
         "nonodes:2: expected at least one node and one material for 1 elements, found 0 nodes and 0 materials\n"},
        {"elements without materials", "nomatl", "t\n4 1 0 0 1\nm\nc\n0 0 0 0 0 0\n",
         "nomatl:2: expected at least one node and one material for 4 elements, found 1 nodes and 0 materials\n"},
        // Only regular files are data files: /dev/zero would be read for
        // ever, a named pipe without a writer would block the open for ever.
        {"a device", "/dev/zero", "",
         "/dev/zero is a character device, not a data file\nCan't find file " + w30("/dev/zero") + "\n"},
        {"a named pipe", "pipe", "", "pipe is a named pipe, not a data file\nCan't find file " + w30("pipe") + "\n",
         make_pipe},
        {"a folder", "models", "", "models is a folder, not a data file\nCan't find file " + w30("models") + "\n",
         make_folder},
    };
    for (const Fatal& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        if (!c.bytes.empty() || c.what == std::string("empty file")) write_file(c.name, c.bytes);
        if (c.make != nullptr) {
            ASSERT_EQ(c.make(c.name.c_str()), 0) << c.name;
        }
        EXPECT_EXIT(load_in_child(c.name + "\n"), testing::ExitedWithCode(1), "");
        EXPECT_EQ(read_file("transcript"), kPrompt + c.message);
    }
}

// A post file named alone that cannot be used leaves nothing to show.
TEST(LoadDeathTest, LonePostFileThatCannotBeUsedEndsWithStatusOne)
{
    ScratchDir dir;
    write_file("lone.oqd", fixtures::post_file.substr(0, fixtures::post_file.find("principal stresses")));
    EXPECT_EXIT(load_in_child("lone.oqd\n"), testing::ExitedWithCode(1), "");
    const std::string out = read_file("transcript");
    const std::string end = " Problems with qdreader_gr \nNothing to show: lone.oqd cannot be used and there is no "
                            "input file lone\n";
    ASSERT_GE(out.size(), end.size());
    EXPECT_EQ(out.substr(out.size() - end.size()), end);
}

}  // namespace

// The line said before a large echo on a terminal: from large_echo_bytes on,
// with the files' size in whole megabytes.
TEST(LargeEchoHint, FromTheLimitOnWithTheFilesSize)
{
    EXPECT_EQ(large_echo_hint(0), "");
    EXPECT_EQ(large_echo_hint(large_echo_bytes - 1), "");
    EXPECT_EQ(large_echo_hint(large_echo_bytes),
              "The files hold 4 MB to echo here; teldra --quiet loads them without the echo.");
    EXPECT_EQ(large_echo_hint(389'600'000),
              "The files hold 390 MB to echo here; teldra --quiet loads them without the echo.");
}
