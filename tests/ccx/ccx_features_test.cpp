// Output, steps and deck forms through the real ccx: the binary .frd, output
// cards that add up, U-only steps, *BUCKLE, NLGEOM increments, and decks
// written the way engineers write them (keywords without blanks, a node line
// without y, a node given twice, an orthotropic *ELASTIC, a *CLOAD with an
// amplitude).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/ccx/ccx_job_files.h"
#include "tests/e2e/harness.h"

namespace {

using namespace ccxtest;
using namespace std::chrono_literals;
using testsupport::ScratchDir;
using testsupport::write_file;

// Writes and solves a deck with make_deck.py and converts it: ccx2qd's output.
std::string convert(const std::string& args, const std::string& job)
{
    make_and_solve(args, job);
    std::string out;
    EXPECT_EQ(run(ccx2qd + " " + job + ".inp", &out), 0) << out;
    return out;
}

// Everything after the title line.
std::string body(const std::string& path)
{
    const std::string text = read_file(path);
    return text.substr(text.find('\n'));
}

// The largest difference of two viewer files' numbers, relative to the
// largest magnitude of each list; the files must have the same layout.
double largest_difference(const Qd& a, const Qd& b)
{
    double worst = 0;
    for (const auto& [name, list] : a.lists) {
        const auto& other = b.lists.at(name);
        EXPECT_EQ(list.size(), other.size()) << name;
        for (std::size_t c = 1; !list.empty() && c < list[0].size(); ++c) {
            double scale = 1e-30;
            for (const auto& row : list) scale = std::max(scale, std::fabs(row[c]));
            for (std::size_t k = 0; k < std::min(list.size(), other.size()); ++k)
                worst = std::max(worst, std::fabs(list[k][c] - other[k][c]) / scale);
        }
    }
    return worst;
}

TEST(CcxOutput, BinaryFrdGivesTheModelOfTheAsciiOne)
{
    ScratchDir dir;
    convert("--type CPS8 --cards output", "bin");
    convert("--type CPS8 --cards file", "text");
    // ccx wrote binary records: the node block's format is 3.
    EXPECT_NE(read_file("bin.frd").find("    2C                            37                                     3\n"),
              std::string::npos);
    EXPECT_EQ(body("bin"), body("text"));
    EXPECT_EQ(body("bin.ids"), body("text.ids"));
    // The binary values are floats, the text ones six digits: the same to the six digits.
    EXPECT_LT(largest_difference(read_qd("bin.oqd"), read_qd("text.oqd")), 1e-5);
}

TEST(CcxOutput, CardsOfOneStepAddUp)
{
    ScratchDir dir;
    convert("--type CPS6 --cards split", "split");
    convert("--type CPS6 --cards file", "one");
    EXPECT_EQ(body("split.oqd"), body("one.oqd"));
}

TEST(CcxOutput, ModesOfAStepThatWritesOnlyUHaveZeroStresses)
{
    ScratchDir dir;
    const std::string out = convert("--type CPE8R --step frequency --cards u-only", "modes");
    const std::vector<std::string> lines = lines_of(out);
    ASSERT_EQ(lines.size(), 4u) << out;
    EXPECT_EQ(lines[2], "ccx2qd: step 1 writes U without S or E: stresses and strains are written as zeros (*EL FILE "
                        "with S, E in the step gives them)");
    EXPECT_EQ(lines[3].rfind("ccx2qd: step 1 (*FREQUENCY), 3 modes, frequencies ", 0), 0u) << lines[3];
    for (int m = 1; m <= 3; ++m) {
        const Qd post = read_qd("modes.mod-" + std::to_string(m) + ".oqd");
        double largest = 0;
        for (const auto& row : post.lists.at("y displacements")) largest = std::max(largest, std::fabs(row[1]));
        EXPECT_GT(largest, 0) << m;
        for (const char* section : {"nodal stresses", "principal stresses", "nodal strains", "principal strains"})
            for (const auto& row : post.lists.at(section))
                for (std::size_t c = 1; c < row.size(); ++c) ASSERT_EQ(row[c], 0.0) << section << " mode " << m;
    }
}

// A model of cut 8-node quads and of triangles as quads with a repeated
// node loads in teldra: its extremes are those of the converted files.
TEST(CcxOutput, CutModelLoadsInTheViewer)
{
    for (const char* job : {"mixed", "axial"}) {
        e2e::Session s;
        ASSERT_TRUE(s.ok()) << s.error();
        const fs::path previous = fs::current_path();
        fs::current_path(s.dir());
        convert(job == std::string("mixed") ? "--type CPS8 --mix CPS6" : "--type CAX4R --mix CAX3", job);
        fs::current_path(previous);
        ASSERT_TRUE(s.start()) << s.error();
        s.send(std::string(job) + "\n");
        ASSERT_TRUE(s.wait_for_output("principal strain for node: (  -1)", 20s)) << s.output();
        const e2e::WindowId mesh = s.wait_for_window("TELDRA", 20s);
        ASSERT_NE(mesh, 0u);
        ASSERT_TRUE(s.wait_for_file("qdview.dat"));
        // The stress xx row of qdview.dat: the extremes over every viewer node.
        const Qd post = read_qd(s.path(std::string(job) + ".oqd"));
        double lo = INFINITY, hi = -INFINITY;
        for (const auto& row : post.lists.at("nodal stresses")) lo = std::min(lo, row[1]), hi = std::max(hi, row[1]);
        bool found = false;
        for (const std::string& l : lines_of(s.read_file("qdview.dat")))
            if (l.rfind("stress xx", 0) == 0) {
                std::istringstream in(l.substr(9));
                int a, b;
                double min, max;
                ASSERT_TRUE(in >> a >> b >> min >> max) << l;
                EXPECT_NEAR(min, lo, 1e-9 * std::max(1.0, std::fabs(lo))) << job;
                EXPECT_NEAR(max, hi, 1e-9 * std::max(1.0, std::fabs(hi))) << job;
                found = true;
            }
        EXPECT_TRUE(found) << s.read_file("qdview.dat");
        s.key(mesh, "Escape");
        EXPECT_EQ(s.wait_exit(), 0) << job;
    }
}

TEST(CcxSteps, BucklingModesWithTheirFactors)
{
    ScratchDir dir;
    convert("--type CPS4 --nx 8 --ny 1 --step buckle", "buckle");
    const std::vector<double> factors = buckling_factors("buckle.dat");
    ASSERT_EQ(factors.size(), 2u);
    for (int m = 1; m <= 2; ++m) {
        const std::string title = lines_of(read_file("buckle.mod-" + std::to_string(m) + ".oqd"))[0];
        const std::string prefix = "CalculiX job buckle, step 1: mode " + std::to_string(m) + " of 2, factor ";
        ASSERT_EQ(title.rfind(prefix, 0), 0u) << title;
        EXPECT_NEAR(std::stod(title.substr(prefix.size())), factors[static_cast<std::size_t>(m - 1)],
                    1e-6 * factors[static_cast<std::size_t>(m - 1)]);
    }
    EXPECT_FALSE(fs::exists("buckle.mod-3.oqd"));
    EXPECT_EQ(lines_of(read_file("buckle"))[1], "8 18 1 2 1");
}

TEST(CcxSteps, NonlinearIncrementsLastByDefaultOrChosen)
{
    ScratchDir dir;
    std::string out = convert("--type CPS4 --step nlgeom", "nl");
    // ccx chooses the increments; the .frd says how many there are and their times.
    std::vector<double> times;
    for (const std::string& l : lines_of(read_file("nl.frd")))
        if (l.rfind("  100CL", 0) == 0 && l.find(" -4  DISP") == std::string::npos) {
            const double t = std::stod(l.substr(12, 12));
            if (times.empty() || times.back() != t) times.push_back(t);
        }
    ASSERT_GE(times.size(), 3u);
    const std::string count = std::to_string(times.size());
    EXPECT_NE(out.find("ccx2qd: step 1 (*STATIC), increment " + count + " of " + count + ", time 1: wrote nl, nl.ids and nl.oqd\n"),
              std::string::npos)
        << out;
    ASSERT_EQ(run(ccx2qd + " --increment 2 -o second nl.inp", &out), 0) << out;
    char time[40];
    std::snprintf(time, sizeof time, "%.9g", times[1]);
    EXPECT_NE(out.find("increment 2 of " + count + ", time " + time + ": wrote second"), std::string::npos) << out;
    EXPECT_EQ(run(ccx2qd + " --increment 9 -o none nl.inp", &out), 1);
    EXPECT_EQ(out, "ccx2qd: --increment 9: expected an increment of 1 to " + count + " (step 1 of nl.frd has " + count +
                       " increments), found 9\n");
    EXPECT_FALSE(fs::exists("none"));
}

// ux, uy of viewer node `index` in a post file.
std::vector<double> node_u(const Qd& post, int index)
{
    std::vector<double> u;
    for (const char* list : {"x displacements", "y displacements"})
        for (const auto& row : post.lists.at(list))
            if (row[0] == index) u.push_back(row[1]);
    return u;
}

// The viewer index of CalculiX node `id` in JOB.ids.
int viewer_index(const std::string& ids, int id)
{
    const std::vector<int> nodes = read_ids(ids).nodes;
    return static_cast<int>(std::find(nodes.begin(), nodes.end(), id) - nodes.begin());
}

// The printout's 7 digits against the .frd's 6, relative to the larger component.
void expect_printed(const std::vector<double>& got, const std::vector<double>& printed, const std::string& what)
{
    ASSERT_EQ(got.size(), 2u) << what;
    const double scale = std::max(std::fabs(printed[0]), std::fabs(printed[1]));
    for (int c = 0; c < 2; ++c) EXPECT_NEAR(got[c], printed[c], 1e-5 * scale) << what << " component " << c;
}

std::set<std::string> files_here()
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.insert(e.path().filename().string());
    return names;
}

// The usual buckling job: a *STATIC step, then a *BUCKLE step under the
// same load. ccx numbers every set of the buckling step as step 1; each
// step converts with its own results, checked against the printout.
TEST(CcxSteps, StaticThenBuckleConvertsEitherStep)
{
    ScratchDir dir;
    make_and_solve("--type CPS4 --nx 8 --ny 1 --step static-buckle", "sb");
    const std::string mesh = "ccx2qd: sb.inp: 18 nodes (ids 1 to 18 are indices 0 to 17), 8 elements (ids 1 to 8 are "
                             "indices 0 to 7), 1 material, CPS4 plane stress (plane theory 1)\n";
    std::string out;
    ASSERT_EQ(run(ccx2qd + " sb.inp", &out), 0) << out;
    EXPECT_EQ(out, mesh + "ccx2qd: step 1 (*STATIC), time 1: wrote sb, sb.ids and sb.oqd\n"
                          "ccx2qd: step 2 (*BUCKLE) has results too (2 modes): --step 2 converts them\n");
    // The printout: step 1 at the tip, node 18; step 2's state under the load, then its two modes.
    const std::vector<DatTable> printed = dat_displacements("sb.dat");
    ASSERT_EQ(printed.size(), 4u);
    const int tip = viewer_index("sb.ids", 18);
    expect_printed(node_u(read_qd("sb.oqd"), tip), printed[0].u.at(18), "static step");
    EXPECT_EQ(lines_of(read_file("sb"))[1], "8 18 1 0 1");
    const std::string input = read_file("sb"), post = read_file("sb.oqd");
    ASSERT_EQ(run(ccx2qd + " --step 1 sb.inp", &out), 0) << out;
    EXPECT_EQ(out, mesh + "ccx2qd: step 1 (*STATIC), time 1: wrote sb, sb.ids and sb.oqd\n");
    EXPECT_TRUE(read_file("sb") == input);
    EXPECT_TRUE(read_file("sb.oqd") == post);

    ASSERT_EQ(run(ccx2qd + " --step 2 -o modes sb.inp", &out), 0) << out;
    const std::vector<std::string> lines = lines_of(out);
    ASSERT_EQ(lines.size(), 2u) << out;
    EXPECT_EQ(lines[0] + "\n", mesh);
    const std::string factors_at = "ccx2qd: step 2 (*BUCKLE), 2 modes, buckling factors ";
    ASSERT_EQ(lines[1].rfind(factors_at, 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(": wrote modes, modes.ids and modes.mod-1.oqd to modes.mod-2.oqd"), std::string::npos) << lines[1];
    const std::vector<double> factors = buckling_factors("sb.dat");
    ASSERT_EQ(factors.size(), 2u);
    EXPECT_NEAR(std::stod(lines[1].substr(factors_at.size())), factors[0], 1e-6 * factors[0]);
    EXPECT_EQ(lines_of(read_file("modes"))[1], "8 18 1 2 1");
    for (int m = 1; m <= 2; ++m) {
        const std::string name = "modes.mod-" + std::to_string(m) + ".oqd";
        const std::string title = lines_of(read_file(name))[0];
        const std::string prefix = "CalculiX job modes, step 2: mode " + std::to_string(m) + " of 2, factor ";
        ASSERT_EQ(title.rfind(prefix, 0), 0u) << title;
        EXPECT_NEAR(std::stod(title.substr(prefix.size())), factors[m - 1], 1e-6 * factors[m - 1]);
        expect_printed(node_u(read_qd(name), tip), printed[1 + m].u.at(18), name);
    }
    EXPECT_FALSE(fs::exists("modes.mod-3.oqd"));
    EXPECT_FALSE(fs::exists("modes.oqd"));
}

// *NODE FILE, FREQUENCY=3 over 8 increments: ccx writes increments 3, 6
// and 8 (into the .frd and the printout), and --increment takes ccx's
// numbers.
TEST(CcxSteps, IncrementsNumberedAsCcxNumbersThem)
{
    ScratchDir dir;
    make_and_solve("--type CPS4 --step nlgeom --increments 8 --frequency 3", "inc");
    std::vector<int> written;
    for (const std::string& l : lines_of(read_file("inc.frd")))
        if (l.rfind("    1PSTEP", 0) == 0) {
            std::istringstream in(l.substr(10));
            int block, increment;
            in >> block >> increment;
            if (written.empty() || written.back() != increment) written.push_back(increment);
        }
    ASSERT_EQ(written, (std::vector<int>{3, 6, 8}));
    // The job's status file lists the 8 increments.
    const std::vector<std::string> status = lines_of(read_file("inc.sta"));
    ASSERT_FALSE(status.empty());
    std::istringstream last(status.back());
    int step = 0, increment = 0;
    ASSERT_TRUE(last >> step >> increment) << status.back();
    EXPECT_EQ(increment, 8);
    const std::vector<DatTable> printed = dat_displacements("inc.dat");
    ASSERT_EQ(printed.size(), 3u);
    const std::string mesh = "ccx2qd: inc.inp: 15 nodes (ids 1 to 15 are indices 0 to 14), 8 elements (ids 1 to 8 "
                             "are indices 0 to 7), 1 material, CPS4 plane stress (plane theory 1)\n";
    std::string out;
    ASSERT_EQ(run(ccx2qd + " inc.inp", &out), 0) << out;
    EXPECT_EQ(out, mesh + "ccx2qd: step 1 (*STATIC), increment 8 of 8, time 1: wrote inc, inc.ids and inc.oqd\n");
    const int tip = viewer_index("inc.ids", 15);
    expect_printed(node_u(read_qd("inc.oqd"), tip), printed[2].u.at(15), "increment 8");
    ASSERT_EQ(run(ccx2qd + " --increment 6 -o six inc.inp", &out), 0) << out;
    EXPECT_EQ(out, mesh + "ccx2qd: step 1 (*STATIC), increment 6 of 8, time 0.75: wrote six, six.ids and six.oqd\n");
    EXPECT_EQ(printed[1].time, 0.75);
    expect_printed(node_u(read_qd("six.oqd"), tip), printed[1].u.at(15), "increment 6");
    EXPECT_EQ(lines_of(read_file("six.oqd"))[0], "CalculiX job six, step 1, increment 6 of 8, time 0.75");
    const std::set<std::string> before = files_here();
    for (const auto& [k, message] : std::vector<std::pair<int, std::string>>{
             {4, "--increment 4: expected an increment that has results, found none for increment 4 (step 1 of "
                 "inc.frd has results for increments 3, 6 and 8)"},
             {2, "--increment 2: expected an increment that has results, found none for increment 2 (step 1 of "
                 "inc.frd has results for increments 3, 6 and 8)"},
             {9, "--increment 9: expected an increment of 1 to 8 (step 1 of inc.frd has 8 increments), found 9"}}) {
        EXPECT_EQ(run(ccx2qd + " --increment " + std::to_string(k) + " -o none inc.inp", &out), 1);
        EXPECT_EQ(out, "ccx2qd: " + message + "\n");
    }
    EXPECT_EQ(files_here(), before);
}

// A node of the included node file edited after ccx ran: a .frd written
// for the older deck is refused at that node, unless the change is within
// the digits the .frd holds (six in ASCII; a binary .frd holds the doubles).
struct Edit {
    const char* what;
    const char* cards;    // make_deck.py --cards
    const char* to;       // the new line of node 7, first "7, 10, 5"
    const char* message;  // "": converts
};

void PrintTo(const Edit& e, std::ostream* os) { *os << e.what; }

class CcxStaleFrd : public ::testing::TestWithParam<Edit> {};

TEST_P(CcxStaleFrd, RefusedAtTheFirstNodeThatMoved)
{
    const Edit& e = GetParam();
    ScratchDir dir;
    make_and_solve(std::string("--type CPS4 --mesh-include --cards ") + e.cards);
    std::string nodes = read_file("job-nodes.inc");
    const std::size_t at = nodes.find("\n7, 10, 5\n");
    ASSERT_NE(at, std::string::npos) << nodes;
    nodes.replace(at + 1, 8, e.to);
    // Node 9 moves too: the first that differs in the .frd's order is named.
    if (*e.message) nodes.replace(nodes.find("\n9, 30, 5\n") + 1, 8, "9, 30, 6");
    write_file("job-nodes.inc", nodes);
    write_file("job", "old input file\n");
    const std::set<std::string> before = files_here();
    std::string out;
    const int status = run(ccx2qd + " job.inp", &out);
    if (!*e.message) {
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find("wrote job, job.ids and job.oqd"), std::string::npos) << out;
        return;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, std::string("ccx2qd: ") + e.message + "\n");
    EXPECT_EQ(files_here(), before);
    EXPECT_EQ(read_file("job"), "old input file\n");
}

const Edit edits[] = {
    {"moved_by_one", "file", "7, 11, 5",
     "job.frd:19: expected node 7 at x 11, y 5, where job.inp places it, found x 10, y 5 (the .frd holds the results "
     "of an older version of the deck: run \"ccx -i job\" again)"},
    {"beyond_the_sixth_digit", "file", "7, 10, 5.0001",
     "job.frd:19: expected node 7 at x 10, y 5.0001, where job.inp places it, found x 10, y 5 (the .frd holds the "
     "results of an older version of the deck: run \"ccx -i job\" again)"},
    {"within_the_sixth_digit", "file", "7, 10.00004, 5.000001", ""},
    {"binary_moved_by_one", "output", "7, 11, 5",
     "job.frd:12: expected node 7 at x 11, y 5, where job.inp places it, found x 10, y 5 in binary node record 7 (the "
     ".frd holds the results of an older version of the deck: run \"ccx -i job\" again)"},
    {"binary_holds_the_doubles", "output", "7, 10, 5.000001",
     "job.frd:12: expected node 7 at x 10, y 5.000001, where job.inp places it, found x 10, y 5 in binary node record 7 "
     "(the .frd holds the results of an older version of the deck: run \"ccx -i job\" again)"},
};

INSTANTIATE_TEST_SUITE_P(Table, CcxStaleFrd, ::testing::ValuesIn(edits),
                         [](const auto& info) { return std::string(info.param.what); });

// JOB.frd names the job as JOB.inp and JOB do: the same summary, the same
// files; a .frd without its deck names the deck.
TEST(CcxJobName, TheFrdNamesTheJob)
{
    ScratchDir dir;
    make_and_solve("--type CPS6");
    std::string reference;
    ASSERT_EQ(run(ccx2qd + " job.inp", &reference), 0) << reference;
    const std::string names[] = {"job", "job.ids", "job.oqd"};
    std::map<std::string, std::string> bytes;
    for (const std::string& name : names) bytes[name] = read_file(name);
    for (const char* given : {"job.frd", "job"}) {
        for (const std::string& name : names) fs::remove(name);
        std::string out;
        ASSERT_EQ(run(ccx2qd + " " + given, &out), 0) << out;
        EXPECT_EQ(out, reference) << given;
        for (const std::string& name : names) EXPECT_TRUE(read_file(name) == bytes[name]) << given << ": " << name;
    }
    fs::rename("job.inp", "moved.inp");
    std::string out;
    EXPECT_EQ(run(ccx2qd + " job.frd", &out), 1);
    EXPECT_EQ(out, "ccx2qd: job.inp: expected a CalculiX deck, found no readable file\n");
}

// The deck of make_deck.py rewritten as engineers write decks; ccx solves
// it to the same results as the plain deck, and ccx2qd converts it so.
TEST(CcxDeckForms, KeywordsWithoutBlanksNodesGivenAgainOrthotropicAndAmplitude)
{
    ScratchDir dir;
    make_and_solve("--type CPS4", "plain");
    std::string deck = read_file("plain.inp");
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = deck.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        deck.replace(at, from.size(), to);
    };
    replace("*SOLID SECTION", "*SOLIDSECTION");
    replace("*NODE FILE", "*NODEFILE");
    replace("*END STEP", "*ENDSTEP");
    replace("*NODE, NSET=NALL\n1, 0, 0\n", "*NODE, NSET=NALL\n2, 99., 99.\n1, 0.\n");
    // The isotropic steel as an orthotropic stiffness.
    const double lambda = 210000 * 0.3 / (1.3 * 0.4), mu = 210000 / 2.6;
    char ortho[400];
    std::snprintf(ortho, sizeof ortho, "*ELASTIC, TYPE=ORTHO\n%.17g, %.17g, %.17g, %.17g, %.17g, %.17g, %.17g, %.17g,\n%.17g",
                  lambda + 2 * mu, lambda, lambda + 2 * mu, lambda, lambda, lambda + 2 * mu, mu, mu, mu);
    replace("*ELASTIC\n210000., 0.3", ortho);
    // At the step's end (time 1) the ramp stands at half the load.
    replace("*STEP\n", "*AMPLITUDE, NAME=RAMP\n0., 0., 2., 1.\n*STEP\n");
    replace("*CLOAD\n", "*CLOAD, AMPLITUDE=RAMP\n");
    write_file("forms.inp", deck);
    std::string out;
    ASSERT_EQ(run("ccx -i forms", &out), 0) << out;
    ASSERT_EQ(run(ccx2qd + " forms.inp", &out), 0) << out;
    EXPECT_EQ(out,
              "ccx2qd: forms.inp: 15 nodes (ids 1 to 15 are indices 0 to 14), 8 elements (ids 1 to 8 are indices 0 to "
              "7), 1 material, CPS4 plane stress (plane theory 1)\n"
              "ccx2qd: note: forms.inp:33: *ELASTIC, TYPE=ORTHO of material STEEL: the material table gets E1 and nu12\n"
              "ccx2qd: note: forms.inp:5: node 2 given again (first at forms.inp:3); the last definition is used, as "
              "ccx does\n"
              "ccx2qd: step 1 (*STATIC), time 1: wrote forms, forms.ids and forms.oqd\n");
    ASSERT_EQ(run(ccx2qd + " plain.inp", &out), 0) << out;
    const Qd forms = read_qd("forms"), plain = read_qd("plain");
    EXPECT_EQ(forms.coords, plain.coords);
    EXPECT_EQ(forms.lists.at("forces"), (std::vector<std::vector<double>>{{14, 0, -50}}));
    EXPECT_EQ(plain.lists.at("forces"), (std::vector<std::vector<double>>{{14, 0, -100}}));
    const std::vector<std::string> table = lines_of(read_file("forms"));
    std::istringstream material(table.at(3));
    double number, e1, nu12;
    ASSERT_TRUE(material >> number >> e1 >> nu12);
    EXPECT_NEAR(e1, 210000, 1e-9 * 210000);
    EXPECT_NEAR(nu12, 0.3, 1e-12);
    // Half the load, half the displacement.
    const Qd a = read_qd("forms.oqd"), b = read_qd("plain.oqd");
    const auto& ua = a.lists.at("y displacements");
    const auto& ub = b.lists.at("y displacements");
    ASSERT_EQ(ua.size(), ub.size());
    for (std::size_t k = 0; k < ua.size(); ++k) EXPECT_NEAR(ua[k][1], ub[k][1] / 2, 1e-5 * std::fabs(ub.back()[1])) << k;
}

}  // namespace
