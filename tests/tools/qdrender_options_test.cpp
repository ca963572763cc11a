// qdrender's option table: what each command line fills in, and the table
// reaching --help and the README.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meshview/view_state.h"
#include "tests/support/support.h"
#include "tools/qdrender/render_job.h"

namespace {

// Feeds argument lists to parse_command_line and compares the filled render_job, or the exact
// error text, with what is expected. Lists that must parse go through the helper parsed, which
// fails the test with the parser's message and still returns the job. Lists that must fail call
// the parser directly, since the test needs the error text itself. The last two tests leave the
// parser aside: one pins how a component's name enters a picture's file name, the other looks up
// the rows of option_rows and result_names in the help text and the option rows also in the
// README.
render_job parsed(const std::vector<std::string>& args)
{
    render_job job;
    std::string error;
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value and do not compile in a
    // function that returns a job. After a failure the caller goes on with whatever was filled in.
    EXPECT_TRUE(parse_command_line(args, job, &error)) << error;
    return job;
}

}  // namespace

TEST(QdrenderOptions, CommandLinesFillTheJob)
{
    render_job j = parsed({"beam", "--size", "640x480", "--rotate", "30,0,-15.5", "--amplify", "2.5", "--both",
                           "--outline", "-o", "out.png"});
    EXPECT_EQ(j.name, "beam");
    EXPECT_EQ(j.output, "out.png");
    EXPECT_EQ(j.width, 640);
    EXPECT_EQ(j.height, 480);
    // ASSERT stops the test here when no angles were stored, because dereferencing an empty
    // optional is undefined.
    ASSERT_TRUE(j.rotate.has_value());
    // Exact comparison works since 30, 0, -15.5 and the 2.5 below are sums of powers of two and
    // lose nothing in binary.
    EXPECT_EQ(*j.rotate, (std::array<double, 3>{30.0, 0.0, -15.5}));
    EXPECT_EQ(j.amplify, 2.5);
    EXPECT_EQ(j.meshes, mesh_choice::both);
    EXPECT_TRUE(j.outline);
    // Nothing in the arguments mentions a legend or a mode, so this line and the next pin the
    // defaults: legend on, mode unset.
    EXPECT_TRUE(j.legend);
    EXPECT_FALSE(j.mode.has_value());

    // The later of two choices wins, as with keys pressed in turn.
    j = parsed({"-o", "x.png", "--node", "4", "--element", "7", "--result", "all", "--result", "disp-y", "beam.oqd"});
    // The name may follow the options, and it keeps its .oqd at this stage.
    EXPECT_EQ(j.name, "beam.oqd");
    // --node and --element share one highlight, a code and a number, so --element 7 replaces both
    // parts of --node 4.
    EXPECT_EQ(j.highlight_code, code_element);
    EXPECT_EQ(j.highlight_number, 7);
    // A named component after "all" must clear the flag as well as leave a single entry in
    // results.
    EXPECT_FALSE(j.all_results);
    ASSERT_EQ(j.results.size(), 1u);
    // results holds indices into result_names; going through the table keeps the test independent
    // of the row order.
    EXPECT_STREQ(result_names[j.results[0]].name, "disp-y");
    EXPECT_TRUE(parsed({"beam", "--result", "all", "-o", "x.png"}).all_results);

    // --step K is the mode question's answer K, as --mode K; auto replaces a factor given before it.
    j = parsed({"modal", "--amplify", "3", "--amplify", "auto", "--step", "2", "-o", "x.png"});
    EXPECT_EQ(j.mode, 2);
    // mode_option keeps the spelling that was used, so --step and --mode stay distinguishable
    // although both fill mode.
    EXPECT_STREQ(j.mode_option, "--step");
    // The flag and the factor exclude each other: 3 then auto leaves the flag set and the optional
    // empty, while auto then 0.5, further down, clears the flag and stores 0.5.
    EXPECT_TRUE(j.amplify_auto);
    EXPECT_FALSE(j.amplify.has_value());
    j = parsed({"modal", "--amplify", "auto", "--amplify", "0.5", "--mode", "3", "-o", "x.png"});
    EXPECT_EQ(j.mode, 3);
    EXPECT_STREQ(j.mode_option, "--mode");
    EXPECT_FALSE(j.amplify_auto);
    EXPECT_EQ(j.amplify, 0.5);
}

TEST(QdrenderOptions, LineOptionsNeedNoPicture)
{
    // Covers the number forms an end may take: -1e1 must give -10, and +2.5 has a leading plus,
    // which std::from_chars by itself does not accept.
    const render_job j = parsed({"beam", "--line", "0,2.5,-1e1,+2.5", "--points", "101", "--csv", "v.csv"});
    ASSERT_TRUE(j.line.has_value());
    EXPECT_EQ(j.line->x0, 0.0);
    EXPECT_EQ(j.line->y0, 2.5);
    EXPECT_EQ(j.line->x1, -10.0);
    EXPECT_EQ(j.line->y1, 2.5);
    EXPECT_EQ(j.points, 101);
    EXPECT_EQ(j.csv, "v.csv");
    // With a line given, --csv is output enough and the picture name may stay empty; the next
    // check shows the same for --plot.
    EXPECT_TRUE(j.output.empty());
    EXPECT_EQ(parsed({"beam", "--line", "0,0,1,1", "--plot", "p.png"}).plot, "p.png");
    // The line alone on the picture.
    const render_job drawn = parsed({"beam", "--line", "0,0,1,1", "-o", "x.png"});
    EXPECT_TRUE(drawn.line.has_value());
    EXPECT_EQ(drawn.output, "x.png");
    EXPECT_TRUE(drawn.csv.empty() && drawn.plot.empty());
    // -h as --help, wherever it stands.
    EXPECT_TRUE(parsed({"beam", "-h"}).help);
}

TEST(QdrenderOptions, BadValuesNameTheOptionAndWhatItTakes)
{
    struct bad_case {
        std::vector<std::string> args;
        std::string error;
    };
    // Cases about one bad value are complete in other respects, so a missing name or output cannot
    // be the reason for the failure. Several sit on a limit: --points takes 2 to 1000000, so 1 and
    // 1000001 must fail. 99999999999 does not fit a 32-bit int, and nan and inf are spellings that
    // C++ number parsing can accept, yet they are refused here.
    const std::vector<bad_case> cases = {
        {{"beam", "-o", "x.png", "--size", "320"}, "--size needs WIDTHxHEIGHT in pixels, each 1 or more (such as 640x480), not \"320\""},
        {{"beam", "-o", "x.png", "--size", "-5x10"}, "--size needs WIDTHxHEIGHT in pixels, each 1 or more (such as 640x480), not \"-5x10\""},
        {{"beam", "-o", "x.png", "--rotate", "1,2"}, "--rotate needs three angles in degrees, RX,RY,RZ (such as 30,0,-15), not \"1,2\""},
        {{"beam", "-o", "x.png", "--amplify", "-1"}, "--amplify needs a factor of 0 or more or auto, not \"-1\""},
        {{"beam", "-o", "x.png", "--amplify", "nan"}, "--amplify needs a factor of 0 or more or auto, not \"nan\""},
        {{"beam", "-o", "x.png", "--amplify", "Auto"}, "--amplify needs a factor of 0 or more or auto, not \"Auto\""},
        {{"beam", "-o", "x.png", "--step", "0"}, "--step needs a step number of 1 or more, not \"0\""},
        {{"beam", "-o", "x.png", "--step", "two"}, "--step needs a step number of 1 or more, not \"two\""},
        {{"beam", "-o", "x.png", "--node", "1.5"}, "--node needs a whole number of 0 or more, not \"1.5\""},
        {{"beam", "-o", "x.png", "--element", "99999999999"}, "--element needs a whole number of 0 or more, not \"99999999999\""},
        {{"beam", "-o", "x.png", "--node"}, "--node needs a value: --node N"},
        {{"beam", "-o", "x.png", "--edges", "some"}, "--edges needs on, auto or off, not \"some\""},
        {{"beam", "other", "-o", "x.png"}, "one model name only: \"beam\" and \"other\""},
        {{"-o", "x.png"}, "no model name given"},
        {{"beam"}, "no output file given: -o FILE"},
        {{"beam", "-x"}, "unknown option \"-x\""},
        {{"beam", "--csv", "v.csv", "--line", "0,1,2"},
         "--line needs its two ends in model coordinates, X0,Y0,X1,Y1 (such as 0,2.5,10,2.5), not \"0,1,2\""},
        {{"beam", "--csv", "v.csv", "--line", "0,1,2,3,4"},
         "--line needs its two ends in model coordinates, X0,Y0,X1,Y1 (such as 0,2.5,10,2.5), not \"0,1,2,3,4\""},
        {{"beam", "--csv", "v.csv", "--line", "0,1,inf,3"},
         "--line needs its two ends in model coordinates, X0,Y0,X1,Y1 (such as 0,2.5,10,2.5), not \"0,1,inf,3\""},
        {{"beam", "--csv", "v.csv", "--line", "0,0,1,1", "--points", "1"},
         "--points needs a whole number from 2 to 1000000, not \"1\""},
        {{"beam", "--csv", "v.csv", "--line", "0,0,1,1", "--points", "1000001"},
         "--points needs a whole number from 2 to 1000000, not \"1000001\""},
        {{"beam", "--csv", "v.csv"}, "--csv needs a line: --line X0,Y0,X1,Y1"},
        {{"beam", "-o", "x.png", "--plot", "p.png"}, "--plot needs a line: --line X0,Y0,X1,Y1"},
        {{"beam", "-o", "x.png", "--points", "50"}, "--points needs a line: --line X0,Y0,X1,Y1"},
        {{"beam", "--line", "0,0,1,1"}, "--line needs a file to write: -o FILE, --csv FILE or --plot FILE"},
    };
    for (const bad_case& c : cases) {
        // A fresh job and error per case keep one failure from leaking into the next.
        render_job job;
        std::string error;
        EXPECT_FALSE(parse_command_line(c.args, job, &error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

TEST(QdrenderOptions, ResultAllNamesOnePicturePerComponent)
{
    // The component goes in front of the extension, joined by a hyphen.
    EXPECT_EQ(output_for_result("picture.png", "stress-xx"), "picture-stress-xx.png");
    // The dot in run.2 belongs to a directory, so pic counts as having no extension and gets .png.
    EXPECT_EQ(output_for_result("out/run.2/pic", "disp-y"), "out/run.2/pic-disp-y.png");
    // An existing extension keeps its case, and the dot in out.d is again ignored.
    EXPECT_EQ(output_for_result("out.d/pic.PNG", "strain-I"), "out.d/pic-strain-I.PNG");
    // A file name that is nothing but ".png" is taken as a stem, so the component and a new .png
    // follow it.
    EXPECT_EQ(output_for_result("out/.png", "disp-x"), "out/.png-disp-x.png");
}

// Every option of the table is in --help and in the README's table.
TEST(QdrenderOptions, EveryOptionIsDocumented)
{
    const std::string help = help_text();
    const std::string readme = testsupport::read_file(std::string(TELDRA_SOURCE_DIR) + "/README.md");
    for (const option_row& r : option_rows) {
        // The two leading spaces tie the match to an indented entry of the help. A row with value
        // N is sought as its name, a space and N; a row whose value is null is sought by name
        // alone.
        EXPECT_NE(help.find(std::string("  ") + r.name + (r.value ? std::string(" ") + r.value : "")),
                  std::string::npos)
            << r.name;
        // Only the opening backtick is matched, so the README may put the value inside the same
        // code span.
        EXPECT_NE(readme.find(std::string("`") + r.name), std::string::npos) << r.name << " is not in the README";
    }
    for (const result_name& r : result_names) EXPECT_NE(help.find(r.name), std::string::npos) << r.name;
}
