/*
 * Tests qdviewreader(), which reads qdview.dat into global view settings and prints an echo of
 * what it took. Most tests build the unit square, let run_qdparameter() write the file, edit its
 * text where needed, then run the reader and compare both the echo and the globals. The settings
 * are shared by all the tests, so a test puts them in a known state before the read: sentinel
 * values show which settings the file really supplied, and a snapshot taken beforehand shows that
 * a refused file altered none. The last test carries the read values on into run_qdset(), which
 * derives the colour bands from them.
 */
#include <gtest/gtest.h>

#include <string>

#include "analysis/analysis_state.h"
#include "tests/analysis/analysis_fixture.h"
#include "tests/support/support.h"

using namespace analysis_test;
using testsupport::capture_stdout;
using testsupport::read_file;
using testsupport::ScratchDir;
using testsupport::write_file;

namespace {

// Every setting the reader may change, to see which ones it did.
struct reader_settings {
    // current() and the expected value in the first test fill these fields by position, so a field
    // that is moved or added here has to be moved or added there too. Two neighbouring doubles
    // swapped in one place would still compile.
    double ux_min, ux_max, uy_min, uy_max;
    double stress_min[5], stress_max[5], strain_min[5], strain_max[5];
    double ortho_right, ortho_left, ortho_top, ortho_bottom, ortho_near;
    int mesh_width, mesh_height;
    double step_x, step_y, step_z, amplify_size;
};

reader_settings current()
{
    // The four empty braces stand for the stress and strain arrays, which start at zero and are
    // filled by the loop below, because an array cannot be initialised from another array.
    reader_settings s{::ux_min, ::ux_max, ::uy_min, ::uy_max, {}, {}, {}, {}, ::ortho_right, ::ortho_left,
                      ::ortho_top, ::ortho_bottom, ::ortho_near, ::mesh_width, ::mesh_height, ::step_x, ::step_y,
                      ::step_z, ::amplify_size};
    for (int p = 0; p < 5; ++p) {
        s.stress_min[p] = ::stress_min[p];
        s.stress_max[p] = ::stress_max[p];
        s.strain_min[p] = ::strain_min[p];
        s.strain_max[p] = ::strain_max[p];
    }
    return s;
}

// Distinct values no file of these tests holds.
void set_sentinels()
{
    // Counting down by one gives 33 different doubles: the 13 single settings take -1001 to -1013
    // and the five components take -1014 to -1033. A value stored in the wrong setting therefore
    // shows up as well as one not stored at all.
    double v = -1001.0;
    for (double* d : {&ux_min, &ux_max, &uy_min, &uy_max, &ortho_right, &ortho_left, &ortho_top, &ortho_bottom,
                      &ortho_near, &step_x, &step_y, &step_z, &amplify_size})
        *d = v--;
    for (int p = 0; p < 5; ++p) {
        stress_min[p] = v--;
        stress_max[p] = v--;
        strain_min[p] = v--;
        strain_max[p] = v--;
    }
    // The two sizes differ from each other, so width and height exchanged by mistake would be
    // noticed.
    mesh_width = 4242;
    mesh_height = 2424;
}

// The comparison is exact. That works for values read from the file because a decimal text and a
// literal of the same value convert to the same double. EXPECT rather than ASSERT lets one run
// report all the settings that differ.
void expect_same(const reader_settings& a, const reader_settings& b)
{
    EXPECT_EQ(a.ux_min, b.ux_min);
    EXPECT_EQ(a.ux_max, b.ux_max);
    EXPECT_EQ(a.uy_min, b.uy_min);
    EXPECT_EQ(a.uy_max, b.uy_max);
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(a.stress_min[p], b.stress_min[p]) << p;
        EXPECT_EQ(a.stress_max[p], b.stress_max[p]) << p;
        EXPECT_EQ(a.strain_min[p], b.strain_min[p]) << p;
        EXPECT_EQ(a.strain_max[p], b.strain_max[p]) << p;
    }
    EXPECT_EQ(a.ortho_right, b.ortho_right);
    EXPECT_EQ(a.ortho_left, b.ortho_left);
    EXPECT_EQ(a.ortho_top, b.ortho_top);
    EXPECT_EQ(a.ortho_bottom, b.ortho_bottom);
    EXPECT_EQ(a.ortho_near, b.ortho_near);
    EXPECT_EQ(a.mesh_width, b.mesh_width);
    EXPECT_EQ(a.mesh_height, b.mesh_height);
    EXPECT_EQ(a.step_x, b.step_x);
    EXPECT_EQ(a.step_y, b.step_y);
    EXPECT_EQ(a.step_z, b.step_z);
    EXPECT_EQ(a.amplify_size, b.amplify_size);
}

// Lines count from 1, as in the reader's messages. The line has to exist and end in a line feed:
// that line feed is kept from the old text, so the replacement is passed without one.
std::string replace_line(const std::string& text, int number, const std::string& with)
{
    std::size_t start = 0;
    for (int i = 1; i < number; ++i) start = text.find('\n', start) + 1;
    return text.substr(0, start) + with + text.substr(text.find('\n', start));
}

// The echo of the unit-square file: the stress caption and the two-blank
// spacing of the component rows differ from the file.
const char* const unit_square_echo =
    "                            node\n"
    "                          min  max       min            max\n"
    "displacement Ux            0     1     0.000000e+00   1.000000e-03\n"
    "displacement Uy            2     0    -2.000000e-03   0.000000e+00\n"
    "\n"
    "                        el. gauss pt.\n"
    "                        min       max         min           max\n"
    "stress xx                0         3    1.000000e+01   4.000000e+01\n"
    "stress yy                0         3   -5.000000e+00   1.500000e+01\n"
    "stress xy                2         1   -1.500000e+00   1.500000e+00\n"
    "stress I                 0         3    1.200000e+01   4.100000e+01\n"
    "stress II                3         2   -9.000000e+00  -6.000000e+00\n"
    "\n"
    "strain xx                3         0    1.000000e-03   4.000000e-03\n"
    "strain yy                2         0   -5.000000e-04   1.500000e-03\n"
    "strain xy                1         2   -1.500000e-04   1.500000e-04\n"
    "strain I                 3         0    1.200000e-03   4.100000e-03\n"
    "strain II                0         1   -9.000000e-04  -6.000000e-04\n"
    "\n"
    "Orthographic viewport parameters(right, left, top, bootom, near1, far1)\n"
    "   2.100000e+00  -1.100000e+00   2.100000e+00  -1.100000e+00   0.000000e+00   1.000000e+03\n"
    "Perspective viewport parameters( mesh width and height)\n"
    "    320    320\n"
    "Step sizes in x, y, z\n"
    "   6.000000e-02   6.000000e-02   2.400000e-02\n"
    "Amplification size\n"
    "   3.750000e+01\n";

TEST(ViewFileReader, ReadsBackWhatWasWrittenAndEchoesIt)
{
    ScratchDir dir;
    make_unit_square();
    run_qdparameter();
    // run_qdparameter() has just set the same globals it wrote to the file. Without the sentinels
    // the comparison at the end would pass even if the reader stored nothing.
    set_sentinels();
    std::string echo = capture_stdout([] { qdviewreader(); });
    EXPECT_EQ(echo, unit_square_echo);
    // The values as printed, which is what comes back.
    const reader_settings printed{0.0, 1.0e-3, -2.0e-3, 0.0,
                                  {10, -5, -1.5, 12, -9}, {40, 15, 1.5, 41, -6},
                                  {1.0e-3, -5.0e-4, -1.5e-4, 1.2e-3, -9.0e-4}, {4.0e-3, 1.5e-3, 1.5e-4, 4.1e-3, -6.0e-4},
                                  2.1, -1.1, 2.1, -1.1, 0.0, 320, 320, 0.06, 0.06, 0.024, 37.5};
    expect_same(current(), printed);
}

TEST(ViewFileReader, RoundTripKeepsSevenSignificantDigitsAndLeavesResetValues)
{
    ScratchDir dir;
    make_unit_square();
    // Displacements hold two values per node and stresses and strains five, so these set Ux of
    // node 1, stress xx of node 3 and strain xy of node 2, counting from 0. All three have more
    // digits than the file keeps.
    nodal_displacements[2 * 1] = 0.0123456789;
    nodal_stress[5 * 3] = 123456.789;
    nodal_strain[5 * 2 + 2] = -9.87654321e-3;
    run_qdparameter();
    // Copies of the reset values and of the lengths derived from the model, none of which the file
    // holds. They are compared after the read to show that reading a view leaves them alone.
    const double right0 = ortho_right0, left0 = ortho_left0, top0 = ortho_top0, bottom0 = ortho_bottom0;
    const double px = pos_x0, py = pos_y0, pz = pos_z0, reference = reference_length, axis = axis_x_max;
    ortho_right = 99.0;  // the user zoomed, moved and resized since
    pos_x = 17.0;
    mesh_width = 800;
    capture_stdout([] { qdviewreader(); });
    // The file has six decimals after the leading digit: 0.0123456789 is written as 1.234568e-02,
    // and that rounded value is what comes back.
    EXPECT_EQ(ux_max, 1.234568e-02);
    EXPECT_EQ(stress_max[0], 1.234568e+05);
    EXPECT_EQ(strain_min[2], -9.876543e-03);
    EXPECT_EQ(amplify_size, 6.075000e+00);  // 0.075 / 0.0123456789 = 6.0750000553
    // The box and mesh width are in the file, so 99 and 800 give way to 2.1 and 320. pos_x is not
    // in the file and stays at 17.
    EXPECT_EQ(ortho_right, 2.1);
    EXPECT_EQ(mesh_width, 320);
    EXPECT_EQ(pos_x, 17.0);
    EXPECT_EQ(ortho_right0, right0);
    EXPECT_EQ(ortho_left0, left0);
    EXPECT_EQ(ortho_top0, top0);
    EXPECT_EQ(ortho_bottom0, bottom0);
    EXPECT_EQ(pos_x0, px);
    EXPECT_EQ(pos_y0, py);
    EXPECT_EQ(pos_z0, pz);
    EXPECT_EQ(reference_length, reference);
    EXPECT_EQ(axis_x_max, axis);
}

TEST(ViewFileReader, FarPlaneAndNodeNumbersOnlyChangeTheEcho)
{
    ScratchDir dir;
    make_unit_square();
    run_qdparameter();
    std::string file = read_file("qdview.dat");
    file = replace_line(file, 21, "   2.5 -1.5 3.5 -0.5 0.25 5.000000e+02");
    file = replace_line(file, 8, "stress xx                7         8     1.000000e+01   4.000000e+01");
    write_file("qdview.dat", file);
    std::string echo = capture_stdout([] { qdviewreader(); });
    EXPECT_NE(echo.find("stress xx                7         8    1.000000e+01   4.000000e+01\n"), std::string::npos);
    EXPECT_NE(echo.find("\n   2.500000e+00  -1.500000e+00   3.500000e+00  -5.000000e-01   2.500000e-01   1.000000e+03\n"),
              std::string::npos);
    EXPECT_EQ(ortho_right, 2.5);
    EXPECT_EQ(ortho_left, -1.5);
    EXPECT_EQ(ortho_top, 3.5);
    EXPECT_EQ(ortho_bottom, -0.5);
    EXPECT_EQ(ortho_near, 0.25);
    EXPECT_EQ(ortho_far, 1000.0);
    EXPECT_EQ(stress_min[0], 10.0);
}

// Spacing, blank lines, CR before LF, three-digit exponents and plain decimals
// all read the same as the written layout.
TEST(ViewFileReader, AcceptsHandEditedSpacingLineEndsAndNumbers)
{
    ScratchDir dir;
    // The caption lines differ from the written ones too: the stress block is headed "node" here,
    // and the file is still accepted. Numbers appear without a leading digit (-.25, .5), without
    // decimals after the point (6.) and without a final line feed after 12.5.
    write_file("qdview.dat",
               "node\r\n"
               "min max\r\n"
               "displacement   Ux   3  4   -1.5e-3   2.500000E-003\r\n"
               "  displacement\tUy 5 6 -.25 0.75\r\n"
               "\r\n"
               "\r\n"
               "\t    node\r\n"
               "  min   max   min   max\r\n"
               "stress xx 1 2 1.000000e+003 2000\r\n"
               "stress    yy 1 2 -3 4\r\n"
               "\r\n"
               "stress xy 1 2 .5 6.\r\n"
               "stress I 1 2 7 8\r\n"
               "stress II 1 2 9 10\r\n"
               "\r\n"
               "strain xx 11 12 1e-3 2e-3\r\n"
               "strain yy 11 12 3e-3 4e-3\r\n"
               "strain xy 11 12 5e-3 6e-3\r\n"
               "strain I 11 12 7e-3 8e-3\r\n"
               "strain II 11 12 9e-3 1.0e-002\r\n"
               "\r\n"
               "\r\n"
               "Orthographic viewport parameters(right, left, top, bootom, near1, far1)\r\n"
               "  5   -5   6  -6  0.25  1.0e+09\r\n"
               "Perspective viewport parameters( mesh width and height)\r\n"
               "640\t480\r\n"
               "Step sizes in x, y, z\r\n"
               "   0.1    0.2 0.3\r\n"
               "Amplification size\r\n"
               "12.5");  // no final line end
    set_sentinels();
    std::string echo = capture_stdout([] { qdviewreader(); });
    EXPECT_EQ(ux_min, -1.5e-3);
    EXPECT_EQ(ux_max, 2.5e-3);
    EXPECT_EQ(uy_min, -0.25);
    EXPECT_EQ(uy_max, 0.75);
    // Index order is xx, yy, xy, I, II, the order of the rows in the file.
    const double smin[5] = {1000, -3, 0.5, 7, 9}, smax[5] = {2000, 4, 6, 8, 10};
    const double emin[5] = {1e-3, 3e-3, 5e-3, 7e-3, 9e-3}, emax[5] = {2e-3, 4e-3, 6e-3, 8e-3, 1e-2};
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(stress_min[p], smin[p]) << p;
        EXPECT_EQ(stress_max[p], smax[p]) << p;
        EXPECT_EQ(strain_min[p], emin[p]) << p;
        EXPECT_EQ(strain_max[p], emax[p]) << p;
    }
    EXPECT_EQ(ortho_right, 5.0);
    EXPECT_EQ(ortho_left, -5.0);
    EXPECT_EQ(ortho_top, 6.0);
    EXPECT_EQ(ortho_bottom, -6.0);
    EXPECT_EQ(ortho_near, 0.25);
    EXPECT_EQ(mesh_width, 640);
    EXPECT_EQ(mesh_height, 480);
    EXPECT_EQ(step_x, 0.1);
    EXPECT_EQ(step_y, 0.2);
    EXPECT_EQ(step_z, 0.3);
    EXPECT_EQ(amplify_size, 12.5);
    // The echo is laid out afresh, not copied: "-1.5e-3" and "2.500000E-003" come out in the fixed
    // columns with six decimals.
    EXPECT_NE(echo.find("displacement Ux            3     4    -1.500000e-03   2.500000e-03\n"), std::string::npos);
    EXPECT_NE(echo.find("strain II               11        12    9.000000e-03   1.000000e-02\n"), std::string::npos);
    // The far plane in this file is 1.0e+09, yet the echo shows 1000.
    EXPECT_NE(echo.find("   1.000000e+03\nPerspective"), std::string::npos);
}

// A file that is garbage, empty, cut short or holds a word where a number
// belongs: one line with the first field that does not match, no echo, and
// not one setting changed (also none of those before that field).
TEST(ViewFileReader, UnusableFileSaysWhereAndChangesNothing)
{
    ScratchDir dir;
    make_unit_square();
    run_qdparameter();
    const std::string full = read_file("qdview.dat");
    std::size_t strain_rows = 0;
    for (int i = 0; i < 13; ++i) strain_rows = full.find('\n', strain_rows) + 1;
    struct unusable {
        const char* what;
        std::string text;
        std::string said;  // before "; the view parameters in effect are kept"
    };
    const unusable cases[] = {
        {"empty", "", "qdview.dat:1: expected the displacement Ux row, found the end of the file"},
        {"blank lines only", "\n\n\n", "qdview.dat:3: expected the displacement Ux row, found the end of the file"},
        {"garbage", "### this is ! not ? a view file ###\n@@ %% ^^ &&\nrandom words here and there\n",
         "qdview.dat:3: expected the node of the minimum of displacement Ux (a whole number), found \"here\""},
        {"binary bytes", std::string("\x7f" "ELF\x02\x01\n\x00\x00\n\x01\x02 \x7f \x00\x01 1 2 3\n", 24),
         "qdview.dat:3: expected the node of the minimum of displacement Ux (a whole number), found \"\\x00\\x01\""},
        {"overlong lines", std::string(3000, '-') + "\n" + std::string(3000, 'z'),
         "qdview.dat:2: expected the displacement Ux row, found the end of the file"},
        {"a word for a node", replace_line(full, 3, "displacement Ux        abc     1     0.000000e+00   1.000000e-03"),
         "qdview.dat:3: expected the node of the minimum of displacement Ux (a whole number), found \"abc\""},
        {"cut after the minimum of strain xx", full.substr(0, strain_rows + 55),
         "qdview.dat:14: expected the maximum of strain xx (a number), found the end of the file"},
        {"a word in the box", replace_line(full, 21, " 1.0 2.0 x 4.0 5.0 6.0"),
         "qdview.dat:21: expected the top of the orthographic box (a number), found \"x\""},
        {"a fraction for the mesh width", replace_line(full, 23, "   320.5    320"),
         "qdview.dat:23: expected the mesh width (a whole number), found 320.5"},
        {"no amplification size", full.substr(0, full.rfind("   3.750000e+01")),
         "qdview.dat:26: expected the amplification size (a number), found the end of the file"},
    };
    for (const unusable& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("qdview.dat", c.text);
        // Set again for each case, so a setting changed by one case cannot hide a change in the
        // next. In the cases cut or spoiled late in the file, many fields have already been read
        // correctly when the error is met, and they must not have been stored.
        set_sentinels();
        const reader_settings before = current();
        // The message goes to standard output, where the echo would be. Comparing the whole text
        // shows that no part of an echo came before it.
        const std::string echo = capture_stdout([] { EXPECT_FALSE(qdviewreader()); });
        EXPECT_EQ(echo, c.said + "; the view parameters in effect are kept\n");
        expect_same(current(), before);
    }
}

TEST(ViewFileReader, MissingFileKeepsEverySettingAndSaysSo)
{
    // No run_qdparameter() here, so nothing has written qdview.dat.
    ScratchDir dir;
    set_sentinels();
    const reader_settings before = current();
    std::string echo = capture_stdout([] { qdviewreader(); });
    EXPECT_EQ(echo, "Could not read qdview.dat: No such file or directory; the view parameters in effect are kept\n");
    expect_same(current(), before);
}

// Minimum and maximum swapped in the file: the bands run downwards and only
// the two end colours remain.
TEST(ViewFileReader, SwappedExtremesGiveDescendingBoundaries)
{
    ScratchDir dir;
    make_unit_square();
    run_qdparameter();
    std::string file = read_file("qdview.dat");
    write_file("qdview.dat",
               replace_line(file, 8, "stress xx                0         3     4.000000e+01   1.000000e+01"));
    capture_stdout([] { qdviewreader(); });
    // The bands are computed after the read, so they use the swapped extremes.
    EXPECT_EQ(run_qdset(), 1);
    // Eight bands span the range: (10 - 40) / 8 = -3.75. The nine boundaries run from 40 at k = 0
    // down to 10 at k = 8, and these values are exact in binary, so EXPECT_EQ is suitable.
    EXPECT_EQ(stress_band_width[0], -3.75);
    for (int k = 0; k <= 8; ++k) EXPECT_EQ(stress_bound[k][0], 40.0 - 3.75 * k) << k;
    // Corners at nodes holding 10, 20, 30 and 40.
    EXPECT_EQ(element_stress_bands[0], 0);
    EXPECT_EQ(element_stress_bands[5], 0);
    EXPECT_EQ(element_stress_bands[10], 0);
    EXPECT_EQ(element_stress_bands[15], 7);
}

}  // namespace
