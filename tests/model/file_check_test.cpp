// Which files the typed name leads to, what is said on the way, and the flags.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "model/file_check.h"
#include "model/model_store.h"
#include "tests/support/support.h"

namespace {

// Runs filecheck over a table of typed names and compares everything it leaves behind. For each
// row the test creates the listed files in a scratch folder, sets the global mode count and flags,
// feeds the answer to the console, and then checks the printed text, the resolved input name, the
// files opened and the flags. Those globals are shared with the rest of the program, so they are
// set before every call and the count and both file flags are put back at the end.
struct Resolution {
    const char* what;
    std::vector<std::string> files;  // present in the folder; a trailing "/" makes a folder, "|" a named pipe
    std::string typed;
    // Copied to mode_count before the call. In the rows with 0, typing an input name brings no
    // mode question; in the others it does.
    int modes;
    std::string answer;  // console input for the mode question
    // The complete output, compared exactly, including the spaces and line ends around names.
    std::string console;
    std::string input_name;  // resolved input name
    std::string opened_input, opened_post;  // "" = not opened
    // In these rows each file flag is 1 exactly when the matching file was opened. The mode can
    // stay nonzero without a file: answering 5 when beam.mod-5.oqd is absent leaves chosen_mode 5
    // and post_flag 0.
    int input_flag, post_flag, chosen_mode;
};

const std::string kModePrompt =
    "This seems to be modal analysis data. \nWhat mode would you like to see?(Choose number or \n"
    "choose 0 for linear algebra file) \n";

// Pads on the left to 30 characters, so "beam.oqd" gets 22 spaces, and leaves longer names whole.
// The size test must come first, because 30 - s.size() is unsigned and would wrap to a huge count
// for a longer name.
std::string w30(const std::string& s) { return std::string(s.size() < 30 ? 30 - s.size() : 0, ' ') + s; }

TEST(FileCheck, TableOfNames)
{
    const std::string long_name = "a_model_name_longer_than_thirty_characters";
    // The shortening rows count from the whole typed name. "beam.mod-3.oqd" has 14 characters, and
    // 10 fewer leave "beam"; "beam.mod-12.oqd" has 15, so 10 fewer give "beam." and only 11 give
    // "beam". The row that has both "beam." and "beam" pins the order of the attempts. Typing a
    // post file name asks no mode question and leaves chosen_mode at 0, even for a mode file.
    // Answers that are negative, not a number or absent fall back to the linear post file, also
    // with mode 0.
    const Resolution cases[] = {
        {"input typed, post present", {"beam", "beam.oqd"}, "beam", 0, "", "", "beam", "beam", "beam.oqd", 1, 1, 0},
        {"input typed, no post", {"beam"}, "beam", 0, "", "There is no post file " + w30("beam.oqd") + "\n", "beam",
         "beam", "", 1, 0, 0},
        {"post typed, input present", {"beam", "beam.oqd"}, "beam.oqd", 0, "", "name " + w30("beam") + "\n ", "beam",
         "beam", "beam.oqd", 1, 1, 0},
        {"post typed, no input", {"beam.oqd"}, "beam.oqd", 0, "",
         "name " + w30("beam") + "\n There is no input file " + w30("beam") + "\n", "beam", "", "beam.oqd", 0, 1, 0},
        {"mode 3 post typed, modal: 10 shorter", {"beam", "beam.mod-3.oqd"}, "beam.mod-3.oqd", 4, "",
         "name " + w30("beam.mod-3") + "\n ", "beam", "beam", "beam.mod-3.oqd", 1, 1, 0},
        {"mode 3 post typed, linear header: no shortening", {"beam", "beam.mod-3.oqd"}, "beam.mod-3.oqd", 0, "",
         "name " + w30("beam.mod-3") + "\n There is no input file " + w30("beam.mod-3") + "\n", "beam.mod-3", "",
         "beam.mod-3.oqd", 0, 1, 0},
        {"mode 12: 10 shorter first", {"beam.", "beam", "beam.mod-12.oqd"}, "beam.mod-12.oqd", 20, "",
         "name " + w30("beam.mod-12") + "\n ", "beam.", "beam.", "beam.mod-12.oqd", 1, 1, 0},
        {"mode 12: then 11 shorter", {"beam", "beam.mod-12.oqd"}, "beam.mod-12.oqd", 20, "",
         "name " + w30("beam.mod-12") + "\n ", "beam", "beam", "beam.mod-12.oqd", 1, 1, 0},
        {"mode 123: 12 shorter", {"beam", "beam.mod-123.oqd"}, "beam.mod-123.oqd", 200, "",
         "name " + w30("beam.mod-123") + "\n ", "beam", "beam", "beam.mod-123.oqd", 1, 1, 0},
        {"shortening stops at length 0", {"b.mod-1.oqd"}, "b.mod-1.oqd", 3, "",
         "name " + w30("b.mod-1") + "\n There is no input file " + w30("b") + "\n", "b", "", "b.mod-1.oqd", 0, 1, 0},
        {"modal, mode 7", {"beam", "beam.mod-7.oqd"}, "beam", 9, "7\n",
         kModePrompt + "This is the post file: " + w30("beam.mod-7.oqd") + "\n", "beam", "beam", "beam.mod-7.oqd", 1,
         1, 7},
        {"modal, mode 0", {"beam", "beam.oqd"}, "beam", 9, "0\n", kModePrompt, "beam", "beam", "beam.oqd", 1, 1, 0},
        {"modal, mode 12", {"beam", "beam.mod-12.oqd"}, "beam", 20, " 12\n",
         kModePrompt + "This is the post file: " + w30("beam.mod-12.oqd") + "\n", "beam", "beam", "beam.mod-12.oqd",
         1, 1, 12},
        {"modal, mode 123", {"beam", "beam.mod-123.oqd"}, "beam", 200, "123\n",
         kModePrompt + "This is the post file: " + w30("beam.mod-123.oqd") + "\n", "beam", "beam",
         "beam.mod-123.oqd", 1, 1, 123},
        {"modal, four-digit mode", {"beam", "beam.mod-1234.oqd"}, "beam", 2000, "1234\n",
         kModePrompt + "This is the post file: " + w30("beam.mod-1234.oqd") + "\n", "beam", "beam",
         "beam.mod-1234.oqd", 1, 1, 1234},
        {"modal, mode file missing", {"beam"}, "beam", 9, "5\n",
         kModePrompt + "This is the post file: " + w30("beam.mod-5.oqd") + "\nThere is no post file " +
             w30("beam.mod-5.oqd") + "\n",
         "beam", "beam", "", 1, 0, 5},
        {"modal, negative mode", {"beam", "beam.oqd"}, "beam", 9, "-3\n",
         kModePrompt + "There is no mode -3; showing the linear post file.\n", "beam", "beam", "beam.oqd", 1, 1, 0},
        {"modal, a word for the mode", {"beam", "beam.oqd"}, "beam", 9, "seven\n",
         kModePrompt + "\"seven\" is not a mode number; showing the linear post file.\n", "beam", "beam", "beam.oqd",
         1, 1, 0},
        {"modal, end of input", {"beam", "beam.oqd"}, "beam", 9, "",
         kModePrompt + "No mode number given; showing the linear post file.\n", "beam", "beam", "beam.oqd", 1, 1, 0},
        {"short name is an input name", {"oqd", "oqd.oqd"}, "oqd", 0, "", "", "oqd", "oqd", "oqd.oqd", 1, 1, 0},
        {"long names used whole", {long_name, long_name + ".oqd"}, long_name + ".oqd", 0, "",
         "name " + long_name + "\n ", long_name, long_name, long_name + ".oqd", 1, 1, 0},
        {"long name, no post", {long_name}, long_name, 0, "",
         "There is no post file " + long_name + ".oqd\n", long_name, long_name, "", 1, 0, 0},
        // Only regular files are read: anything else is refused at once, saying what it is.
        {"post file a named pipe", {"beam", "beam.oqd|"}, "beam", 0, "",
         "beam.oqd is a named pipe, not a data file\nThere is no post file " + w30("beam.oqd") + "\n", "beam",
         "beam", "", 1, 0, 0},
        {"input file a folder", {"beam/", "beam.oqd"}, "beam.oqd", 0, "",
         "name " + w30("beam") + "\n beam is a folder, not a data file\nThere is no input file " + w30("beam") + "\n",
         "beam", "", "beam.oqd", 0, 1, 0},
        {"mode file a named pipe", {"beam", "beam.mod-2.oqd|"}, "beam", 3, "2\n",
         kModePrompt + "This is the post file: " + w30("beam.mod-2.oqd") +
             "\nbeam.mod-2.oqd is a named pipe, not a data file\nThere is no post file " + w30("beam.mod-2.oqd") +
             "\n",
         "beam", "beam", "", 1, 0, 2},
    };
    for (const Resolution& c : cases) {
        // Adds the row's description to any failure below, which would otherwise show only the
        // shared line.
        SCOPED_TRACE(c.what);
        // Made anew for each row, so files of an earlier row cannot be found by a later one.
        testsupport::ScratchDir dir;
        for (const std::string& f : c.files) {
            // Cuts off the marker, turning "beam.oqd|" into "beam.oqd". Plain files carry no
            // marker and are written under f itself.
            const std::string name = f.substr(0, f.size() - 1);
            // Nothing ever writes to the named pipe, so an ordinary blocking open for reading
            // would hang the test here instead of failing it.
            if (f.back() == '/')
                ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
            else if (f.back() == '|')
                ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
            else
                testsupport::write_file(f, "x\n");
        }
        mode_count = c.modes;
        // Both flags start at 1, so a 0 expected by a row can only come from the call itself.
        input_flag = 1;
        post_flag = 1;
        chosen_mode = 0;
        std::string input_name;
        // Null beforehand, so a file that is not opened compares as the empty name in the table.
        DataFile* in = nullptr;
        DataFile* post = nullptr;
        int result = 0;
        // An empty answer puts the console at its end at once, which is what the end of input row
        // relies on.
        std::string out = testsupport::run_with_console(
            c.answer, [&] { result = filecheck(&input_name, c.typed, &in, &post, ".oqd"); });
        // The result is 1 in every row, also when one of the two files is missing; each row opens
        // at least one.
        EXPECT_EQ(result, 1);
        EXPECT_EQ(out, c.console);
        EXPECT_EQ(input_name, c.input_name);
        EXPECT_EQ(in ? in->name() : "", c.opened_input);
        EXPECT_EQ(post ? post->name() : "", c.opened_post);
        EXPECT_EQ(input_flag, c.input_flag);
        EXPECT_EQ(post_flag, c.post_flag);
        EXPECT_EQ(chosen_mode, c.chosen_mode);
        // The opened files belong to the caller. The checks above are EXPECT, not ASSERT, so a
        // mismatch still reaches these lines, and deleting a null pointer does nothing.
        delete in;
        delete post;
    }
    // Later tests in the same program read these globals too, so the last row's values must not
    // linger.
    mode_count = 0;
    input_flag = post_flag = 1;
}

}  // namespace
