/*
 * Points descriptors 1 and 2 at one temporary file while the callable runs, then puts them back
 * and returns everything that was written.
 */
#include "tests/import_fronts/console.h"

#include <unistd.h>

#include <cstdio>

std::string console_output(const std::function<void()>& body) {
    std::FILE* out = std::tmpfile();
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved_out = dup(1), saved_err = dup(2);
    dup2(fileno(out), 1);
    dup2(fileno(out), 2);
    body();
    // Text still buffered here would otherwise come out on the restored descriptors.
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
