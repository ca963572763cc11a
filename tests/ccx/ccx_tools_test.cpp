// The whole path with the real programs: ccx solves the decks, ccx2qd
// converts, teldra loads; qd2vtu hands the model to VTK's reader and to
// ParaView's parallel batch server. Tools that setup installs must be there:
// a missing one fails the test.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ccx/ccx_convert.h"
#include "model/data_file.h"
#include "tests/e2e/harness.h"
#include "tests/support/support.h"
#include "tools/qdgen.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::read_file;
using testsupport::ScratchDir;
using testsupport::write_file;

// Runs a shell command in the current folder; its standard output and error go to *out.
int run(const std::string& command, std::string* out = nullptr)
{
    // The log lands in the current folder and is removed again before returning, so later
    // comparisons of the folder's file names do not see it.
    const std::string log = "command-output.txt";
    const int status = std::system((command + " >" + log + " 2>&1").c_str());
    if (out) *out = read_file(log);
    fs::remove(log);
    // A shell that did not exit normally, for example one ended by a signal, counts as 128, so it
    // passes neither as success (0) nor as the tools' own refusal (1).
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// "command -v" is the shell's own lookup, so this asks whether the shell that run() uses would
// find the program, without starting it.
bool have(const char* program) { return run(std::string("command -v ") + program) == 0; }

// Tests change the current folder, so repository files are reached from the source root fixed at
// build time and not by relative paths.
std::string source(const std::string& path) { return std::string(TELDRA_SOURCE_DIR) + "/" + path; }

// Drops the folders of the path: "examples/ccx/plate.inp" arrives as "plate.inp" in the current
// folder. std::filesystem::copy_file throws if that name is already there, so call it in a fresh
// folder.
void copy_in(const std::string& path) { fs::copy_file(source(path), fs::path(path).filename()); }

// Solves a deck in the current folder with ccx.
void solve(const std::string& job)
{
    // The ASSERT macros need a function returning void; a failed one leaves solve() at this point
    // and marks the running test as failed.
    ASSERT_TRUE(have("ccx")) << "ccx is missing (scripts/setup.sh installs calculix-ccx)";
    std::string out;
    ASSERT_EQ(run("ccx -i " + job, &out), 0) << out;
    // The exit status alone is not enough: the conversion reads the .frd, so its presence is
    // checked here, with ccx's own output as the message.
    ASSERT_TRUE(fs::exists(job + ".frd")) << out;
}

std::vector<std::string> lines_of(const std::string& text)
{
    // Index k holds line k + 1 of the text, without its newline. A last line without a newline
    // still counts, and an empty text gives no lines.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Values of the *NODE PRINT table: node id -> ux, uy (first table only).
std::map<int, std::pair<double, double>> printed_displacements(const std::string& dat)
{
    std::map<int, std::pair<double, double>> out;
    bool in_table = false;
    for (const std::string& l : lines_of(dat)) {
        if (l.find("displacements (vx,vy,vz)") != std::string::npos) {
            // A second heading after rows were read belongs to a later table, which would
            // overwrite the same node ids.
            if (!out.empty()) break;
            in_table = true;
            continue;
        }
        if (!in_table) continue;
        std::istringstream in(l);
        int id;
        double ux, uy;
        // Blank lines and other text do not parse as an integer and two numbers and are skipped.
        // The third displacement stays unread.
        if (in >> id >> ux >> uy) out[id] = {ux, uy};
    }
    return out;
}

// Extremes of one .frd component over the result block `block` (last set).
std::pair<double, double> frd_range(const std::string& frd, const std::string& block, int component)
{
    double lo = INFINITY, hi = -INFINITY;
    bool in_block = false;
    for (const std::string& l : lines_of(frd)) {
        if (l.rfind(" -4  ", 0) == 0) {
            // Columns from 5 on hold the block's name. The blank required after it keeps a longer
            // name that merely starts with `block` from matching.
            in_block = l.substr(5, block.size()) == block && l[5 + block.size()] == ' ';
            // Starting afresh at each matching block is what makes the last result set win over
            // earlier ones.
            if (in_block) lo = INFINITY, hi = -INFINITY;
            continue;
        }
        if (!in_block || l.rfind(" -1", 0) != 0) continue;
        // A " -1" record has 3 characters of key and 10 of node number, then values 12 characters
        // wide with no separator needed between them, so it is cut by column. Component 3 starts
        // at 13 + 36 = 49.
        const double v = std::stod(l.substr(13 + 12 * component, 12));
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return {lo, hi};
}

// The min and max columns of a qdview.dat row.
std::pair<double, double> view_range(const std::string& view, const std::string& label)
{
    for (const std::string& l : lines_of(view))
        if (l.rfind(label, 0) == 0) {
            // After the label come two integers, which are read only to step over them, and then
            // the minimum and maximum.
            std::istringstream in(l.substr(label.size()));
            int a, b;
            double lo, hi;
            if (in >> a >> b >> lo >> hi) return {lo, hi};
        }
    // NaN compares false with everything, so a missing row makes close_to() fail instead of
    // passing by chance.
    return {NAN, NAN};
}

// b is the reference value. The tolerance is relative above 1 and absolute below it: with rel
// 1e-6, b = 200 allows 2e-4, while b = 0.01 allows 1e-6. The floor keeps values near zero from
// demanding an exact match.
bool close_to(double a, double b, double rel = 1e-5) { return std::fabs(a - b) <= rel * std::max(1.0, std::fabs(b)); }

// Works in a folder for the scope of the object, then returns to where it was.
class InFolder {
public:
    // The initialiser runs before the body, so previous_ holds the folder from before the change.
    // The current folder belongs to the whole process, so commands started by run() see the change
    // too.
    explicit InFolder(const std::string& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
    ~InFolder() { fs::current_path(previous_); }
    // A copy would change the folder back a second time when it is destroyed, possibly in the
    // middle of another scope.
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path previous_;
};

// Bare names of the direct entries only; contents are not compared, so a test that cares about an
// overwritten file must read it as well.
std::set<std::string> folder_files(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Follows one static job through all stages and compares each with ccx's own output: the summary
// and input file of ccx2qd, the viewer's console echo against plate.dat, and the ranges in
// qdview.dat against plate.frd.
TEST(CcxPath, StaticPlateConvertsAndLoadsWithTheSolversValues)
{
    e2e::Session s;
    ASSERT_TRUE(s.ok()) << s.error();
    // Declared after the session and therefore destroyed before it, so the process has left the
    // session's folder by the time the session ends.
    InFolder here(s.dir());
    copy_in("examples/ccx/plate.inp");
    copy_in("examples/ccx/plate-mesh.inc");
    solve("plate");
    std::string out;
    ASSERT_EQ(run(std::string(CCX2QD_BINARY) + " plate.inp", &out), 0) << out;
    // The deck's node numbers have gaps while the viewer's indices have none: three runs of seven
    // nodes, 101 to 107, 201 to 207 and 301 to 307, become 0 to 20. The whole text is compared, so
    // any extra warning fails the test.
    EXPECT_EQ(out,
              "ccx2qd: plate.inp: 21 nodes (ids 101 to 307 are indices 0 to 20), 12 elements (ids 11 to 26 are "
              "indices 0 to 11), 2 materials, CPS4 plane stress (plane theory 1)\n"
              "ccx2qd: step 1 (*STATIC), time 1: wrote plate, plate.ids and plate.oqd\n");
    const std::vector<std::string> input = lines_of(s.read_file("plate"));
    ASSERT_GT(input.size(), 5u);
    // 12 elements, 21 nodes, 2 materials, 0 modes and plane theory 1, the same figures as in the
    // summary above.
    EXPECT_EQ(input[1], "12 21 2 0 1");
    // Aluminium's section comes first in the deck: it is material 0.
    EXPECT_EQ(input[3], "0 70000 0.33 2.7e-09");
    EXPECT_EQ(input[4], "1 210000 0.3 7.85e-09");

    ASSERT_TRUE(s.start()) << s.error();
    s.send("plate\n");
    // The console text is copied only after this line has appeared, so that the displacement lines
    // searched below are already in the copy.
    ASSERT_TRUE(s.wait_for_output("principal strain for node: (  -1)", 20s)) << s.output();
    const e2e::WindowId mesh = s.wait_for_window("TELDRA", 20s);
    ASSERT_NE(mesh, 0u);
    const std::string console = s.output();
    // The tip nodes 107, 207, 307 are indices 6, 13, 20: their echoed
    // displacements are the solver's printout to its 6 digits.
    const auto printed = printed_displacements(read_file("plate.dat"));
    ASSERT_EQ(printed.size(), 3u);
    const std::map<int, int> index = {{107, 6}, {207, 13}, {307, 20}};
    for (const auto& [id, u] : printed) {
        for (int c = 0; c < 2; ++c) {
            char label[80];
            // The index is padded to four characters, so node 107 is searched for as "node (   6)
            // has an x prescribed displacement of: ".
            std::snprintf(label, sizeof label, "node (%4d) has an %c prescribed displacement of: ", index.at(id),
                          c == 0 ? 'x' : 'y');
            const std::size_t at = console.find(label);
            ASSERT_NE(at, std::string::npos) << label;
            // The number follows the label directly, in the next 14 characters; std::stod skips
            // leading blanks.
            const double echoed = std::stod(console.substr(at + std::string(label).size(), 14));
            EXPECT_TRUE(close_to(echoed, c == 0 ? u.first : u.second, 1e-5)) << id << " " << echoed;
        }
    }
    // The clamped node 101 (index 0) shows its support, the loads their sum.
    EXPECT_NE(console.find("force vector for node: (  20)        100.0000        -750.0000"), std::string::npos);
    // The viewer writes this file in its own time, so the test waits for it before reading.
    ASSERT_TRUE(s.wait_for_file("qdview.dat"));
    const std::string view = s.read_file("qdview.dat");
    const std::string frd = read_file("plate.frd");
    struct Row {
        const char* label;
        const char* block;
        int component;
    };
    // The .frd lists tensor components in the order xx, yy, zz, xy, which is why the shear is
    // component 3 and not 2.
    for (const Row& r : {Row{"displacement Ux", "DISP", 0}, Row{"displacement Uy", "DISP", 1},
                         Row{"stress xx", "STRESS", 0}, Row{"stress yy", "STRESS", 1}, Row{"stress xy", "STRESS", 3}}) {
        const auto want = frd_range(frd, r.block, r.component);
        const auto got = view_range(view, r.label);
        EXPECT_TRUE(close_to(got.first, want.first, 1e-6)) << r.label << " min " << got.first << " " << want.first;
        EXPECT_TRUE(close_to(got.second, want.second, 1e-6)) << r.label << " max " << got.second << " " << want.second;
    }
    // Strain xy is the engineering shear: twice the tensor value of the .frd.
    const auto exy = frd_range(frd, "TOSTRAIN", 3);
    const auto gxy = view_range(view, "strain xy");
    EXPECT_TRUE(close_to(gxy.first, 2 * exy.first, 1e-6)) << gxy.first << " " << exy.first;
    EXPECT_TRUE(close_to(gxy.second, 2 * exy.second, 1e-6)) << gxy.second << " " << exy.second;
    s.key(mesh, "Escape");
    EXPECT_EQ(s.wait_exit(), 0);
}

// Checks that each mode's frequency stays the same from ccx's printout through the title line of
// its .oqd file to the title of the viewer's window.
TEST(CcxPath, FrequencyRunGivesOneFilePerModeAndTheViewerAsksForIt)
{
    e2e::Session s;
    ASSERT_TRUE(s.ok()) << s.error();
    InFolder here(s.dir());
    copy_in("tests/ccx/decks/modes.inp");
    solve("modes");
    std::string out;
    // The job is named without its ending here, whereas the static test passes "plate.inp"; both
    // forms have to work.
    ASSERT_EQ(run(std::string(CCX2QD_BINARY) + " modes", &out), 0) << out;
    // The frequencies of the printout's eigenvalue table, in cycles per time.
    std::vector<double> freq;
    bool table = false;
    for (const std::string& l : lines_of(read_file("modes.dat"))) {
        if (l.find("E I G E N V A L U E   O U T P U T") != std::string::npos) table = true;
        // The participation table that follows also has rows starting with a mode number and
        // several values, which would be taken for more frequencies.
        if (l.find("P A R T I C I P A T I O N") != std::string::npos) break;
        std::istringstream in(l);
        int mode;
        double eig, rad, cycles;
        // Four numbers are needed: mode, eigenvalue, radians and cycles per time. Headings fail to
        // parse, and the last of the four is the one the converter reports as Hz.
        if (table && (in >> mode >> eig >> rad >> cycles)) freq.push_back(cycles);
    }
    ASSERT_EQ(freq.size(), 4u);
    for (int m = 1; m <= 4; ++m) {
        const std::string name = "modes.mod-" + std::to_string(m) + ".oqd";
        ASSERT_TRUE(fs::exists(name)) << name;
        const std::vector<std::string> lines = lines_of(read_file(name));
        // The fourth figure is the number of modes, 4 here where the static plate has 0. The same
        // line stands in each mode's file and in the input file.
        EXPECT_EQ(lines[1], "16 27 1 4 2");
        const std::string prefix = "CalculiX job modes, step 1: mode " + std::to_string(m) + " of 4, ";
        // An assertion that stops the test, because the next line cuts the title at the prefix's
        // length and would otherwise parse unrelated text.
        ASSERT_EQ(lines[0].rfind(prefix, 0), 0u) << lines[0];
        const double f = std::stod(lines[0].substr(prefix.size()));
        EXPECT_TRUE(close_to(f, freq[static_cast<std::size_t>(m - 1)], 1e-6)) << f;
        EXPECT_EQ(lines[0].substr(lines[0].size() - 3), " Hz") << lines[0];
    }
    // A frequency run has only the numbered files; one without a mode number would be a result set
    // that belongs to no mode.
    EXPECT_FALSE(fs::exists("modes.oqd"));
    EXPECT_EQ(lines_of(read_file("modes"))[1], "16 27 1 4 2");
    ASSERT_TRUE(s.start()) << s.error();
    s.send("modes\n");
    ASSERT_TRUE(s.wait_for_output("What mode would you like to see?", 20s)) << s.output();
    s.send("3\n");
    ASSERT_TRUE(s.wait_for_output("This is the post file:                modes.mod-3.oqd", 20s)) << s.output();
    ASSERT_TRUE(s.wait_for_output("principal strain for node: (  -1)", 20s)) << s.output();
    const e2e::WindowId mesh = s.wait_for_window("TELDRA", 20s);
    // The window must have been drawn before its title is read and keys are sent to it.
    ASSERT_TRUE(mesh && s.wait_drawn(mesh));
    // The window names the mode and its frequency, to six digits, mode 3 and
    // after Page Down mode 4.
    for (int m = 3; m <= 4; ++m) {
        SCOPED_TRACE("mode " + std::to_string(m));
        if (m == 4) {
            // Remembers how much output there was before the key, so that only text printed after
            // it can satisfy the wait.
            const std::size_t from = s.output().size();
            ASSERT_TRUE(s.key(mesh, "Next") && s.wait_for_output(" Showing mode 4 of 4, ", 20s, from)) << s.output();
        }
        const std::string prefix = "TELDRA - mode " + std::to_string(m) + " of 4, ";
        const std::string title = s.wait_for_title(mesh, prefix);
        ASSERT_EQ(title.rfind(prefix, 0), 0u) << title;
        ASSERT_EQ(title.substr(title.size() - 3), " Hz") << title;
        // The 3 is the length of " Hz", checked just above, which leaves the bare number.
        const std::string f = title.substr(prefix.size(), title.size() - prefix.size() - 3);
        // Rounding to six digits can shift a value by up to 5e-6 of itself: 123.4565 shown as
        // 123.457 is off by 0.0005, within the 0.00062 allowed.
        EXPECT_TRUE(close_to(std::stod(f), freq[static_cast<std::size_t>(m - 1)], 5e-6)) << f;
        char six[40];
        // Printing the parsed number again with six digits must give the same text. A title with
        // 123.4567 would come back as 123.457 and fail.
        std::snprintf(six, sizeof six, "%.6g", std::stod(f));
        EXPECT_EQ(f, six);
    }
    s.key(mesh, "Escape");
    EXPECT_EQ(s.wait_exit(), 0);
}

// The generator's plate as a CalculiX job (as the benchmark uses it) comes
// back as the generator's own input file, and its results to six digits.
TEST(CcxPath, GeneratedJobConvertsToTheGeneratorsModel)
{
    ScratchDir dir;
    PlateSpec spec;
    // 4 by 2 elements have 5 by 3 = 15 nodes, the count expected of each displacement list below.
    spec.nx = 4;
    spec.ny = 2;
    spec.materials = 2;
    ASSERT_TRUE(write_plate_ccx_job(spec, "gen"));
    ASSERT_TRUE(write_plate_model(spec, "ref"));
    std::string out;
    ASSERT_EQ(run(std::string(CCX2QD_BINARY) + " gen.inp", &out), 0) << out;
    // Leaves out the first line, the title, which is not part of the comparison.
    const auto body = [](const std::string& text) { return text.substr(text.find('\n')); };
    EXPECT_EQ(body(read_file("gen")), body(read_file("ref")));
    const auto values = [](const std::string& post, const char* header) {
        std::vector<double> v;
        // Reading starts on the line after the header and takes pairs of node and value until a
        // negative node number ends the list.
        std::istringstream in(post.substr(post.find('\n', post.find(header))));
        int node;
        double x;
        while (in >> node && node >= 0 && in >> x) v.push_back(x);
        return v;
    };
    const std::string gen = read_file("gen.oqd"), ref = read_file("ref.oqd");
    for (const char* header : {"x displacements", "y displacements"}) {
        const std::vector<double> a = values(gen, header), b = values(ref, header);
        ASSERT_EQ(a.size(), 15u);
        ASSERT_EQ(b.size(), 15u);
        // The tolerance is a share of the largest displacement in the list, so nodes that hardly
        // move are not held to six digits of their own tiny value.
        double scale = 0;
        for (double x : b) scale = std::max(scale, std::fabs(x));
        for (std::size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-5 * scale) << header << " " << k;
    }
}

// A job large enough that the conversion reads the first result set while
// the deck reader still cuts the elements and checks sections and supports:
// the files and the summary of the conversion one step after the other, and
// its messages in its order (the deck's before the results').
TEST(CcxPath, ReadingAheadGivesTheFilesAndMessagesOfTheStepByStepConversion)
{
    ScratchDir dir;
    PlateSpec spec;
    spec.nx = 100;  // 18,321 .frd nodes and 6,000 added: 24,321 viewer nodes, enough to read ahead
    spec.ny = 60;
    spec.materials = 2;
    // With 8-node elements the grid has 101 x 61 = 6,161 corners and 100 x 61 + 101 x 60 = 12,160
    // midside nodes, together 18,321. The 6,000 added for the viewer match one per element.
    ASSERT_TRUE(write_plate_ccx_job(spec, "gen", nullptr, 8));
    // Success and failure both come back as one string, so the two ways of converting can be
    // compared with a single equality.
    const auto whole = [] {
        Ccx2qdOptions options;
        options.job = "gen.inp";
        options.output = "plate";
        std::string summary, error;
        return convert_ccx_job(options, &summary, &error) ? summary : "error: " + error;
    };
    // The reference: the deck is read to its end before the .frd is touched, so a fault in the
    // deck is reported before one in the results.
    const auto step_by_step = []() -> std::string {
        CcxDeck deck;
        std::string summary, error;
        if (!read_ccx_deck_file("gen.inp", &deck, &error)) return "error: " + error;
        // The index is built from a view into these bytes, not from a copy, so they have to stay
        // open until the conversion is done.
        std::unique_ptr<DataFile> bytes(DataFile::open("gen.frd"));
        FrdFile frd;
        if (!index_frd("gen.frd", std::string_view(bytes->begin(), bytes->size()), &frd, &error)) return "error: " + error;
        OutputSet files;
        // The files are committed only if the conversion succeeded; the short circuit keeps a
        // failed one from writing.
        if (!convert_ccx_results(deck, frd, "plate", 0, 0, &files, &summary, &error) || !files.commit_all(&error))
            return "error: " + error;
        return summary;
    };
    const std::string summary = whole();
    ASSERT_EQ(summary.rfind("ccx2qd: gen.inp: 18321 nodes", 0), 0u) << summary;
    const std::string names[] = {"plate", "plate.ids", "plate.oqd"};
    std::map<std::string, std::string> ahead;
    for (const std::string& name : names) ahead[name] = read_file(name);
    // Removed so that the second conversion has to write the files itself and cannot pass on those
    // of the first.
    for (const std::string& name : names) fs::remove(name);
    EXPECT_EQ(step_by_step(), summary);
    // A plain truth check, since an equality check would print both files, thousands of lines
    // long, on a mismatch.
    for (const std::string& name : names) EXPECT_TRUE(read_file(name) == ahead[name]) << name;
    // The error cases below must start without output files, or the last check of this test could
    // not tell whether a refused job wrote any.
    for (const std::string& name : names) fs::remove(name);

    // A node moved in the deck after the .frd was written: refused alike.
    const std::string original = read_file("gen.inp");
    std::string moved = original;
    // The leading newline ties the match to the start of a line, so "12, " or "102, " is not
    // mistaken for node 2.
    const std::size_t node2 = moved.find("\n2, ");
    ASSERT_NE(node2, std::string::npos);
    // The 4 skips the newline and "2, ", so the digit goes in front of the x coordinate: 0.5 would
    // become 10.5.
    moved.insert(node2 + 4, "1");
    write_file("gen.inp", moved);
    const std::string stale = step_by_step();
    EXPECT_EQ(stale.rfind("error: gen.frd:5: expected node 2 at x 1", 0), 0u) << stale;
    EXPECT_NE(stale.find("(the .frd holds the results of an older version of the deck: run \"ccx -i gen\" again)"),
              std::string::npos)
        << stale;
    EXPECT_EQ(whole(), stale);
    // The deck is restored so that the damaged .frd is the only fault in the next case.
    write_file("gen.inp", original);

    // A displacement that is not a number, then also a section with an unknown material.
    std::string frd = read_file("gen.frd");
    // From the newline found, + 1 reaches the start of the first displacement record, + 13 passes
    // its key and node number, and + 3 lands inside the first value.
    const std::size_t value = frd.find("\n -1", frd.find(" -4  DISP")) + 1 + 13 + 3;
    frd[value] = 'x';
    write_file("gen.frd", frd);
    const std::string frd_error = step_by_step();
    EXPECT_EQ(frd_error.rfind("error: gen.frd:", 0), 0u) << frd_error;
    EXPECT_EQ(whole(), frd_error);
    std::string deck = read_file("gen.inp");
    // The search starts at the first section card, so what is changed is a section's reference to
    // the material.
    const std::size_t material = deck.find("MATERIAL=MAT1", deck.find("*SOLID SECTION"));
    ASSERT_NE(material, std::string::npos);
    deck.replace(material, 13, "MATERIAL=NOPE");
    write_file("gen.inp", deck);
    // The .frd is still damaged here, so both files are at fault and the deck's message has to
    // win, also when the results are read ahead.
    const std::string deck_error = step_by_step();
    EXPECT_EQ(deck_error, "error: gen.inp:24337: expected a material defined by *MATERIAL, found MATERIAL=\"NOPE\"");
    EXPECT_EQ(whole(), deck_error);
    for (const std::string& name : names) EXPECT_FALSE(fs::exists(name)) << name;
}

// Two static steps: the default is the last, --step picks another, and a
// step that does not exist is refused.
TEST(CcxPath, StepOptionPicksTheDecksStep)
{
    ScratchDir dir;
    copy_in("examples/ccx/plate.inp");
    copy_in("examples/ccx/plate-mesh.inc");
    std::string deck = read_file("plate.inp");
    // Everything from *STEP to the end of the deck is the step; appending a changed copy gives the
    // job its second one.
    const std::size_t step = deck.find("*STEP");
    // The second step doubles the loads (a *CLOAD of a later step replaces the earlier values).
    std::string second = deck.substr(step);
    // The counts 13, 13 and 12 are the lengths of the replaced texts and must change with them.
    second.replace(second.find("TIP, 2, -500."), 13, "TIP, 2, -1000.");
    second.replace(second.find("307, 2, -250."), 13, "307, 2, -500.");
    second.replace(second.find("307, 1, 100."), 12, "307, 1, 200.");
    write_file("plate.inp", deck + second);
    solve("plate");
    std::string out;
    ASSERT_EQ(run(std::string(CCX2QD_BINARY) + " plate.inp", &out), 0) << out;
    EXPECT_NE(out.find("ccx2qd: step 2 (*STATIC), time 2: wrote plate, plate.ids and plate.oqd\n"), std::string::npos) << out;
    // Node 307 is index 20 and gets the load of the TIP set plus its own: -1000 - 500 = -1500 in
    // y, and 200 in x.
    EXPECT_NE(read_file("plate").find("\n20 200 -1500\n"), std::string::npos);
    const std::string last = read_file("plate.oqd");
    // -o gives this run its own file names, so the results of step 2 stay in place. Its load on
    // node 20 is -500 - 250 = -750.
    ASSERT_EQ(run(std::string(CCX2QD_BINARY) + " --step 1 -o first plate.inp", &out), 0) << out;
    EXPECT_NE(out.find("ccx2qd: step 1 (*STATIC), time 1: wrote first, first.ids and first.oqd\n"), std::string::npos) << out;
    EXPECT_NE(read_file("first").find("\n20 100 -750\n"), std::string::npos);
    // Linear statics: twice the load, twice the tip displacement.
    const auto tip = [](const std::string& post) {
        // Looks for node 20 at the start of a line after the y heading, since the same index also
        // appears in other lists; the 4 is the length of the newline, "20" and the blank.
        const std::size_t at = post.find("\n20 ", post.find("y displacements"));
        return std::stod(post.substr(at + 4, 40));
    };
    EXPECT_TRUE(close_to(tip(last), 2 * tip(read_file("first.oqd")), 1e-4)) << tip(last);
    EXPECT_EQ(run(std::string(CCX2QD_BINARY) + " --step 3 plate.inp", &out), 1);
    EXPECT_EQ(out, "ccx2qd: --step 3: expected a step of 1 to 2 (plate.inp has 2 steps), found 3\n");
}

// Broken jobs: one message, exit status 1, and not a single file written.
struct BadJob {
    // Also becomes part of the test's name, so it must be unique in the table and use only
    // letters, digits and underscores.
    const char* what;
    const char* deck_from;  // replaced in the deck before ccx runs ("" for none)
    const char* deck_to;
    // An empty string leaves the .frd whole.
    const char* frd_cut;    // the .frd is cut before the first line holding this
    bool remove_frd;
    // The expected output without the "ccx2qd: " in front and the newline at the end, which the
    // test adds.
    const char* message;
};

// Test listings show the case's name.
void PrintTo(const BadJob& c, std::ostream* os) { *os << c.what; }

class CcxBadJobs : public ::testing::TestWithParam<BadJob> {};

TEST_P(CcxBadJobs, OneMessageAndNoFile)
{
    const BadJob& c = GetParam();
    ScratchDir dir;
    copy_in("examples/ccx/plate.inp");
    copy_in("examples/ccx/plate-mesh.inc");
    // ccx solves the deck as copied, and the edits follow. The .frd therefore belongs to the
    // unedited deck, and ccx itself never meets the broken one.
    solve("plate");
    if (*c.deck_from) {
        std::string deck = read_file("plate.inp");
        const std::size_t at = deck.find(c.deck_from);
        ASSERT_NE(at, std::string::npos);
        // Only the first occurrence is replaced, so deck_from must be long enough to pick out the
        // intended place.
        deck.replace(at, std::string(c.deck_from).size(), c.deck_to);
        write_file("plate.inp", deck);
    }
    if (*c.frd_cut) {
        std::string frd = read_file("plate.frd");
        const std::size_t at = frd.find(c.frd_cut);
        ASSERT_NE(at, std::string::npos);
        // Cuts after the last newline before the match, so the file ends with a complete line and
        // the fault is a missing record, not half a one.
        write_file("plate.frd", frd.substr(0, frd.rfind('\n', at) + 1));
    }
    if (c.remove_frd) fs::remove("plate.frd");
    // Stands in for the output of an earlier run, which a refused conversion has to leave as it
    // was.
    write_file("plate", "old input file\n");
    // Taken after all edits, so any new name in the later listing comes from ccx2qd.
    const auto before = folder_files(dir.path());
    std::string out;
    EXPECT_EQ(run(std::string(CCX2QD_BINARY) + " plate.inp", &out), 1);
    // The whole output is compared, so a second message or a stray warning fails as well.
    EXPECT_EQ(out, std::string("ccx2qd: ") + c.message + "\n");
    EXPECT_EQ(folder_files(dir.path()), before);
    EXPECT_EQ(read_file("plate"), "old input file\n");
}

// Line numbers in the messages count lines of plate.inp after the row's own edit; adding or
// removing lines in the example deck shifts them. Rows without a deck edit break only the .frd.
const BadJob bad_jobs[] = {
    {"unsupported_element", "*NSET, NSET=TIP", "*ELEMENT, TYPE=S8\n99, 101, 102, 202, 201, 1, 2, 3, 4\n*NSET, NSET=TIP",
     "", false,
     "plate.inp:18: expected an element type CPS3, CPS4, CPS4R, CPS6, CPS8, CPS8R (plane stress), CPE3, CPE4, CPE4R, "
     "CPE6, CPE8, CPE8R (plane strain) or CAX3, CAX4, CAX4R, CAX6, CAX8, CAX8R (axisymmetric), found TYPE=S8"},
    {"missing_frd", "", "", "", true,
     "plate.frd: expected the results of plate.inp (run \"ccx -i plate\" first), found no readable file"},
    {"no_displacements", "*NODE FILE\nU", "*NODE FILE\nRF", "", false,
     "plate.inp:35: expected step 1 to write U into the .frd, found no U; add these lines inside the step "
     "and run ccx again:\n*NODE FILE\nU\n*EL FILE\nS, E"},
    {"results_of_a_node_set", "*NODE FILE", "*NODE FILE, NSET=TIP", "", false,
     "plate.inp:44: expected *NODE FILE for every node (the viewer's files hold all nodes: remove NSET=TIP from the "
     "card), found NSET=TIP"},
    {"bad_number", "307, 1, 100.", "307, 1, 1OO.", "", false,
     "plate.inp:43: expected the value of the force, found \"1OO.\""},
    {"unknown_set_name", "TIP, 2, -500.", "TOP, 2, -500.", "", false,
     "plate.inp:40: expected a node number or the name of a node set, found \"TOP\""},
    {"cut_off_frd", "", "", " -4  TOSTRAIN", false,
     "plate.frd:124: expected the -4 record naming the block (is the .frd cut off?), found the end of the file"},
};

INSTANTIATE_TEST_SUITE_P(Table, CcxBadJobs, ::testing::ValuesIn(bad_jobs),
                         [](const auto& info) { return std::string(info.param.what); });

// The VTK file read back by VTK's own reader (ParaView's bundled VTK).
TEST(Qd2vtu, VtkReadsBackCountsAndValues)
{
    ASSERT_TRUE(have("pvpython")) << "pvpython is missing (scripts/setup.sh installs paraview and python3-paraview)";
    ScratchDir dir;
    PlateSpec spec;
    // 4 by 3 elements give 12 cells and 5 x 4 = 20 nodes, numbered row by row with five to a row.
    spec.nx = 4;
    spec.ny = 3;
    spec.materials = 2;
    ASSERT_TRUE(write_plate_model(spec, "beam"));
    std::string out;
    ASSERT_EQ(run(std::string(QD2VTU_BINARY) + " beam", &out), 0) << out;
    EXPECT_EQ(out, "qd2vtu: 12 elements, 20 nodes: wrote beam.vtu\n");
    // The script prints numbers through Python's repr, which keeps every bit of a double, so its
    // output can be compared as text without a tolerance.
    write_file("check.py",
               "import sys\n"
               "from vtkmodules.vtkIOXML import vtkXMLUnstructuredGridReader\n"
               "r = vtkXMLUnstructuredGridReader(); r.SetFileName('beam.vtu'); r.Update()\n"
               "g = r.GetOutput(); p = g.GetPointData(); c = g.GetCellData()\n"
               "print(g.GetNumberOfPoints(), g.GetNumberOfCells(), g.GetCellType(0))\n"
               "print(list(g.GetCell(5).GetPointIds().GetId(k) for k in range(4)))\n"
               "print(repr(g.GetPoint(7)[0]), repr(g.GetPoint(7)[1]))\n"
               "for name in ['displacement', 'prescribed displacement', 'force']:\n"
               "    print(name, [repr(p.GetArray(name).GetComponent(19, k)) for k in range(3)])\n"
               "for name in ['stress XX', 'stress I', 'strain XY', 'strain II']:\n"
               "    print(name, repr(p.GetArray(name).GetValue(7)))\n"
               "print('prescribed', [p.GetArray('prescribed').GetValue(n) for n in (0, 1, 5)])\n"
               "print('material', [c.GetArray('material').GetValue(e) for e in range(4)])\n");
    ASSERT_EQ(run("pvpython check.py", &out), 0) << out;
    // The expected values are computed in this process from the same spec that wrote the files, so
    // nothing is read back through the converter under test.
    const PlateModel model = build_plate(spec);
    const PlateResults r = plate_results(spec, 0);
    auto rep = [](double v) {
        char buf[40];
        // Adding 0.0 turns a negative zero into a positive one, so no "-0" is expected.
        std::snprintf(buf, sizeof buf, "%.17g", v + 0.0);
        // Python's repr is the shortest round trip.
        for (int p = 1; p <= 17; ++p) {
            // Takes the fewest digits that read back as the same double: 0.1 stops at one digit.
            // Seventeen are enough for any double, so the loop ends with an exact text.
            std::snprintf(buf, sizeof buf, "%.*g", p, v + 0.0);
            if (std::strtod(buf, nullptr) == v) break;
        }
        std::string s = buf;
        // Python writes a whole number as "3.0" where printf gives "3". The "n" in the search
        // leaves inf and nan without the ending.
        if (s.find_first_of(".en") == std::string::npos) s += ".0";
        // Values inside a printed list of strings appear in quotes. Lines that print a bare value
        // cut the quotes off again with substr.
        return "'" + s + "'";
    };
    // Type 9 is VTK's quadrilateral. Cell 5 is the second of the second row, so its corners are
    // nodes 6 and 7 and, one row up, 12 and 11, counter-clockwise.
    std::string want = "20 12 9\n[6, 7, 12, 11]\n";
    // Coordinates are stored in pairs, so node 7 has entries 14 and 15; in the same way node 19
    // has displacements 38 and 39.
    want += rep(model.coords[14]).substr(1, rep(model.coords[14]).size() - 2) + " " +
            rep(model.coords[15]).substr(1, rep(model.coords[15]).size() - 2) + "\n";
    want += "displacement [" + rep(r.displacement[38]) + ", " + rep(r.displacement[39]) + ", '0.0']\n";
    want += "prescribed displacement ['0.0', '0.0', '0.0']\n";
    // The loads are listed by loaded node, not by node number: node 19 is the fourth of the right
    // edge's nodes 4, 9, 14 and 19, hence entry 3.
    want += "force [" + rep(model.load_forces[2 * 3]) + ", " + rep(model.load_forces[2 * 3 + 1]) + ", '0.0']\n";
    want += "stress XX " + rep(r.stress[35]).substr(1, rep(r.stress[35]).size() - 2) + "\n";
    want += "stress I " + rep(r.stress[38]).substr(1, rep(r.stress[38]).size() - 2) + "\n";
    want += "strain XY " + rep(r.strain[37]).substr(1, rep(r.strain[37]).size() - 2) + "\n";
    want += "strain II " + rep(r.strain[39]).substr(1, rep(r.strain[39]).size() - 2) + "\n";
    // Nodes 0 and 5 lie on the left edge and are held, while node 1 beside them is free. The first
    // row of elements changes material halfway along.
    want += "prescribed [3, 0, 3]\nmaterial [0, 0, 1, 1]\n";
    EXPECT_EQ(out, want);
}

// A broken post file: the reader's line, exit status 1, no file; modal data without a mode.
TEST(Qd2vtu, RefusesBrokenAndModalInputWithOneLine)
{
    ScratchDir dir;
    PlateSpec spec;
    // 2 by 1 elements have 3 x 2 = 6 nodes, hence the "0 to 5" in the reader's message below.
    spec.nx = 2;
    spec.ny = 1;
    spec.modes = 2;
    ASSERT_TRUE(write_plate_model(spec, "beam"));
    std::string out;
    EXPECT_EQ(run(std::string(QD2VTU_BINARY) + " beam", &out), 1);
    EXPECT_EQ(out, "qd2vtu: beam holds modal data (2 modes): choose one with --mode K\n");
    std::string post = read_file("beam.mod-2.oqd");
    post.replace(post.find("\n1 "), 3, "\n1 x");
    write_file("beam.mod-2.oqd", post);
    // Listed after the post file was broken, so the comparison shows only what the refused run
    // leaves behind.
    const auto before = folder_files(dir.path());
    EXPECT_EQ(run(std::string(QD2VTU_BINARY) + " --mode 2 beam", &out), 1);
    EXPECT_EQ(out, "qd2vtu: beam.mod-2.oqd:7: expected a node number of 0 to 5, found \"x1\"\n");
    EXPECT_EQ(folder_files(dir.path()), before);
    // Each mode has its own post file, so the damage to mode 2 must not stop mode 1 from
    // converting.
    EXPECT_EQ(run(std::string(QD2VTU_BINARY) + " --mode 1 beam", &out), 0) << out;
    EXPECT_TRUE(fs::exists("beam.mod-1.vtu"));
}

// Two ranks of ParaView's batch server each read their own piece.
TEST(Qd2vtu, ParallelPiecesSplitTheElementsBetweenTwoRanks)
{
    ASSERT_TRUE(have("pvbatch")) << "pvbatch is missing (scripts/setup.sh installs paraview and python3-paraview)";
    ASSERT_TRUE(have("mpiexec")) << "mpiexec is missing (scripts/setup.sh installs openmpi-bin)";
    ScratchDir dir;
    PlateSpec spec;
    spec.nx = 5;
    spec.ny = 2;
    ASSERT_TRUE(write_plate_model(spec, "strip"));
    std::string out;
    ASSERT_EQ(run(std::string(QD2VTU_BINARY) + " --pieces 2 strip", &out), 0) << out;
    copy_in("tests/ccx/pieces_per_rank.py");
    // The time limit turns a hanging MPI start into a failure. Open MPI refuses to run as root, or
    // with more ranks than slots, unless told otherwise, and a test machine may be a small
    // container.
    ASSERT_EQ(run("timeout 120 mpiexec --allow-run-as-root --oversubscribe -n 2 pvbatch pieces_per_rank.py "
                  "strip.pvtu .",
                  &out),
              0)
        << out;
    const PlateResults r = plate_results(spec, 0);
    // A multiset, so that a cell held by both ranks counts twice and fails the comparison at the
    // end; a set would hide the overlap.
    std::multiset<int> cells;
    for (int rank = 0; rank < 2; ++rank) {
        const std::string name = "rank" + std::to_string(rank) + ".txt";
        ASSERT_TRUE(fs::exists(name)) << out;
        int held = 0;
        for (const std::string& l : lines_of(read_file(name))) {
            std::istringstream in(l);
            std::string kind;
            int number;
            in >> kind >> number;
            if (kind == "cell") {
                cells.insert(number);
                ++held;
            } else {
                double sxx;
                in >> sxx;
                // Exact equality, since the value must pass through the files unchanged. Nodes on
                // the border of the pieces may turn up in both ranks, so nodes are checked by
                // value and not counted.
                EXPECT_EQ(sxx, r.stress[5 * static_cast<std::size_t>(number)]) << "node " << number;
            }
        }
        // Without this check, one rank reading all the cells and the other none would still pass
        // the comparison below.
        EXPECT_GT(held, 0) << "rank " << rank << " holds no cells";
    }
    std::multiset<int> every;
    // 5 by 2 elements make 10 cells, each of which must appear exactly once across the two ranks.
    for (int e = 0; e < 10; ++e) every.insert(e);
    EXPECT_EQ(cells, every);
}

}  // namespace
