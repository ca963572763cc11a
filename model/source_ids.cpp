#include "model/source_ids.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <string_view>

#include "model/data_file.h"
#include "model/file_check.h"
#include "model/model_store.h"

namespace {

// The line at *pos, which moves past it.
std::string_view next_line(std::string_view text, std::size_t* pos)
{
    if (*pos >= text.size()) return {};
    std::size_t end = text.find('\n', *pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(*pos, end - *pos);
    *pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool read_number(std::string_view s, long long* v)
{
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *v);
    return ec == std::errc() && p == s.data() + s.size();
}

// The node section: "nodes N", then N lines "index id" or "index -".
bool parse_nodes(std::string_view text, std::vector<int>* ids)
{
    std::size_t pos = 0;
    next_line(text, &pos);  // title
    const std::string_view head = next_line(text, &pos);
    long long count = 0;
    if (head.substr(0, 6) != "nodes " || !read_number(head.substr(6), &count) || count != node_count) return false;
    ids->assign(static_cast<std::size_t>(count), 0);
    for (long long k = 0; k < count; ++k) {
        const std::string_view line = next_line(text, &pos);
        const std::size_t blank = line.find(' ');
        long long index = 0, id = 0;
        if (blank == std::string_view::npos || !read_number(line.substr(0, blank), &index) || index != k) return false;
        const std::string_view value = line.substr(blank + 1);
        if (value == "-") continue;
        if (!read_number(value, &id) || id < 1 || id > 2147483647) return false;
        (*ids)[static_cast<std::size_t>(k)] = static_cast<int>(id);
    }
    return true;
}

}  // namespace

void read_source_ids(const std::string& input_name)
{
    source_node_ids.clear();
    const std::string name = input_name + ".ids";
    std::unique_ptr<DataFile> file(open_side_file(name));
    if (!file) return;
    if (!parse_nodes(std::string_view(file->begin(), file->size()), &source_node_ids)) {
        source_node_ids.clear();
        std::printf(" %s does not fit this model: CalculiX node numbers are not shown\n", name.c_str());
    }
}

std::string source_node_label(int n)
{
    if (n < 0 || static_cast<std::size_t>(n) >= source_node_ids.size()) return {};
    const int id = source_node_ids[static_cast<std::size_t>(n)];
    return id == 0 ? " (added inside an element, no CalculiX node)" : " (CalculiX node " + std::to_string(id) + ")";
}
