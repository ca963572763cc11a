// The end of a post file's title that names its step, as the converters
// write it and the viewer reads it back; and the labels of the viewer's
// modal files, taken from their titles where these say the step.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "model/step_title.h"
#include "model/steps.h"
#include "tests/support/support.h"

namespace {

using testsupport::ScratchDir;
using testsupport::write_file;

// A title and the label it gives ("" for none).
struct title_case {
    const char* title;
    int k, n;
    const char* label;
};

const title_case title_cases[] = {
    {"beam.pvd: step 3 of 12, t = 0.75", 3, 12, "step 3 of 12, t = 0.75"},
    {"beam.pvd: step 2 of 3", 2, 3, "step 2 of 3"},
    {"CalculiX job plate, step 2: mode 2 of 6, 12.3456789 Hz", 2, 6, "mode 2 of 6, 12.3457 Hz"},
    {"CalculiX job plate, step 1: mode 4 of 4, factor 3.21", 4, 4, "mode 4 of 4, factor 3.21"},
    {"CalculiX job plate, step 1: mode 1 of 2, factor -1.5e-07", 1, 2, "mode 1 of 2, factor -1.5e-07"},
    // Times as the writers print them: nine digits, shown to six.
    {"a: step 1 of 2, t = 0.100000001", 1, 2, "step 1 of 2, t = 0.1"},
    {"a: step 10 of 10, t = 1e+30", 10, 10, "step 10 of 10, t = 1e+30"},
    // WHAT may hold ": " of its own; the last one counts.
    {"run: 2 (mode 2): step 2 of 3, t = 2", 2, 3, "step 2 of 3, t = 2"},
    // Anything else names no step.
    {"Plate with three modes", 0, 0, ""},
    {"", 0, 0, ""},
    {"CalculiX job x, step 2, mode 2 of 6, frequency 12.35 cycles/time", 0, 0, ""},
    {"a: mode 2 of 6", 0, 0, ""},                   // a mode names its frequency or factor
    {"a: step 2 of 3, t = ", 0, 0, ""},
    {"a: step 2 of 3, t = 0.5s", 0, 0, ""},
    {"a: step 2 of 3, t = nan", 0, 0, ""},
    {"a: mode 2 of 6, 12.35 Hz extra", 0, 0, ""},
    {"a: mode 2 of 6, 12.35", 0, 0, ""},
    {"a: step 4 of 3, t = 1", 0, 0, ""},             // K beyond N
    {"a: step 0 of 3", 0, 0, ""},
    {"a: step 02 of 3", 0, 0, ""},
    {"a: step -1 of 3", 0, 0, ""},
    {"a: step 2 of 99999999999", 0, 0, ""},          // N out of range
    {"a:step 2 of 3", 0, 0, ""},
    {"a: Step 2 of 3", 0, 0, ""},
};

}  // namespace

TEST(StepTitle, TitlesGiveTheirStepsLabelOrNone)
{
    for (const title_case& c : title_cases) {
        SCOPED_TRACE(c.title);
        const std::optional<titled_step> t = step_of_title(c.title);
        if (*c.label == '\0') {
            EXPECT_FALSE(t.has_value()) << t->label;
            continue;
        }
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->k, c.k);
        EXPECT_EQ(t->n, c.n);
        EXPECT_EQ(t->label, c.label);
    }
}

TEST(StepTitle, WhatTheWritersEndTitlesWithReadsBack)
{
    EXPECT_EQ(step_title_end(step_kind::plain, 2, 3, 7.5), "step 2 of 3");
    EXPECT_EQ(step_title_end(step_kind::time, 3, 12, 0.75), "step 3 of 12, t = 0.75");
    EXPECT_EQ(step_title_end(step_kind::frequency, 2, 6, 81614.77848), "mode 2 of 6, 81614.7785 Hz");
    EXPECT_EQ(step_title_end(step_kind::buckling, 1, 4, 3.21), "mode 1 of 4, factor 3.21");
    EXPECT_EQ(step_of_title("x: " + step_title_end(step_kind::frequency, 2, 6, 81614.77848))->label,
              "mode 2 of 6, 81614.8 Hz");
    EXPECT_EQ(step_of_title("x: " + step_title_end(step_kind::time, 1, 1, 0.1))->label, "step 1 of 1, t = 0.1");
}

// Each step's label from the first line of its own file, where that names
// this place in this series; "mode K of N" otherwise.
TEST(StepTitle, ModalFilesAreLabelledByTheirTitles)
{
    ScratchDir dir;
    write_file("s.mod-1.oqd", "s.pvd: step 1 of 4, t = 0.25\n1 4 1 4 1\n");
    write_file("s.mod-2.oqd", "s.pvd: step 2 of 4, t = 0.5\r\n1 4 1 4 1\r\n");
    write_file("s.mod-3.oqd", "s.pvd: step 2 of 4, t = 0.75\n");          // another place
    write_file("s.mod-4.oqd", "s.pvd: step 4 of 5, t = 1\n");             // another series
    write_file("s.mod-6.oqd", "Modes of a plate\n");
    const std::unique_ptr<step_series> four = modal_file_steps("s", 4);
    const char* const of_four[] = {"step 1 of 4, t = 0.25", "step 2 of 4, t = 0.5", "mode 3 of 4", "mode 4 of 4"};
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(four->label(k), of_four[k - 1]) << k;
    // Six steps: titles saying "of 4" name another series; mode 5 has no file.
    const std::unique_ptr<step_series> six = modal_file_steps("s", 6);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(six->label(k), "mode " + std::to_string(k) + " of 6") << k;
    // A title longer than a title line may be names no step; a title line
    // of 511 characters does.
    write_file("l.mod-1.oqd", std::string(500, 'x') + ": step 1 of 1\n");
    write_file("l.mod-2.oqd", std::string(498, 'x') + ": step 2 of 2\n");
    EXPECT_EQ(modal_file_steps("l", 1)->label(1), "mode 1 of 1");
    EXPECT_EQ(modal_file_steps("l", 2)->label(2), "step 2 of 2");
    // A named pipe in a mode file's place is not waited for.
    ASSERT_EQ(mkfifo("p.mod-1.oqd", 0600), 0);
    EXPECT_EQ(modal_file_steps("p", 1)->label(1), "mode 1 of 1");
}
