// qdconvert on files that VTK's own writers write: the layouts and cell
// types of the VTK front end, the bad files it refuses (each with its
// message, no file written and nothing old changed), its command line, and
// a CalculiX job through the same table giving ccx2qd's bytes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <vtkCellArray.h>
#include <vtkCellType.h>
#include <vtkDoubleArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkUnstructuredGrid.h>
#include <vtkUnstructuredGridWriter.h>
#include <vtkXMLUnstructuredGridWriter.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tools/qdgen.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::ScratchDir;
using testsupport::write_file;

// What one command left behind. run() fills in all three fields, so the -1 stands only in an
// Outcome that no command has set. Standard output and standard error are kept apart because the
// tests compare them separately: the bad files must leave the first empty and put their whole
// message on the second.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs qdconvert (or another program) in the current folder.
Outcome run(const std::string& command)
{
    // The shell puts both streams into files in the current folder, so a test must have its
    // ScratchDir before it calls this. The redirection is appended as text and would cover only
    // the last command of a sequence.
    const int status = std::system((command + " >run.out 2>run.err").c_str());
    // A command that did not exit by itself, for example one killed by a signal, counts as status
    // 128. That keeps it apart from the statuses 0, 1 and 2 that the tests expect, so a crash
    // cannot pass for a refusal. The streams are read here, before the files are removed below.
    Outcome r{WIFEXITED(status) ? WEXITSTATUS(status) : 128, read_file("run.out"), read_file("run.err")};
    fs::remove("run.out");
    fs::remove("run.err");
    return r;
}

// The arguments go to the shell as they stand, which splits them at spaces: "--step 3 two.vtu"
// arrives as three arguments, and a name with a space would need its own quotes.
Outcome qdconvert(const std::string& args) { return run(std::string(QDCONVERT_BINARY) + " " + args); }

// Two quads side by side on 0..2 x 0..1 and a line cell on their shared
// edge, with u = (0.001 x, -0.002 x y, 0) and a symmetric stress of six
// components (VTK's order) at the points.
vtkSmartPointer<vtkUnstructuredGrid> two_quads(int cell_type = VTK_QUAD)
{
    // Only the second cell takes cell_type; the first stays a VTK_QUAD. The bad cases use this to
    // put one cell of a refused type beside one that can be converted.
    auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    // vtkPoints stores single precision unless told otherwise.
    points->SetDataTypeToDouble();
    // Points 0 to 2 are the lower row and 3 to 5 the upper one, so the edge the two quads share
    // runs from point 1 to point 4.
    const double xy[6][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    auto u = vtkSmartPointer<vtkDoubleArray>::New();
    u->SetName("displacement");
    u->SetNumberOfComponents(3);
    auto s = vtkSmartPointer<vtkDoubleArray>::New();
    s->SetName("sigma");
    s->SetNumberOfComponents(6);
    for (int p = 0; p < 6; ++p) {
        points->InsertNextPoint(xy[p][0], xy[p][1], 0.0);
        // Point 5 at (2, 1), for example, gets 0.002 and -0.004, the last values of the
        // displacement lists in two_quads_results.
        const double d[3] = {0.001 * xy[p][0], -0.002 * xy[p][0] * xy[p][1], 0.0};
        u->InsertNextTuple(d);
        // The components differ so that a mix-up shows. Point 5 gets xx 15, yy 15, zz 7 and xy
        // 2.5, and the expected row is "5 15 15 2.5"; a reader that took the third component for
        // xy would write 7 at every point.
        const double t[6] = {10.0 + p, 20.0 - p, 7.0, 0.5 * p, 0.0, 0.0};
        s->InsertNextTuple(t);
    }
    grid->SetPoints(points);
    // A VTK quad goes round its corners, while a pixel lists them row by row. The same square is
    // therefore 1, 2, 5, 4 as a quad and 1, 2, 4, 5 as a pixel.
    const vtkIdType first[4] = {0, 1, 4, 3}, second[4] = {1, 2, 5, 4}, pixel[4] = {1, 2, 4, 5}, edge[2] = {1, 4};
    grid->InsertNextCell(VTK_QUAD, 4, first);
    // Only the pixel needs its own order. Other types get the four ids of the quad, which is
    // enough for the tetra and the triangle strip, since those cases are there to be refused for
    // their type.
    if (cell_type == VTK_PIXEL)
        grid->InsertNextCell(VTK_PIXEL, 4, pixel);
    else
        grid->InsertNextCell(cell_type, 4, second);
    // The viewer has no use for this cell. It is here so that the summary has one line cell to
    // count as left out.
    grid->InsertNextCell(VTK_LINE, 2, edge);
    grid->GetPointData()->AddArray(u);
    grid->GetPointData()->AddArray(s);
    return grid;
}

// The two appended layouts differ only in compression. base64 is binary data inside the XML
// elements, uncompressed here.
enum class Layout { ascii, appended_raw, appended_zlib, base64 };

// The assertion at the end returns from this function only. A failed write marks the test as
// failed, but the caller still goes on to run qdconvert.
void write_vtu(vtkUnstructuredGrid* grid, const std::string& path, Layout layout)
{
    auto w = vtkSmartPointer<vtkXMLUnstructuredGridWriter>::New();
    w->SetInputData(grid);
    w->SetFileName(path.c_str());
    // Each binary block then starts with an 8-byte length, which is the size shorten_first_block
    // reads and writes back.
    w->SetHeaderTypeToUInt64();
    if (layout == Layout::ascii) w->SetDataModeToAscii();
    if (layout == Layout::base64) w->SetDataModeToBinary();
    if (layout == Layout::appended_raw || layout == Layout::appended_zlib) {
        w->SetDataModeToAppended();
        // The appended data is written as raw bytes after the underscore instead of base64 text.
        // shorten_first_block can edit the length in place only because of this.
        w->EncodeAppendedDataOff();
    }
    // The XML writer compresses by default, so the uncompressed layouts have to switch it off.
    // With compression on, a block would begin with a header about its compressed parts and not
    // with a plain byte count.
    if (layout == Layout::appended_zlib)
        w->SetCompressorTypeToZLib();
    else
        w->SetCompressorTypeToNone();
    ASSERT_EQ(w->Write(), 1);
}

// The converted displacement and stress lists of the two quads, as the
// viewer's post file holds them.
const char* const two_quads_results =
    "x displacements: node, value (ends with -1)\n0 0\n1 0.001\n2 0.002\n3 0\n4 0.001\n5 0.002\n-1\n"
    "y displacements: node, value (ends with -1)\n0 0\n1 0\n2 0\n3 0\n4 -0.002\n5 -0.004\n-1\n"
    "forces: node, force x, force y (ends with -1)\n-1\n"
    "nodal stresses: node, xx, yy, xy (ends with -1)\n0 10 20 0\n1 11 19 0.5\n2 12 18 1\n3 13 17 1.5\n4 14 16 2\n"
    "5 15 15 2.5\n-1\n";

// Cuts out the part from the displacements up to the principal stresses, so the title and the
// other sections do not enter the comparison.
std::string results_of(const std::string& post)
{
    // If either heading is missing the whole text is returned, and the failed comparison then
    // prints what the file really held. The first heading has to stand before the second.
    const std::size_t from = post.find("x displacements"), to = post.find("principal stresses");
    return from == std::string::npos || to == std::string::npos ? post : post.substr(from, to - from);
}

// The file is written by a function, not when the case is made, because the cases exist before the
// test has its scratch folder. The name becomes part of the test's name, so it must be unique and
// made of letters, digits and underscores.
struct LayoutCase {
    const char* name;
    std::function<void()> write;  // writes the file "two.*" in the current folder
    const char* file;
};

// GoogleTest finds this overload by the argument's type; without it a failing case would be shown
// as the raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class VtkLayouts : public ::testing::TestWithParam<LayoutCase> {};

// Every layout VTK's writers have gives the same values, the line cell left
// out and counted, the six components read in VTK's order.
TEST_P(VtkLayouts, ConvertToTheSameValues)
{
    // Must come before write(), which uses names relative to the current folder.
    ScratchDir dir;
    GetParam().write();
    const Outcome r = qdconvert(std::string(GetParam().file) + " -o two");
    ASSERT_EQ(r.status, 0) << r.err;
    // A warning from VTK on standard error would fail the test too, even if the values were right.
    EXPECT_EQ(r.err, "");
    // The lists are compared as text, without a tolerance, so every layout must lead to the same
    // digits.
    EXPECT_EQ(results_of(read_file("two.oqd")), two_quads_results);
    EXPECT_NE(r.out.find("qdconvert: left out: 1 line cell and 0 point cells (boundary facets and marks; the viewer "
                         "shows the surface)\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("qdconvert: displacement: point array 'displacement' (3 components: x, y, z; z zero "
                         "everywhere, dropped)\n"
                         "qdconvert: stress: point array 'sigma' (6 components: xx, yy, zz, xy, yz, xz, VTK's order of a "
                         "symmetric tensor; zz, yz, xz left out)\n"),
              std::string::npos)
        << r.out;
}

// All the cases describe the same two quads, which is why one expected text serves them all. The
// pixel case gives the same values because only the order of the cell's ids differs, not the
// points.
INSTANTIATE_TEST_SUITE_P(
    Layouts, VtkLayouts,
    ::testing::Values(
        LayoutCase{"ascii", [] { write_vtu(two_quads(), "two.vtu", Layout::ascii); }, "two.vtu"},
        LayoutCase{"base64", [] { write_vtu(two_quads(), "two.vtu", Layout::base64); }, "two.vtu"},
        LayoutCase{"appended_raw", [] { write_vtu(two_quads(), "two.vtu", Layout::appended_raw); }, "two.vtu"},
        LayoutCase{"appended_zlib", [] { write_vtu(two_quads(), "two.vtu", Layout::appended_zlib); }, "two.vtu"},
        LayoutCase{"pixel", [] { write_vtu(two_quads(VTK_PIXEL), "two.vtu", Layout::ascii); }, "two.vtu"},
        LayoutCase{"legacy_binary",
                   [] {
                       // The legacy format has a writer class of its own, so this case cannot go
                       // through write_vtu.
                       auto w = vtkSmartPointer<vtkUnstructuredGridWriter>::New();
                       w->SetInputData(two_quads());
                       w->SetFileName("two.vtk");
                       w->SetFileTypeToBinary();
                       w->Write();
                   },
                   "two.vtk"},
        LayoutCase{"pvd_of_a_vtu",
                   [] {
                       // The collection holds only the name of the .vtu, so both files are written
                       // to the same folder. This also takes compressed appended data through the
                       // .pvd route.
                       write_vtu(two_quads(), "two_0.vtu", Layout::appended_zlib);
                       write_file("two.pvd", "<?xml version=\"1.0\"?>\n<VTKFile type=\"Collection\" version=\"0.1\">\n"
                                             "<Collection>\n<DataSet timestep=\"0.75\" part=\"0\" file=\"two_0.vtu\"/>\n"
                                             "</Collection>\n</VTKFile>\n");
                   },
                   "two.pvd"}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// kind_line is looked for as a part of the output, so a case may give just the start of the line,
// as the Lagrange cases do. The element count is 1 for a cell with corner nodes only, 3 for a
// 6-node triangle and 4 for an 8- or 9-node quad.
struct CellCase {
    int type;
    std::vector<std::pair<double, double>> points;  // the cell's points in VTK's order
    const char* kind_line;                           // the summary's line of its kind
    int elements;                                    // viewer elements made of it
    double area;                                     // the cell's
};

void PrintTo(const CellCase& c, std::ostream* os) { *os << "VTK type " << c.type << " of " << c.points.size(); }

class VtkCellTypes : public ::testing::TestWithParam<CellCase> {};

// One cell of each type VTK's writer writes becomes the viewer's quads, its
// nodes in CalculiX's order: the quads' area is the cell's.
TEST_P(VtkCellTypes, BecomeQuadsCoveringTheCell)
{
    ScratchDir dir;
    const CellCase c = GetParam();
    auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetDataTypeToDouble();
    std::vector<vtkIdType> ids;
    // InsertNextPoint returns the new point's id, so ids becomes 0, 1, 2 and so on, and the order
    // of c.points is itself the cell's connectivity.
    for (const auto& [x, y] : c.points) ids.push_back(points->InsertNextPoint(x, y, 0.0));
    grid->SetPoints(points);
    // A Lagrange cell has one type number for all degrees; the number of points tells them apart,
    // 3 or 6 for the triangle and 4 or 9 for the quadrilateral.
    grid->InsertNextCell(c.type, static_cast<vtkIdType>(ids.size()), ids.data());
    write_vtu(grid, "cell.vtu", Layout::ascii);
    // No -o is given, so the output takes the input's name without its extension, and the input
    // file is read as "cell" below. The grid has no point arrays either: a bare mesh must convert
    // with status 0.
    const Outcome r = qdconvert("cell.vtu");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.kind_line), std::string::npos) << r.out;
    const std::string input = read_file("cell");
    // The second line of the input file starts with the number of elements; atoi stops at the
    // first character after it.
    EXPECT_EQ(std::atoi(input.substr(input.find('\n') + 1).c_str()), c.elements);
    // The quads' area, from the input file's connectivity and coordinates.
    const std::size_t conn = input.find("connectivity:"), coords = input.find("coordinates:");
    // Holds x and y of node n at 2n and 2n + 1. The node number in each row is read but not used
    // as an index, so this relies on the rows listing nodes 0, 1, 2 and so on without gaps.
    std::vector<double> xy;
    std::istringstream coordinate_rows(input.substr(input.find('\n', coords) + 1));
    for (int n = 0; coordinate_rows >> n;) {
        double x = 0, y = 0;
        coordinate_rows >> x >> y;
        xy.insert(xy.end(), {x, y});
    }
    // Only the text between the two headings is given to the stream, so the loop below cannot run
    // on into the coordinate rows.
    std::istringstream element_rows(input.substr(input.find('\n', conn) + 1, coords - input.find('\n', conn) - 1));
    double area = 0;
    // Each row has six whole numbers: the element, its four nodes and one more, which must be read
    // to reach the next row but is not used.
    for (int e = 0, q[4], m = 0; element_rows >> e >> q[0] >> q[1] >> q[2] >> q[3] >> m;) {
        double quad = 0;
        // The signed area by the shoelace formula, with % 4 closing the outline. A triangle with
        // its last node repeated works as well: for (0,0), (2,0), (2,2), (2,2) the edges add 0, 2,
        // 0 and 0, which is the 2 expected of tri3.
        for (int k = 0; k < 4; ++k) {
            const int a = q[k], b = q[(k + 1) % 4];
            quad += 0.5 * (xy[2 * a] * xy[2 * b + 1] - xy[2 * b] * xy[2 * a + 1]);
        }
        // The sign also catches corners in the wrong order. A pixel's points taken as a quad,
        // (0,0), (2,0), (0,2), (2,2), make a crossed outline whose terms 0, 2, -2 and 0 cancel to
        // nothing.
        EXPECT_GT(quad, 0) << "element " << e << " is not counter-clockwise";
        area += quad;
    }
    // Allows a few units in the last place, for rounding in the coordinates of cut cells and in
    // the sum.
    EXPECT_DOUBLE_EQ(area, c.area);
}

// A square 0..2 x 0..2 (a triangle: its lower right half).
const std::vector<std::pair<double, double>> tri3 = {{0, 0}, {2, 0}, {2, 2}};
// The midside nodes follow the corners in the order of the edges 0-1, 1-2 and 2-0.
const std::vector<std::pair<double, double>> tri6 = {{0, 0}, {2, 0}, {2, 2}, {1, 0}, {2, 1}, {1, 1}};
const std::vector<std::pair<double, double>> quad4 = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
// The midside nodes are those of the lower, right, upper and left edges, in this order.
const std::vector<std::pair<double, double>> quad8 = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0}, {2, 1}, {1, 2}, {0, 1}};
// The centre node comes last. At degree 2 the biquadratic and the Lagrange quadrilateral share
// this order, so both cases use the list.
const std::vector<std::pair<double, double>> quad9 = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0}, {2, 1}, {1, 2}, {0, 1}, {1, 1}};

// The pixel spells out its points because its row-by-row order fits none of the shared lists. The
// triangles cover half of the 2 by 2 square, hence area 2 against 4 for the quads.
INSTANTIATE_TEST_SUITE_P(
    Types, VtkCellTypes,
    ::testing::Values(
        CellCase{VTK_TRIANGLE, tri3, "1 triangle cell: each a quad with its last node repeated", 1, 2},
        CellCase{VTK_QUAD, quad4, "1 quad cell: each a quad", 1, 4},
        CellCase{VTK_PIXEL, {{0, 0}, {2, 0}, {0, 2}, {2, 2}}, "1 quad cell: each a quad", 1, 4},
        CellCase{VTK_POLYGON, quad4, "1 quad cell: each a quad", 1, 4},
        CellCase{VTK_QUADRATIC_TRIANGLE, tri6, "1 6-node triangle cell: each cut into 3 quads", 3, 2},
        CellCase{VTK_QUADRATIC_QUAD, quad8, "1 8-node quad cell: each cut into 4 quads", 4, 4},
        CellCase{VTK_BIQUADRATIC_QUAD, quad9, "1 9-node quad cell: each cut into 4 quads through its midside nodes and its centre node", 4, 4},
        CellCase{VTK_LAGRANGE_TRIANGLE, tri3, "1 triangle cell", 1, 2},
        CellCase{VTK_LAGRANGE_TRIANGLE, tri6, "1 6-node triangle cell", 3, 2},
        CellCase{VTK_LAGRANGE_QUADRILATERAL, quad4, "1 quad cell", 1, 4},
        CellCase{VTK_LAGRANGE_QUADRILATERAL, quad9, "1 9-node quad cell", 4, 4}));

// A file's raw appended data with the length of its first block made 8
// bytes shorter than the block: VTK then reads the rest wrongly.
void shorten_first_block(const std::string& path)
{
    // The raw data begins right after the underscore that follows the AppendedData tag. Searching
    // from the tag on skips any underscore earlier in the XML.
    std::string bytes = read_file(path);
    const std::size_t at = bytes.find('_', bytes.find("<AppendedData")) + 1;
    std::uint64_t length = 0;
    // Copied with memcpy because the position in the string need not be aligned for a 64-bit
    // number.
    std::memcpy(&length, bytes.data() + at, sizeof length);
    // The first block is the displacement array: 6 points of 3 doubles make 144 bytes, and the
    // length now says 136, one double too few. The data and the file's size stay as they were, so
    // only the length disagrees.
    length -= 8;
    std::memcpy(bytes.data() + at, &length, sizeof length);
    write_file(path, bytes);
}

// args leaves out "-o out", which the test adds itself. The message is compared whole, so a change
// in its wording in qdconvert, or in VTK's reader where it is quoted, has to be followed here.
struct BadCase {
    const char* name;
    std::function<void()> write;  // writes the bad file in the current folder
    const char* args;
    const char* message;          // on standard error, whole
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadFiles : public ::testing::TestWithParam<BadCase> {};

// Each bad file: exit 1 with its message, nothing written, the output of an
// earlier run left as it was.
TEST_P(BadFiles, AreRefusedAndNothingOldIsChanged)
{
    ScratchDir dir;
    // These two have the very names that "-o out" would write, so a conversion that opened its
    // output before it had checked its input would be caught.
    write_file("out", "an earlier input file\n");
    write_file("out.oqd", "an earlier post file\n");
    GetParam().write();
    const Outcome r = qdconvert(std::string(GetParam().args) + " -o out");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, GetParam().message);
    EXPECT_EQ(read_file("out"), "an earlier input file\n");
    EXPECT_EQ(read_file("out.oqd"), "an earlier post file\n");
    // A refused run must not leave a half-written temporary file under another name either.
    for (const auto& e : fs::directory_iterator("."))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFiles,
    ::testing::Values(
        BadCase{"truncated_vtu",
                [] {
                    // The expected message quotes a line, a column and a byte index, so it depends
                    // on the exact bytes of the file. Changing two_quads or the writer's settings
                    // can move them.
                    write_vtu(two_quads(), "cut.vtu", Layout::appended_zlib);
                    const std::string bytes = read_file("cut.vtu");
                    write_file("cut.vtu", bytes.substr(0, bytes.size() * 3 / 4));
                },
                "cut.vtu",
                "qdconvert: cut.vtu: expected a VTK XML unstructured grid, found a file VTK's reader refuses: Error "
                "parsing XML in stream at line 19, column 2, byte index 1431: unclosed token; Error parsing input file.  "
                "ReadXMLInformation aborting.\n"},
        BadCase{"pvd_naming_a_missing_file",
                [] {
                    // Only the first of the two files is written. The message counts steps from 1,
                    // so the DataSet of timestep 1 is step 2.
                    write_vtu(two_quads(), "run_0.vtu", Layout::ascii);
                    write_file("run.pvd", "<?xml version=\"1.0\"?>\n<VTKFile type=\"Collection\" version=\"0.1\">\n"
                                          "<Collection>\n<DataSet timestep=\"0\" file=\"run_0.vtu\"/>\n"
                                          "<DataSet timestep=\"1\" file=\"run_1.vtu\"/>\n</Collection>\n</VTKFile>\n");
                },
                "run.pvd",
                "qdconvert: run.pvd: the DataSet of step 2 names run_1.vtu, expected a readable file, found none\n"},
        BadCase{"wrong_number_of_components",
                [] { write_vtu(two_quads(), "two.vtu", Layout::ascii); }, "--displacement sigma two.vtu",
                "qdconvert: two.vtu:sigma: expected a displacement of 2 or 3 components, found 6 (name another array "
                "with --displacement NAME, or --displacement none)\n"},
        BadCase{"three_dimensional_mesh",
                [] { write_vtu(two_quads(VTK_TETRA), "solid.vtu", Layout::ascii); }, "solid.vtu",
                "qdconvert: solid.vtu: expected triangles and quadrilaterals, found 1 VTK type 10 (vtkTetra) cells of a "
                "3-D kind (the viewer shows plane models only)\n"},
        BadCase{"plane_kind_not_converted",
                [] { write_vtu(two_quads(VTK_TRIANGLE_STRIP), "strip.vtu", Layout::ascii); }, "strip.vtu",
                "qdconvert: strip.vtu: expected cells of VTK types 5, 8, 9, 22, 23, 28, 69 or 70 (of degree 1 or 2), "
                "lines, points or 3-D kinds, found cell 1 of VTK type 6 (vtkTriangleStrip) with 4 points\n"},
        BadCase{"empty_file", [] { write_file("empty.vtu", ""); }, "empty.vtu",
                "qdconvert: empty.vtu: expected a VTK XML unstructured grid (as its extension says), found an empty "
                "file\n"},
        BadCase{"binary_block_of_a_wrong_length",
                [] {
                    // This has to be the raw, uncompressed layout, the one whose first block
                    // starts with a plain byte count.
                    write_vtu(two_quads(), "short.vtu", Layout::appended_raw);
                    shorten_first_block("short.vtu");
                },
                "short.vtu",
                "qdconvert: short.vtu: expected a VTK XML unstructured grid, found a file VTK's reader refuses: Cannot "
                "read point data array \"displacement\" from PointData in piece 0.  The data array in the element may be too "
                "short.\n"},
        BadCase{"legacy_array_type_vtk_does_not_know",
                [] {
                    // As meshio 5 writes version 5.1 files, integer arrays of vtktypeint32.
                    write_file("meshio.vtk", "# vtk DataFile Version 5.1\nwritten by meshio v5.0.0\nASCII\n"
                                             "DATASET UNSTRUCTURED_GRID\nPOINTS 4 double\n0 0 0 1 0 0 1 1 0 0 1 0\n"
                                             "CELLS 2 4\nOFFSETS vtktypeint64\n0 4\nCONNECTIVITY vtktypeint64\n0 1 2 3\n"
                                             "CELL_TYPES 1\n9\n\nCELL_DATA 1\nFIELD FieldData 1\n"
                                             "mat_id 1 1 vtktypeint32\n1\n");
                },
                "meshio.vtk",
                "qdconvert: meshio.vtk: expected a legacy VTK unstructured grid, found a file VTK's reader refuses: "
                "Unsupported data type: vtktypeint32 (write the file as .vtu, or as a legacy file of version 4.2: "
                "meshio.write(..., fmt_version=\"4.2\"))\n"},
        BadCase{"step_past_the_series", [] { write_vtu(two_quads(), "two.vtu", Layout::ascii); }, "--step 3 two.vtu",
                "qdconvert: two.vtu: expected a step from 1 to 1 (--step), found --step 3 (the file holds one step)\n"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// The command line: exit 2 with one line for what cannot be used.
TEST(QdconvertCommandLine, RefusesWhatItCannotUseWithStatus2)
{
    // None of the .vtu files named below exists in this folder, so status 2 with these messages
    // shows that the arguments are judged before any file is opened. A bad file gives status 1
    // instead.
    ScratchDir dir;
    const std::pair<const char*, const char*> cases[] = {
        {"", "qdconvert: no FILE given; qdconvert --help lists the options\n"},
        {"--step 0 a.vtu", "qdconvert: --step expects a step number of 1 or more, found '0'; qdconvert --help lists the options\n"},
        {"--step 2 --all-steps a.vtu", "qdconvert: --step and --all-steps exclude each other; qdconvert --help lists the options\n"},
        {"a.vtu b.vtu", "qdconvert: only one FILE may be given; qdconvert --help lists the options\n"},
        {"-o", "qdconvert: -o needs a NAME; qdconvert --help lists the options\n"},
        {"--colour red a.vtu", "qdconvert: unknown option \"--colour\"; qdconvert --help lists the options\n"},
    };
    for (const auto& [args, message] : cases) {
        const Outcome r = qdconvert(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.err, message) << args;
    }
    const Outcome help = qdconvert("-h");
    EXPECT_EQ(help.status, 0);
    // The length must match the text it is compared with, 34 characters here and 19 for the
    // version below. Only the start is checked, so options or a version number may change after
    // it.
    EXPECT_EQ(help.out.substr(0, 34), "usage: qdconvert [-o NAME] [--step");
    const Outcome version = qdconvert("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.substr(0, 19), "qdconvert (TELDRA) ");
}

// A CalculiX job through the format table: the bytes ccx2qd writes, and its
// summary under qdconvert's name.
TEST(QdconvertCalculix, GivesTheBytesOfCcx2qd)
{
    ScratchDir dir;
    PlateSpec spec;
    spec.nx = 4;
    spec.ny = 2;
    std::string error;
    ASSERT_TRUE(write_plate_ccx_job(spec, "job", &error, 8)) << error;
    // The same job is given once by its .inp and once by its .frd file, and both must lead to the
    // same conversion. The two output names differ so that neither run overwrites the other's
    // files.
    const Outcome own = run(std::string(CCX2QD_BINARY) + " -o by_ccx2qd job.inp");
    ASSERT_EQ(own.status, 0) << own.err;
    const Outcome through = qdconvert("-o by_qdconvert job.frd");
    ASSERT_EQ(through.status, 0) << through.err;
    // The titles name the job as -o gives it; all after them is the same.
    for (const char* file : {"", ".oqd", ".ids"}) {
        std::string by_qdconvert = read_file(std::string("by_qdconvert") + file);
        std::string by_ccx2qd = read_file(std::string("by_ccx2qd") + file);
        // Drops the title but keeps its line end. With no line end in the file everything would be
        // erased and two empty texts would compare equal; the size check below rules that out.
        by_qdconvert.erase(0, by_qdconvert.find('\n'));
        by_ccx2qd.erase(0, by_ccx2qd.find('\n'));
        EXPECT_EQ(by_qdconvert, by_ccx2qd) << file;
        EXPECT_GT(by_ccx2qd.size(), 100u) << file;
    }
    std::string renamed = own.out;
    // The search resumes at the replacement itself, which is sound because the new text does not
    // contain the old one; otherwise the loop would never end. The 8 and the 9 below are the
    // lengths of the texts replaced.
    for (std::size_t at = 0; (at = renamed.find("ccx2qd: ", at)) != std::string::npos;) renamed.replace(at, 8, "qdconvert: ");
    for (std::size_t at = 0; (at = renamed.find("by_ccx2qd", at)) != std::string::npos;) renamed.replace(at, 9, "by_qdconvert");
    EXPECT_EQ(through.out, renamed);
    // The option is a valid one, so this is not the command line's status 2: it is refused with
    // status 1 because the file is a CalculiX job.
    const Outcome refused = qdconvert("--all-steps job.inp");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "qdconvert: job.inp: a CalculiX job takes --step and --increment, found --all-steps (a "
                           "modal step gives every mode's post file)\n");
}

}  // namespace
