// File-name resolution on arbitrary typed names in a folder holding a few
// input, post and mode files. Input bytes: the first chooses the header's
// mode count (a multiple of four: linear data), then the typed name up to
// the first line end, then what the console answers to the mode question.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "model/file_check.h"

namespace {

const char* const folder_files[] = {
    "beam", "beam.oqd", "beam.mod-3.oqd", "beam.mod-12.oqd", "beam.mod-123.oqd", "beam.mod-1234.oqd",
    "beam.", "b.oqd", "x", ".oqd", "a.mod-1.oqd", "d.oqd", "p.mod-7.oqd", "p",
    "a_model_name_well_beyond_thirty_characters", "a_model_name_well_beyond_thirty_characters.oqd",
    "a_model_name_well_beyond_thirty_characters.mod-2.oqd",
};

bool ends_with(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::enter_scratch_folder();
    for (const char* name : folder_files) fuzzing::write_bytes(name, reinterpret_cast<const std::uint8_t*>("t\n"), 2);
    // A folder where an input file would be: it cannot be read as one.
    if (mkdir("d", 0755) != 0) std::perror("d");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t line_end = bytes.find('\n');
    const std::string typed = bytes.substr(0, line_end);
    const std::string answer = line_end == std::string::npos ? std::string() : bytes.substr(line_end + 1);
    // The name stays a name in this folder: no path, no byte that ends a C string.
    if (typed.empty() || typed.find('/') != std::string::npos || typed.find('\0') != std::string::npos) return 0;
    {
        // Start-up ends the program when the typed file cannot be opened.
        std::unique_ptr<DataFile> typed_file(DataFile::open(typed));
        if (!typed_file) return 0;
    }

    fuzzing::write_bytes("answer", reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size());
    if (std::freopen("answer", "r", stdin) == nullptr) std::abort();

    mode_count = data[0] % 4 == 0 ? 0 : data[0];
    input_flag = post_flag = 1;
    chosen_mode = 0;
    std::string input_name = "(unset)";
    DataFile* input_file = reinterpret_cast<DataFile*>(1);
    DataFile* post_file = reinterpret_cast<DataFile*>(1);
    const int result = filecheck(&input_name, typed, &input_file, &post_file, ".oqd");
    std::unique_ptr<DataFile> input_owner(input_file), post_owner(post_file);

    using fuzzing::broken;
    if (result != 1) broken("filecheck result", 0, result);
    if ((input_file != nullptr) != (input_flag == 1)) broken("input_flag agrees with the input file", 0, input_flag);
    if ((post_file != nullptr) != (post_flag == 1)) broken("post_flag agrees with the post file", 0, post_flag);
    if (input_flag == 0 && post_flag == 0) broken("one of the two files is the typed one", 0, 0);
    if (chosen_mode < 0) broken("chosen mode", 0, chosen_mode);
    if (input_file && input_file->name() != input_name) broken("the input file is the one named", 0, 0);
    if (ends_with(typed, ".oqd")) {
        // A post file was typed: it is the one read, and the input name is
        // the whole typed name less ".oqd" or, for modal data, less the
        // length of ".mod-N.oqd" with one to three digits.
        if (chosen_mode != 0) broken("no mode question for a typed post file", 0, chosen_mode);
        if (!post_file || post_file->name() != typed) broken("the typed post file is read", 0, 0);
        const std::size_t cut = typed.size() - input_name.size();
        if (typed.compare(0, input_name.size(), input_name) != 0 || input_name.size() > typed.size())
            broken("the input name is the start of the typed name", 0, 0);
        if (cut != 4 && !(mode_count != 0 && (cut == 10 || cut == 11 || cut == 12)))
            broken("characters cut from the typed name", 0, static_cast<long long>(cut));
    } else {
        if (input_name != typed) broken("a typed input name is used whole", 0, 0);
        if (!input_file) broken("the typed input file is read", 0, 0);
        if (mode_count == 0 && chosen_mode != 0) broken("no mode without modal data", 0, chosen_mode);
        if (post_file) {
            const std::string expected =
                chosen_mode == 0 ? typed + ".oqd" : typed + ".mod-" + std::to_string(chosen_mode) + ".oqd";
            if (post_file->name() != expected) broken("the post file of the chosen mode", 0, chosen_mode);
        }
    }
    return 0;
}
