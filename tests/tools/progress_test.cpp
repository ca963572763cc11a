// The progress line of a long conversion: shown after its delay, rewritten
// in place, blanked at the end; a run shorter than the delay shows nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "model/progress.h"

namespace {

using namespace std::chrono_literals;

std::string contents(std::FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    std::string s;
    int c;
    while ((c = std::fgetc(f)) != EOF) s.push_back(static_cast<char>(c));
    return s;
}

TEST(Progress, ShowsTheStepInPlaceAndBlanksItAtTheEnd)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    {
        Progress p("qd2vtu", f, 0ms, 20ms);
        p.step("reading a long step name");
        std::this_thread::sleep_for(300ms);
        p.step("writing");
        std::this_thread::sleep_for(300ms);
    }
    const std::string s = contents(f);
    std::fclose(f);
    ASSERT_GE(s.size(), 2u);
    EXPECT_EQ(s.find('\n'), std::string::npos) << s;
    EXPECT_EQ(s.rfind("\rqd2vtu: reading a long step name, 0.", 0), 0u) << s;
    // The shorter line covers the rest of the longer one with blanks.
    const std::size_t longest = std::string("qd2vtu: reading a long step name, 0.0 s").size();
    const std::size_t writing = s.find("\rqd2vtu: writing, 0.");
    ASSERT_NE(writing, std::string::npos) << s;
    EXPECT_EQ(s.find('\r', writing + 1) - writing - 1, longest) << s;
    EXPECT_EQ(s.substr(s.size() - longest - 2), "\r" + std::string(longest, ' ') + "\r");
}

TEST(Progress, NothingBeforeTheDelayNorWithoutATerminal)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    {
        Progress p("ccx2qd", f, 10s);
        p.step("reading");
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(contents(f), "");
    std::fclose(f);
    Progress quiet("ccx2qd", nullptr, 0ms);
    quiet.step("reading");
}

}  // namespace
