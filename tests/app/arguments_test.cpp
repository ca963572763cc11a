// teldra's command line: what it answers, what it hands to the window
// toolkit, what it refuses, and that a name on it loads as the typed name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/arguments.h"
#include "app/startup.h"
#include "model/model_store.h"
#include "tests/model/model_fixtures.h"
#include "tests/support/support.h"

namespace {

using testsupport::capture_stdout;
using testsupport::run_with_console;
using testsupport::ScratchDir;
using testsupport::version_text;
using testsupport::write_file;

// One command line without the program name, and what parsing it should give. A status of -1 means
// that the program goes on to start; 0 means that help or the version was the whole answer, and 2
// that the line was refused. The toolkit list leaves out the program name and the closing null.
struct parse_case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> answers;
    bool quiet;
    std::vector<std::string> toolkit;
    const char* err;  // the one line on standard error
};

// The instantiated cases run under the name Cases/ParseArguments, so the plain test further down
// can use ParseArguments as its suite name.
class ParseArguments : public ::testing::TestWithParam<parse_case> {};

TEST_P(ParseArguments, SplitsOursFromTheToolkitsAndRefusesTheRest)
{
    const parse_case& c = GetParam();
    std::vector<std::string> words = {"teldra"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    // The pointers refer to the text inside words, so words must not grow or change size once they
    // are taken.
    for (std::string& w : words) argv.push_back(w.data());
    // Closes the array as argv is closed in main. The count passed on comes from words and leaves
    // this entry out.
    argv.push_back(nullptr);
    teldra_arguments out;
    int status = 0;
    testing::internal::CaptureStderr();
    const std::string printed =
        capture_stdout([&] { status = parse_teldra_arguments(static_cast<int>(words.size()), argv.data(), &out); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    EXPECT_EQ(status, c.status);
    // For help, version and refused lines the contents of out are not part of what is checked, so
    // the lists in those cases are just left empty.
    if (c.status != -1) return;
    EXPECT_EQ(printed, "");
    EXPECT_EQ(out.answers, c.answers);
    EXPECT_EQ(out.quiet, c.quiet);
    // Stops the test here if the list is empty, since back() and the iterators below need entries.
    ASSERT_FALSE(out.toolkit.empty());
    EXPECT_EQ(out.toolkit.back(), nullptr);
    // Takes off the program name in front and the null at the end. With no toolkit options the
    // result is an empty list, as in the case "Nothing".
    std::vector<std::string> toolkit(out.toolkit.begin() + 1, out.toolkit.end() - 1);
    EXPECT_EQ(std::string(out.toolkit[0]), "teldra");
    EXPECT_EQ(toolkit, c.toolkit);
}

const char* const no_err = "";
// An option with a value takes the next word along: ":5" goes to the toolkit with -display and is
// not read as a NAME, while "plate" after it is. Past "--" even "--quiet" is a name. The words are
// taken in order, so --help answers before --bogus is reached and nothing is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseArguments,
    ::testing::Values(
        parse_case{"Nothing", {}, -1, {}, false, {}, no_err},
        parse_case{"Name", {"plate"}, -1, {"plate"}, false, {}, no_err},
        parse_case{"NameAndMode", {"modal", "2"}, -1, {"modal", "2"}, false, {}, no_err},
        parse_case{"QuietAnywhere", {"modal", "--quiet", "2"}, -1, {"modal", "2"}, true, {}, no_err},
        parse_case{"XOptionsGoToTheToolkit",
                   {"-display", ":5", "plate", "-iconic", "-geometry", "100x100+0+0", "-sync"},
                   -1, {"plate"}, false, {"-display", ":5", "-iconic", "-geometry", "100x100+0+0", "-sync"}, no_err},
        parse_case{"NameAfterDoubleDash", {"--", "-odd", "--quiet"}, -1, {"-odd", "--quiet"}, false, {}, no_err},
        parse_case{"DashAloneIsAName", {"-"}, -1, {"-"}, false, {}, no_err},
        parse_case{"UnknownOption", {"plate", "--bogus"}, 2, {}, false, {},
                   "teldra: unknown option \"--bogus\"; teldra --help lists the options\n"},
        parse_case{"UnknownShortOption", {"-q"}, 2, {}, false, {},
                   "teldra: unknown option \"-q\"; teldra --help lists the options\n"},
        parse_case{"ThreeNames", {"a", "1", "b"}, 2, {}, false, {},
                   "teldra: one NAME and one MODE at most, found \"b\" too; teldra --help lists the options\n"},
        parse_case{"DisplayWithoutValue", {"plate", "-display"}, 2, {}, false, {},
                   "teldra: -display needs a value; teldra --help lists the options\n"},
        parse_case{"HelpWinsOverTheRest", {"plate", "--help", "--bogus"}, 0, {}, false, {}, no_err},
        parse_case{"Version", {"--version"}, 0, {}, false, {}, no_err}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseArguments, HelpAndVersionGoToStandardOutput)
{
    std::string w0 = "teldra", w1 = "--version", w2 = "--help";
    char* version[] = {w0.data(), w1.data(), nullptr};
    char* help[] = {w0.data(), w2.data(), nullptr};
    teldra_arguments out;
    EXPECT_EQ(capture_stdout([&] { parse_teldra_arguments(2, version, &out); }),
              version_text("teldra", TELDRA_TEST_VERSION));
    EXPECT_EQ(capture_stdout([&] { parse_teldra_arguments(2, help, &out); }), teldra_help);
}

// The console text of a load: typed, from the command line, and quiet.
std::string load_text(const std::string& typed, const teldra_arguments& args)
{
    // The first argument becomes standard input for the load, and the returned text is what the
    // load printed.
    const std::string text = run_with_console(typed, [&] { load_model_with_answers(args); });
    // Put back after each load, so a quiet one does not affect the text of the next.
    data_echo = 1;
    return text;
}

TEST(NameOnTheCommandLine, GivesTheTextOfTheTypedName)
{
    ScratchDir dir;
    write_file("plate", fixtures::input_file);
    write_file("plate.oqd", fixtures::post_file);
    teldra_arguments none, named, quiet;
    named.answers = {"plate"};
    quiet.answers = {"plate"};
    quiet.quiet = true;
    const std::string typed = load_text("plate\n", none);
    const std::string prompt = "What is the name of the input file containing the \nquad structural data? \n";
    ASSERT_EQ(typed.substr(0, prompt.size()), prompt);
    // Makes sure that the normal text includes the echo of the data; otherwise the quiet text
    // below would prove nothing.
    ASSERT_NE(typed.find("coordinate (5) coordinates"), std::string::npos);
    // Standard input is not read: it would have answered "nothing".
    EXPECT_EQ(load_text("nothing\n", named), typed);
    const std::string summary = " number of elements:2 nodes:6 materials:2 modes:0 dof:12 \n Plane Theory :1 \n";
    // Quiet still prints the question, though nobody has to answer it, and the summary twice.
    EXPECT_EQ(load_text("", quiet), prompt + summary + summary);
    EXPECT_EQ(console_answers.size(), 0u);
}

// A modal model's mode from the command line answers the mode question; a
// mode that no question takes is said and not kept for a later question.
TEST(NameOnTheCommandLine, ModeAnswersTheModeQuestion)
{
    ScratchDir dir;
    // Changes the fourth number of the header, the count of modes, from 0 to 3. The 9 is the
    // length of the text replaced, and the fixture has to contain that text, or replace() throws.
    auto modal = [](std::string file) { return file.replace(file.find("2 6 2 0 1"), 9, "2 6 2 3 1"); };
    write_file("plate", modal(fixtures::input_file));
    write_file("plate.mod-2.oqd", modal(fixtures::post_file));
    teldra_arguments none, named;
    named.answers = {"plate", "2"};
    const std::string typed = load_text("plate 2\n", none);
    ASSERT_NE(typed.find("This is the post file:                plate.mod-2.oqd\n"), std::string::npos) << typed;
    EXPECT_EQ(post_flag, 1);
    // Standard input is empty here, so both the name and the mode must come from the arguments.
    EXPECT_EQ(load_text("", named), typed);
    EXPECT_EQ(chosen_mode, 2);

    write_file("still", fixtures::input_file);
    write_file("still.oqd", fixtures::post_file);
    teldra_arguments spare;
    spare.answers = {"still", "2"};
    const std::string text = load_text("", spare);
    // The spare mode must leave the load itself unchanged: the text begins exactly like a load
    // with the name alone, and the notice is all that follows.
    EXPECT_EQ(text.substr(0, load_text("still\n", none).size()), load_text("still\n", none));
    EXPECT_EQ(text.substr(load_text("still\n", none).size()),
              "The mode 2 of the command line is not used: still has no mode question.\n");
    // A 2 left waiting here would be taken as the answer to the next question asked.
    EXPECT_TRUE(console_answers.empty());
}

}  // namespace
