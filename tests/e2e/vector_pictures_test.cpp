// The vector pictures as a reader of a report gets them: qdrender's PDF, SVG
// and EPS rasterised by poppler, librsvg and Ghostscript at the PNG's size
// and compared with qdrender's PNG of the same state; the texts found in the
// files; the files opened without warnings; bad requests refused.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/support.h"
#include "tools/qdgen.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::Image;
using e2e::read_png;

// Runs a shell command (bounded to two minutes) and returns its exit status,
// its standard output and error merged into *out.
int run(const std::string& command, std::string* out = nullptr)
{
    std::FILE* p = popen(("timeout 120 sh -c '" + command + "' 2>&1").c_str(), "r");
    if (p == nullptr) return -1;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
    const int status = pclose(p);
    if (out != nullptr) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string qdrender_command(const std::vector<std::string>& args)
{
    std::string c = "env -u DISPLAY LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe " + std::string(QDRENDER_BINARY);
    for (const std::string& a : args) c += " " + a;
    return c;
}

// The file rasterised at one pixel a picture pixel by the renderer of its kind.
Image rasterise(const std::string& file, std::string* messages)
{
    const std::string png = file + ".png";
    std::string command;
    if (file.ends_with(".pdf")) command = "pdftoppm -r 72 -png -singlefile " + file + " " + file;
    if (file.ends_with(".svg")) command = "rsvg-convert " + file + " -o " + png;
    if (file.ends_with(".eps"))
        command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -dEPSCrop -dTextAlphaBits=4 "
                  "-dGraphicsAlphaBits=4 -sOutputFile=" + png + " " + file;
    if (run(command, messages) != 0) return {};
    return read_png(png);
}

// Pixels within two pixels of a sharp change of colour in either picture (an
// edge of a region, a line, a mark, a glyph): there the rasterisers'
// smoothing, their glyphs and GL's pixel rules may differ. Everywhere else
// the colours must agree.
constexpr int edge_reach = 2;
constexpr int edge_step = 40;    // a change of more than this in a channel between pixels is an edge
constexpr int colour_slack = 20;  // the colours away from edges agree to this in every channel (of 255)

struct comparison {
    long inner = 0, inner_off = 0;  // pixels away from edges, and those whose colours differ
    std::string first_off;          // where and how the first of them differs
};

int channel_gap(const Image& a, int ax, int ay, const Image& b, int bx, int by)
{
    const e2e::Rgb p = a.at(ax, ay), q = b.at(bx, by);
    return std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
}

comparison compare(const Image& png, const Image& vector)
{
    comparison c;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x) {
            bool edge = false;
            for (int dy = -edge_reach; dy <= edge_reach && !edge; ++dy)
                for (int dx = -edge_reach; dx <= edge_reach && !edge; ++dx) {
                    const int u = x + dx, v = y + dy;
                    if (u >= 0 && v >= 0 && u < png.width && v < png.height)
                        edge = channel_gap(png, x, y, png, u, v) > edge_step ||
                               channel_gap(vector, x, y, vector, u, v) > edge_step;
                }
            if (edge) continue;
            ++c.inner;
            if (channel_gap(png, x, y, vector, x, y) <= colour_slack) continue;
            if (c.inner_off++ == 0) {
                const e2e::Rgb p = png.at(x, y), q = vector.at(x, y);
                c.first_off = "(" + std::to_string(x) + ", " + std::to_string(y) + "): PNG " + std::to_string(p.r) +
                              "," + std::to_string(p.g) + "," + std::to_string(p.b) + ", vector " +
                              std::to_string(q.r) + "," + std::to_string(q.g) + "," + std::to_string(q.b);
            }
        }
    return c;
}

// Lines and marks are mostly edge pixels, which the comparison above passes
// over; here each must be found in the vector picture. In the mesh's columns
// (the scale's glyphs are compared as text), every black pixel of the PNG
// (outlines, contour lines) has a dark one (no channel above 140, what a line
// of one pixel smoothed over two still gives) within a pixel of it, and every
// pixel inside a mark or wide line of white, yellow, red or blue (its
// neighbours all of its colour) has one of that colour within a pixel.
std::string missing_marks(const Image& png, const Image& vector, int columns)
{
    const e2e::Rgb marks[] = {{255, 255, 255}, {255, 255, 0}, {255, 0, 0}, {0, 0, 255}};
    for (int y = 1; y + 1 < png.height; ++y)
        for (int x = 1; x + 1 < columns && x + 1 < png.width; ++x) {
            const e2e::Rgb p = png.at(x, y);
            const bool black = e2e::near(p, {0, 0, 0}, 30);
            bool inside = false;
            for (const e2e::Rgb& c : marks)
                if (p == c) {
                    inside = true;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) inside = inside && png.at(x + dx, y + dy) == c;
                }
            if (!black && !inside) continue;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const e2e::Rgb q = vector.at(x + dx, y + dy);
                    found = black ? std::max({q.r, q.g, q.b}) <= 140 : e2e::near(q, p, 60);
                }
            if (!found)
                return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(p.r) + "," +
                       std::to_string(p.g) + "," + std::to_string(p.b) + " in the PNG, not near it in the vector picture";
        }
    return "";
}

// A coarse beam (elements of some 20 pixels, so blends show) bent far enough
// that the two meshes stand apart, with three materials to highlight.
PlateSpec beam_spec()
{
    PlateSpec spec;
    spec.nx = 14, spec.ny = 5, spec.materials = 3, spec.load = 16000.0;
    return spec;
}

struct state_case {
    const char* what;
    std::vector<std::string> args;
};

const state_case states[] = {
    {"stress xx with outlines and blends", {"--result", "stress-xx"}},
    {"displacement y, contour lines, no outlines", {"--result", "disp-y", "--edges", "off", "--contours"}},
    {"both meshes as outlines", {"--both", "--outline"}},
    {"lit", {"--lit"}},
    {"axes, prescribed displacements, forces on both meshes", {"--both", "--axes", "--disp", "--forces"}},
    {"material highlight", {"--material", "1"}},
    {"node highlight", {"--node", "17"}},
    {"the line of values", {"--result", "stress-yy", "--line", "1,0.5,9,4.5", "--csv", "v.csv"}},
    {"turned, orthographic", {"--rotate", "20,-25,10", "--ortho", "--result", "strain-I"}},
    {"zoomed in past the edges", {"--zoom", "3", "--result", "stress-xy"}},
    {"outlines where elements are wide enough, a larger picture", {"--edges", "auto", "--size", "200x150", "--zoom", "0.5"}},
};

}  // namespace

// Every state, in each vector format, shows the PNG's colours away from edges.
TEST(VectorPictures, RasterisedTheyShowThePngsColours)
{
    testsupport::ScratchDir dir;
    ASSERT_TRUE(write_plate_model(beam_spec(), dir.path() + "/beam"));
    for (const state_case& s : states) {
        std::string args;
        for (const std::string& a : s.args) args += " " + a;
        std::string messages;
        std::vector<std::string> png_args = {"beam", "-o", "state.png"};
        png_args.insert(png_args.end(), s.args.begin(), s.args.end());
        ASSERT_EQ(run(qdrender_command(png_args), &messages), 0) << s.what << ": " << messages;
        const Image png = read_png("state.png");
        ASSERT_FALSE(png.empty());
        for (const char* ext : {".pdf", ".svg", ".eps"}) {
            const std::string file = std::string("state") + ext;
            std::vector<std::string> vector_args = {"beam", "-o", file};
            vector_args.insert(vector_args.end(), s.args.begin(), s.args.end());
            ASSERT_EQ(run(qdrender_command(vector_args), &messages), 0) << s.what << ext << ": " << messages;
            const Image v = rasterise(file, &messages);
            ASSERT_EQ(v.width, png.width) << s.what << ext << ": " << messages;
            ASSERT_EQ(v.height, png.height) << s.what << ext;
            const comparison c = compare(png, v);
            // Most of the picture lies away from edges, so the check covers it.
            EXPECT_GT(c.inner, png.width * png.height / 2) << s.what << ext;
            EXPECT_EQ(c.inner_off, 0) << s.what << ext << " (" << args << "): " << c.inner_off << " of " << c.inner
                                      << " pixels away from edges differ, first at " << c.first_off;
            EXPECT_EQ(missing_marks(png, v, 320), "") << s.what << ext;
        }
    }
}

// The numbers of the colour scale and its title are text: pdftotext reads
// them from the PDF, the SVG holds them as <text>; the files open without a
// warning from pdfinfo, xmllint and Ghostscript.
TEST(VectorPictures, TheScaleIsTextAndTheFilesOpenCleanly)
{
    testsupport::ScratchDir dir;
    PlateSpec spec;
    spec.linear_xx = true;  // stress xx from 0 at the clamped edge to the load's end value
    ASSERT_TRUE(write_plate_model(spec, dir.path() + "/plate"));
    std::string out;
    ASSERT_EQ(run(qdrender_command({"plate", "--result", "stress-xx", "-o", "p.png", "--format", "pdf"}), &out), 1)
        << "a .png name with --format pdf is refused: " << out;
    for (const char* ext : {".pdf", ".svg", ".eps"})
        ASSERT_EQ(run(qdrender_command({"plate", "--result", "stress-xx", "-o", std::string("p") + ext}), &out), 0)
            << out;

    ASSERT_EQ(run("pdftotext -layout p.pdf -", &out), 0) << out;
    std::vector<std::string> words;
    const std::regex word("\\S+");
    for (std::sregex_iterator i(out.begin(), out.end(), word), end; i != end; ++i) words.push_back(i->str());
    // The stretch's stress xx runs from 0 to 200: the scale's nine boundaries.
    const std::vector<std::string> labels = {"2.000e+02", "1.750e+02", "1.500e+02", "1.250e+02", "1.000e+02",
                                             "7.500e+01", "5.000e+01", "2.500e+01", "0.000e+00"};
    std::vector<std::string> expected = {"stress", "XX"};
    expected.insert(expected.end(), labels.begin(), labels.end());
    EXPECT_EQ(words, expected) << out;

    // The SVG holds the same texts, each a <text> element in the PNG's font.
    const std::string svg = testsupport::read_file("p.svg");
    std::vector<std::string> texts;
    const std::regex text_element("<text[^>]*font-family=\"DejaVu Sans Mono[^\"]*\"[^>]*>([^<]*)</text>");
    for (std::sregex_iterator i(svg.begin(), svg.end(), text_element), end; i != end; ++i) {
        std::string t = (*i)[1].str();
        t.erase(0, t.find_first_not_of(' '));
        t.erase(t.find_last_not_of(' ') + 1);
        if (!t.empty()) texts.push_back(t);
    }
    expected = {"stress XX"};
    expected.insert(expected.end(), labels.begin(), labels.end());
    EXPECT_EQ(texts, expected);

    // The font of the PNG, embedded (a subset) with its characters' codes.
    ASSERT_EQ(run("pdffonts p.pdf", &out), 0) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("\n[A-Z]{6}\\+DejaVuSansMono +TrueType +WinAnsi +yes yes yes "))) << out;

    ASSERT_EQ(run("pdfinfo p.pdf", &out), 0) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("\nPages: +1\n"))) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    EXPECT_EQ(out.find("Syntax"), std::string::npos) << out;
    // The mesh's 320 x 320 pixels and the scale's 170 beside them, a point each.
    EXPECT_TRUE(std::regex_search(out, std::regex("\nPage size: +490 x 320 pts\n"))) << out;
    ASSERT_EQ(run("xmllint --noout p.svg", &out), 0) << out;
    EXPECT_EQ(out, "");
    ASSERT_EQ(run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage p.eps", &out), 0) << out;
    EXPECT_EQ(out, "");
    EXPECT_EQ(testsupport::read_file("p.eps").rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u);
}

// The plot along a line in vector formats matches the PNG plot, texts and all.
TEST(VectorPictures, ThePlotAlongALineToo)
{
    testsupport::ScratchDir dir;
    ASSERT_TRUE(write_plate_model(beam_spec(), dir.path() + "/beam"));
    std::string out;
    const std::vector<std::string> line = {"beam", "--result", "stress-xx", "--line", "0,1,10,4", "--plot"};
    std::vector<std::string> args = line;
    args.push_back("plot.png");
    ASSERT_EQ(run(qdrender_command(args), &out), 0) << out;
    const Image png = read_png("plot.png");
    for (const char* ext : {".pdf", ".svg", ".eps"}) {
        args = line;
        args.push_back(std::string("plot") + ext);
        ASSERT_EQ(run(qdrender_command(args), &out), 0) << out;
        const Image v = rasterise(std::string("plot") + ext, &out);
        ASSERT_EQ(v.width, png.width) << ext << ": " << out;
        ASSERT_EQ(v.height, png.height) << ext;
        const comparison c = compare(png, v);
        EXPECT_GT(c.inner, png.width * png.height / 2) << ext;
        EXPECT_EQ(c.inner_off, 0) << ext << ": " << c.inner_off << " differ, first at " << c.first_off;
    }
    ASSERT_EQ(run("pdftotext plot.pdf -", &out), 0);
    EXPECT_NE(out.find("stress XX"), std::string::npos) << out;
    EXPECT_NE(testsupport::read_file("plot.svg").find("<text"), std::string::npos);
}

// Requests that cannot be met say why, exit 1 and leave no file behind.
TEST(VectorPictures, BadRequestsWriteNothing)
{
    testsupport::ScratchDir dir;
    PlateSpec spec;
    ASSERT_TRUE(write_plate_model(spec, dir.path() + "/plate"));
    testsupport::write_file("not-a-folder", "x");
    struct bad {
        std::vector<std::string> args;
        const char* message;
    };
    const bad cases[] = {
        {{"plate", "-o", "v.xyz"},
         "qdrender: -o v.xyz: \".xyz\" is not a picture format I write; end it in .png, .pdf, .svg or .eps, or give "
         "--format png|pdf|svg|eps\n"},
        {{"plate", "-o", "picture"},
         "qdrender: -o picture: the name has no picture extension; end it in .png, .pdf, .svg or .eps, or give "
         "--format png|pdf|svg|eps\n"},
        {{"plate", "-o", "v.svg", "--format", "eps"},
         "qdrender: -o v.svg: the name ends in .svg, and --format asks for eps\n"},
        {{"plate", "--line", "0,1,10,4", "--plot", "plot.jpg"},
         "qdrender: --plot plot.jpg: \".jpg\" is not a picture format I write; end it in .png, .pdf, .svg or .eps, "
         "or give --format png|pdf|svg|eps\n"},
        {{"plate", "-o", "missing/v.pdf"}, nullptr},
        {{"plate", "-o", "not-a-folder/v.svg"}, nullptr},
        {{"plate", "-o", "not-a-folder/v.eps"}, nullptr},
    };
    const auto before = std::distance(fs::directory_iterator("."), fs::directory_iterator());
    for (const bad& b : cases) {
        std::string out;
        EXPECT_EQ(run(qdrender_command(b.args), &out), 1) << b.args[2];
        if (b.message != nullptr)
            EXPECT_EQ(out, b.message);
        else
            EXPECT_EQ(out.rfind("qdrender: cannot write " + b.args[2] + ": ", 0), 0u) << out;
        EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), before) << b.args[2];
    }
    // --format names the format of a name without a picture extension.
    std::string out;
    ASSERT_EQ(run(qdrender_command({"plate", "-o", "picture", "--format", "pdf"}), &out), 0) << out;
    EXPECT_EQ(testsupport::read_file("picture").rfind("%PDF-", 0), 0u);
}

// In the viewer, "P" saves Screen.pdf of what the mesh window shows (the
// same picture as Screen.png of "Y"), and "y" in the line window saves
// Line.pdf beside Line.png.
TEST(VectorPictures, TheWindowsSaveTheirPdfs)
{
    e2e::Session s;
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.write_model(beam_spec(), "beam"));
    ASSERT_TRUE(s.start()) << s.error();
    s.send("beam\n");
    const e2e::WindowId mesh = s.wait_for_window("TELDRA");
    ASSERT_NE(mesh, 0u);
    ASSERT_TRUE(s.wait_drawn(mesh));
    std::size_t from = s.output().size();
    ASSERT_TRUE(s.keys(mesh, {"exclam", "C", "x", "Y", "P"}));
    ASSERT_TRUE(s.wait_for_output(" Screen.pdf saved\n", 10s, from));
    ASSERT_TRUE(s.wait_for_file("Screen.png"));
    const Image png = read_png(s.path("Screen.png"));
    std::string messages;
    const Image pdf = rasterise(s.path("Screen.pdf"), &messages);
    ASSERT_EQ(pdf.width, png.width) << messages;
    ASSERT_EQ(pdf.height, png.height);
    const comparison c = compare(png, pdf);
    EXPECT_GT(c.inner, png.width * png.height / 2);
    EXPECT_EQ(c.inner_off, 0) << c.inner_off << " differ, first at " << c.first_off;
    EXPECT_EQ(missing_marks(png, pdf, png.width), "");

    // A line across the beam, then "y" in its window.
    from = s.output().size();
    ASSERT_TRUE(s.key(mesh, "L"));
    ASSERT_TRUE(s.wait_for_output("(Esc cancels)\n", 10s, from));
    ASSERT_TRUE(s.click(mesh, 110, 150));
    ASSERT_TRUE(s.wait_for_output(" Line: click its second end\n", 10s, from));
    ASSERT_TRUE(s.click(mesh, 220, 175));
    ASSERT_TRUE(s.wait_for_output("points along the line", 10s, from));
    const e2e::WindowId plot = s.wait_for_window("TELDRA Line");
    ASSERT_NE(plot, 0u);
    ASSERT_TRUE(s.wait_drawn(plot));
    ASSERT_TRUE(s.key(plot, "y"));
    ASSERT_TRUE(s.wait_for_output(" Line.png saved\n Line.pdf saved\n", 10s, from));
    std::string info;
    ASSERT_EQ(run("pdfinfo " + s.path("Line.pdf"), &info), 0) << info;
    const auto [w, h] = s.window_size(plot);
    EXPECT_TRUE(std::regex_search(info, std::regex("\nPage size: +" + std::to_string(w) + " x " + std::to_string(h) +
                                                   " pts\n")))
        << info;
    ASSERT_EQ(run("pdftotext " + s.path("Line.pdf") + " -", &info), 0);
    EXPECT_NE(info.find("stress XX"), std::string::npos) << info;
    // Its lines and curve where Line.png has them (the window's texts are in its stroke font).
    const Image line_png = read_png(s.path("Line.png"));
    const Image line_pdf = rasterise(s.path("Line.pdf"), &messages);
    ASSERT_EQ(line_pdf.width, line_png.width);
    const comparison l = compare(line_png, line_pdf);
    EXPECT_EQ(l.inner_off, 0) << l.inner_off << " differ, first at " << l.first_off;
    s.key(mesh, "Escape");
    EXPECT_EQ(s.wait_exit(), 0);
}

// --result all writes one vector picture per component, named as the PNGs
// are, with the format's extension where the name has none.
TEST(VectorPictures, EveryResultGetsItsOwnFile)
{
    testsupport::ScratchDir dir;
    ASSERT_TRUE(write_plate_model(PlateSpec{}, dir.path() + "/plate"));
    std::string out;
    ASSERT_EQ(run(qdrender_command({"plate", "--result", "all", "-o", "pics.eps"}), &out), 0) << out;
    ASSERT_EQ(run(qdrender_command({"plate", "--result", "all", "-o", "shots", "--format", "svg"}), &out), 0) << out;
    for (const char* r : {"strain-xx", "strain-II", "stress-xy", "disp-y"}) {
        EXPECT_EQ(testsupport::read_file(std::string("pics-") + r + ".eps").rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u) << r;
        const std::string svg = testsupport::read_file(std::string("shots-") + r + ".svg");
        EXPECT_NE(svg.find("<svg"), std::string::npos) << r;
    }
    // Each holds its own component's scale.
    EXPECT_NE(testsupport::read_file("shots-disp-y.svg").find(">disp Y</text>"), std::string::npos);
    EXPECT_NE(testsupport::read_file("shots-stress-I.svg").find(">stress I</text>"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2 + 24);
}

// Elements whose corners lie in three bands (a coarse bent plate): blends
// over three colours, a triangle shading in PDF and EPS, in SVG (which has
// none) an embedded picture; all three show the PNG's colours.
TEST(VectorPictures, BlendsOverThreeBands)
{
    testsupport::ScratchDir dir;
    PlateSpec spec;
    spec.nx = 3, spec.ny = 1;
    ASSERT_TRUE(write_plate_model(spec, dir.path() + "/coarse"));
    std::string out;
    ASSERT_EQ(run(qdrender_command({"coarse", "--result", "stress-xx", "-o", "c.png"}), &out), 0) << out;
    const Image png = read_png("c.png");
    for (const char* ext : {".pdf", ".svg", ".eps"}) {
        const std::string file = std::string("c") + ext;
        ASSERT_EQ(run(qdrender_command({"coarse", "--result", "stress-xx", "-o", file}), &out), 0) << out;
        const Image v = rasterise(file, &out);
        ASSERT_EQ(v.width, png.width) << ext << ": " << out;
        const comparison c = compare(png, v);
        EXPECT_GT(c.inner, png.width * png.height / 2) << ext;
        EXPECT_EQ(c.inner_off, 0) << ext << ": " << c.inner_off << " differ, first at " << c.first_off;
    }
    ASSERT_EQ(run("pdfimages -list c.pdf", &out), 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << "a header of two lines and no picture: " << out;
    EXPECT_NE(testsupport::read_file("c.svg").find("<image"), std::string::npos);
}
