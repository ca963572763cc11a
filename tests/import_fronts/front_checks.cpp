/*
 * Helpers for running a front end on damaged input. Each broken file is written to the working
 * folder and read while both output descriptors go to a temporary file, so the check sees the
 * reader's result, its message and whatever it printed.
 */
#include "tests/import_fronts/front_checks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/support/support.h"

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string console_output(const std::function<void()>& body) {
    std::FILE* out = std::tmpfile();
    // Empties the buffers first, so earlier output is not counted as the body's.
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved_out = dup(1), saved_err = dup(2);
    dup2(fileno(out), 1);
    dup2(fileno(out), 2);
    body();
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    std::string text;
    std::rewind(out);
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, got);
    std::fclose(out);
    return text;
}

void expect_refused(ImportReader reader, const std::vector<BrokenFile>& files, const std::function<void()>& after) {
    for (const BrokenFile& file : files) {
        testsupport::write_file(file.name, file.bytes);
        // A new mesh and message for each file, so nothing from the previous read can satisfy the
        // checks below.
        ImportMesh mesh;
        std::string error;
        bool ok = true;
        const std::string printed = console_output([&] { ok = reader(file.name, {}, &mesh, &error); });
        EXPECT_FALSE(ok) << file.name;
        EXPECT_EQ(error, file.message);
        EXPECT_EQ(printed, "") << file.name;
        if (after) after();
    }
}
