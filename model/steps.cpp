#include "model/steps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>

#include "model/data_file.h"
#include "model/file_check.h"
#include "model/load_steps.h"
#include "model/model_store.h"
#include "model/step_title.h"

std::unique_ptr<step_series> model_steps;
int shown_step = 0;
std::string model_input_name;

namespace {

// Whether `name` opens and its counts are those of the model in the store.
bool fits_the_model(const std::string& name)
{
    std::string refusal;
    const std::unique_ptr<DataFile> file(DataFile::open(name, &refusal));
    if (!file) {
        if (refusal.empty())
            std::printf(" There is no file %s\n", name.c_str());
        else
            std::printf(" %s\n", refusal.c_str());
        std::fflush(stdout);
        return false;
    }
    int c[5];
    std::string problem;
    if (!read_typed_counts_line(*file, c, &problem)) {
        std::fputs(problem.c_str(), stdout);
        return false;
    }
    if (c[0] != element_count || c[1] != node_count || c[2] != material_count) {
        std::printf(" %s: expected the counts of %s (%d elements, %d nodes, %d materials), found %d, %d, %d\n",
                    name.c_str(), model_input_name.c_str(), element_count, node_count, material_count, c[0], c[1],
                    c[2]);
        std::fflush(stdout);
        return false;
    }
    return true;
}

// What tells one version of a file from another without reading it.
struct file_stamp {
    long long size = -1, mtime_ns = -1, inode = -1;
    bool operator==(const file_stamp&) const = default;
};

file_stamp stamp_of(const std::string& name)
{
    struct stat st;
    if (stat(name.c_str(), &st) != 0) return {};
    return {static_cast<long long>(st.st_size),
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
            static_cast<long long>(st.st_ino)};
}

// The title line of a file (at most 511 characters), "" when it cannot be
// read. Opened without waiting and only read when it is a regular file: a
// named pipe in a mode file's place must not hold the window.
std::string title_line(const std::string& name)
{
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st;
    char buf[511];
    ssize_t got = 0;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = read(fd, buf, sizeof buf);
    close(fd);
    std::string line(buf, got > 0 ? static_cast<std::size_t>(got) : 0);
    line = line.substr(0, line.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// What step k's title says of it when it names this very place in a series
// of n steps, else "mode k of N".
std::string label_of_file(const std::string& title, int k, int n)
{
    const std::optional<titled_step> t = step_of_title(title);
    return t && t->k == k && t->n == n ? t->label : "mode " + std::to_string(k) + " of " + std::to_string(n);
}

class modal_files final : public step_series {
public:
    modal_files(std::string input_name, int modes)
        : input_(std::move(input_name)), modes_(modes), input_stamp_(stamp_of(input_))
    {
    }

    int count() const override { return modes_; }

    // What step k's title says of it ("step 2 of 3, t = 0.5") when it names
    // this very place in this series, else "mode k of N". Read once a step:
    // the panel asks at every redraw.
    std::string label(int k) const override
    {
        auto known = labels_.find(k);
        if (known != labels_.end()) return known->second;
        return labels_.emplace(k, label_of_file(title_line(file_of(k)), k, modes_)).first->second;
    }

    bool load(int k) override
    {
        if (!fits_the_model(input_) || !fits_the_model(file_of(k))) return false;
        labels_.erase(k);  // the file shown may have been written anew
        // The start-up dialogue with its answers given and its echo off: the
        // same files read into the same arrays as typing NAME and k would.
        const int echo = console_echo;
        console_echo = 0;
        console_answers = {input_, std::to_string(k)};
        load_model_files(true);
        console_answers.clear();
        console_echo = echo;
        // The mesh comes from the input file: written anew since the last
        // load, it may be another mesh, and what was built from the old one
        // (index arrays, a pick, a line) must go as after a reload.
        const file_stamp now = stamp_of(input_);
        if (!(now == input_stamp_)) {
            input_stamp_ = now;
            ++model_generation;
        }
        return true;
    }

private:
    std::string file_of(int k) const { return input_ + ".mod-" + std::to_string(k) + ".oqd"; }

    std::string input_;       // the input file's name, NAME
    int modes_;               // modes of the modal data, N
    file_stamp input_stamp_;  // the input file as the latest load read it
    mutable std::map<int, std::string> labels_;  // label of each step asked for, from its file's title
};

// The steps of a solver's series converted in memory: its post files are
// held with the model shown, never looked for on disk (a file of the same
// name there may be an older conversion).
class held_files final : public step_series {
public:
    explicit held_files(int steps) : steps_(steps) {}
    int count() const override { return steps_; }
    // The held files stay as they were converted: each title is read once.
    std::string label(int k) const override
    {
        auto known = labels_.find(k);
        if (known != labels_.end()) return known->second;
        const std::string file = held_series_name() + ".mod-" + std::to_string(k) + ".oqd";
        return labels_.emplace(k, label_of_file(title_line(held_file_path(file)), k, steps_)).first->second;
    }
    bool load(int k) override
    {
        typed_model typed;
        if (!open_held_step(k, &typed)) {
            std::printf(" Step %d of %s is not held in memory any more\n", k, held_series_name().c_str());
            std::fflush(stdout);
            return false;
        }
        const int echo = console_echo;
        console_echo = 0;
        load_typed_files(true, typed);
        console_answers.clear();
        console_echo = echo;
        return true;
    }

private:
    int steps_;                                  // steps of the series, N
    mutable std::map<int, std::string> labels_;  // label of each step asked for, from its file's title
};

}  // namespace

std::unique_ptr<step_series> modal_file_steps(const std::string& input_name, int modes)
{
    return std::make_unique<modal_files>(input_name, modes);
}

void find_model_steps()
{
    model_steps.reset();
    shown_step = 0;
    if (mode_count > 0 && chosen_mode >= 0 && chosen_mode <= mode_count && post_flag == 1 && input_flag == 1) {
        if (!held_series_name().empty() && held_series_name() == model_input_name)
            model_steps = std::make_unique<held_files>(mode_count);
        else
            model_steps = modal_file_steps(model_input_name, mode_count);
        shown_step = chosen_mode;
    }
}

std::string shown_step_label()
{
    return model_steps && shown_step >= 1 ? model_steps->label(shown_step) : std::string();
}
