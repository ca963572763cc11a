// Whole-or-nothing writes: the target changes only when the new file is complete.
#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "model/safe_write.h"
#include "tests/support/support.h"

namespace {

using testsupport::read_file;
using testsupport::ScratchDir;
using testsupport::write_file;

std::vector<std::string> folder_entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

TEST(SafeWrite, ReplacesTheTargetAndLeavesNoTemporaryFile)
{
    ScratchDir dir;
    write_file("qdview.dat", "old contents\n");
    chmod("qdview.dat", 0640);
    std::string error;
    ASSERT_TRUE(write_file_atomically("qdview.dat", "new\n", &error)) << error;
    EXPECT_EQ(read_file("qdview.dat"), "new\n");
    EXPECT_EQ(folder_entries("."), std::vector<std::string>{"qdview.dat"});
    struct stat st {};
    ASSERT_EQ(stat("qdview.dat", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "an existing file keeps its permissions";
}

TEST(SafeWrite, FailuresLeaveTheOldFileAndSayWhy)
{
    ScratchDir dir;
    // A folder where the file should be: the rename cannot replace it.
    ASSERT_EQ(mkdir("Screen.tga", 0755), 0);
    std::string error;
    EXPECT_FALSE(write_file_atomically("Screen.tga", "bytes", &error));
    EXPECT_NE(error.find("cannot replace Screen.tga: "), std::string::npos) << error;
    EXPECT_EQ(folder_entries("."), std::vector<std::string>{"Screen.tga"});

    // A folder that does not exist: nothing can be created.
    error.clear();
    EXPECT_FALSE(write_file_atomically("no-such-folder/out.png", "bytes", &error));
    EXPECT_NE(error.find("cannot write a temporary file for no-such-folder/out.png: "), std::string::npos) << error;
}

TEST(SafeWrite, AnUncommittedFileIsDropped)
{
    ScratchDir dir;
    write_file("model", "kept\n");
    {
        AtomicFile f;
        std::string error;
        ASSERT_TRUE(f.open("model", &error)) << error;
        ASSERT_TRUE(f.write("half a file", &error)) << error;
        EXPECT_EQ(folder_entries(".").size(), 2u) << "the temporary file sits beside the target";
    }
    EXPECT_EQ(read_file("model"), "kept\n");
    EXPECT_EQ(folder_entries("."), std::vector<std::string>{"model"});
}

}  // namespace
