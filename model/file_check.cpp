#include "model/file_check.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "model/cores.h"
#include "model/model_store.h"

bool read_console_word(std::string* word)
{
    // A prompt printed without a newline could still sit in the buffer while the program waits for
    // the answer.
    std::fflush(stdout);
    word->clear();
    if (!console_answers.empty()) {
        *word = console_answers.front();
        // The answer is removed even when it is empty; an empty one returns false, just like the
        // end of input.
        console_answers.erase(console_answers.begin());
        return !word->empty();
    }
    int c;
    do {
        c = std::getchar();
    } while (c != EOF && Scanner::is_space(static_cast<unsigned char>(c)));
    while (c != EOF && !Scanner::is_space(static_cast<unsigned char>(c))) {
        word->push_back(static_cast<char>(c));
        c = std::getchar();
    }
    // The delimiter stays unread, as with a scanf conversion.
    if (c != EOF) std::ungetc(c, stdin);
    return !word->empty();
}

namespace {

// The one file kept for reuse, with the name it was opened under.
std::unique_ptr<DataFile> kept_file;

void drop_kept_file() { kept_file.reset(); }

}  // namespace

// Takes ownership: a file kept earlier is deleted, and the caller's pointer stays valid only until
// the file is handed out and deleted, or dropped.
void keep_data_file(DataFile* file) { kept_file.reset(file); }

namespace {

memory_files held_files;   // the files of the model made in memory
bool held_in_force = false;  // open_data_file hands them out instead of files on disk
std::string held_series;     // the input file's name of the held series shown; empty: none

DataFile* held_file(const std::string& name)
{
    for (const HeldFile& held : held_files)
        if (held.name == name && held.fd >= 0) {
            // Opened afresh through /proc: a reading of its own, mapped as a file on disk is.
            DataFile* file = DataFile::open(held_file_path(name));
            if (file) {
                file->rename(name);
                file->sections = held.sections;
            }
            return file;
        }
    return nullptr;
}

void close_held(memory_files& files)
{
    for (const HeldFile& file : files)
        if (file.fd >= 0) ::close(file.fd);
    memory_files().swap(files);
}

}  // namespace

void hold_memory_files(memory_files files)
{
    close_held(held_files);
    held_files = std::move(files);
    held_in_force = true;
}

void release_memory_files()
{
    close_held(held_files);
    held_series.clear();
    held_in_force = false;
}

bool memory_files_in_force() { return held_in_force; }

void set_memory_files_in_force(bool in_force) { held_in_force = in_force && !held_files.empty(); }

void keep_memory_files_for_steps(const std::string& name)
{
    held_series.clear();
    for (const HeldFile& file : held_files)
        if (file.name.compare(0, name.size() + 5, name + ".mod-") == 0) held_series = name;
    if (held_series.empty()) {
        // A million nodes' sections are some gigabyte to give back: done
        // beside the analysis and the first frame rather than before them.
        for (const HeldFile& file : held_files)
            if (file.fd >= 0) ::close(file.fd);
        drop_beside(std::move(held_files));
        held_files.clear();
    }
}

const std::string& held_series_name() { return held_series; }

std::string held_file_path(const std::string& name)
{
    for (const HeldFile& held : held_files)
        if (held.name == name && held.fd >= 0) return "/proc/self/fd/" + std::to_string(held.fd);
    return {};
}

DataFile* open_side_file(const std::string& name)
{
    return held_in_force ? held_file(name) : DataFile::open(name);
}

DataFile* open_data_file(const std::string& name)
{
    if (held_in_force) return held_file(name);
    if (kept_file && kept_file->name() == name) {
        DataFile* file = kept_file.release();
        file->pos = file->begin();
        file->broken = false;
        return file;
    }
    std::string refusal;
    DataFile* file = DataFile::open(name, &refusal);
    if (!refusal.empty()) std::printf("%s\n", refusal.c_str());
    return file;
}

void say_no_post_file(const std::string& post_name) { std::printf("There is no post file %30s\n", post_name.c_str()); }

std::string mode_problem(const std::string& name, int mode, int modes)
{
    if (modes <= 0) return name + " is not the input file of modal data, so there is no mode to choose";
    if (mode > modes) return name + " has modes 1 to " + std::to_string(modes);
    return {};
}

namespace {

// The mode question's answer. Anything but a mode number (a word, the end
// of input, a negative number) is reported and gives the linear post file.
int ask_mode()
{
    if (console_echo) {
        std::printf("This seems to be modal analysis data. \n");
        std::printf("What mode would you like to see?(Choose number or \n");
        std::printf("choose 0 for linear algebra file) \n");
    }
    std::string word;
    if (!read_console_word(&word)) {
        std::printf("No mode number given; showing the linear post file.\n");
        return 0;
    }
    const char* b = word.data();
    const char* e = b + word.size();
    // from_chars accepts a minus but no plus, so "+3" is read from the 3. "+-3" keeps its plus and
    // is refused as a word.
    if (*b == '+' && word.size() > 1 && b[1] != '-') ++b;
    int mode = 0;
    auto [ptr, ec] = std::from_chars(b, e, mode);
    // Both tests are needed: "3x" parses as 3 but stops before the end, and a number too large for
    // an int sets ec.
    if (ec != std::errc() || ptr != e) {
        std::printf("%s is not a mode number; showing the linear post file.\n", quote_word(word).c_str());
        return 0;
    }
    if (mode < 0) {
        std::printf("There is no mode %d; showing the linear post file.\n", mode);
        return 0;
    }
    return mode;
}

int resolve_files(std::string* input_name, const std::string& typed_name, DataFile** input_file,
                  DataFile** post_file, const char* extension)
{
    const std::size_t ext_len = std::strlen(extension);
    const std::size_t len = typed_name.size();
    *input_file = nullptr;
    *post_file = nullptr;

    if (len >= ext_len && typed_name.compare(len - ext_len, ext_len, extension) == 0) {
        *post_file = open_data_file(typed_name);
        if (*post_file == nullptr) post_flag = 0;
        *input_name = typed_name.substr(0, len - ext_len);
        if (console_echo) std::printf("name %30s\n ", input_name->c_str());
        *input_file = open_data_file(*input_name);
        if (*input_file != nullptr) return 1;
        if (mode_count != 0) {
            // ".mod-" + one, two or three digits + the extension.
            for (std::size_t digits = 1; digits <= 3; ++digits) {
                std::size_t cut = 5 + digits + ext_len;
                if (len <= cut) break;
                *input_name = typed_name.substr(0, len - cut);
                *input_file = open_data_file(*input_name);
                if (*input_file != nullptr) return 1;
            }
        }
        if (console_echo) std::printf("There is no input file %30s\n", input_name->c_str());
        input_flag = 0;
        return 1;
    }

    *input_name = typed_name;
    *input_file = open_data_file(*input_name);
    if (*input_file == nullptr) input_flag = 0;
    std::string post_name = typed_name;
    if (mode_count != 0) {
        chosen_mode = ask_mode();
        if (chosen_mode != 0) {
            post_name += ".mod-" + std::to_string(chosen_mode) + extension;
            if (console_echo) std::printf("This is the post file: %30s\n", post_name.c_str());
        } else {
            post_name += extension;
        }
    } else {
        post_name += extension;
    }
    *post_file = open_data_file(post_name);
    if (*post_file == nullptr) {
        if (console_echo) {
            say_no_post_file(post_name);
            // A mode the data do not have: say which they have, after the lines above.
            if (chosen_mode > mode_count) std::printf("%s\n", mode_problem(typed_name, chosen_mode, mode_count).c_str());
        }
        post_flag = 0;
    }
    return 1;
}

}  // namespace

int filecheck(std::string* input_name, const std::string& typed_name, DataFile** input_file,
              DataFile** post_file, const char* extension)
{
    const int result = resolve_files(input_name, typed_name, input_file, post_file, extension);
    drop_kept_file();
    return result;
}
