#include "model/source_ids.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string_view>

#include "model/cores.h"
#include "model/data_file.h"
#include "model/file_check.h"
#include "model/model_store.h"
#include "model/qd_sections.h"

namespace {

// The line at *pos, which moves past it.
std::string_view next_line(std::string_view text, std::size_t* pos)
{
    // Past the end the line is empty; having no blank, it makes parse_nodes reject a file cut
    // short.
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
    // The number must fill the whole text: "12 " fails, as does an overflow.
    return ec == std::errc() && p == s.data() + s.size();
}

// One line "index id" or "index -" (id 0). False for anything else.
bool parse_entry(std::string_view line, long long* index, int* id)
{
    const std::size_t blank = line.find(' ');
    long long value = 0;
    if (blank == std::string_view::npos || !read_number(line.substr(0, blank), index)) return false;
    const std::string_view rest = line.substr(blank + 1);
    if (rest == "-") {
        *id = 0;
        return true;
    }
    if (!read_number(rest, &value) || value < 1 || value > 2147483647) return false;
    *id = static_cast<int>(value);
    return true;
}

// The node section: "nodes N", then N lines "index id" or "index -", the
// k-th with index k. Millions of lines are read in parts side by side, cut
// at line starts; each part's lines must go on from where the part before
// ends, and whatever follows the N-th line is not looked at.
bool parse_nodes(std::string_view text, std::vector<int>* ids)
{
    std::size_t pos = 0;
    next_line(text, &pos);  // title
    const std::string_view head = next_line(text, &pos);
    long long count = 0;
    if (head.substr(0, 6) != "nodes " || !read_number(head.substr(6), &count) || count != node_count) return false;
    const std::string_view body = text.substr(std::min(pos, text.size()));
    const std::size_t parts = part_count(static_cast<std::size_t>(count), 1 << 16);
    std::vector<std::size_t> cut(parts + 1, body.size());
    cut[0] = 0;
    for (std::size_t p = 1; p < parts; ++p) {
        const std::size_t at = body.find('\n', p * body.size() / parts);
        cut[p] = std::max(cut[p - 1], at == std::string_view::npos ? body.size() : at + 1);
    }
    struct Part {
        long long first = -1;  // the index of its first line
        std::vector<int> ids;  // of its lines in order, up to the first that is not an entry
        bool stopped = false;  // a line that is not the next entry ends it
    };
    std::vector<Part> got(parts);
    for_each_part(parts, parts, [&](std::size_t p, std::size_t, std::size_t) {
        const std::string_view part = body.substr(cut[p], cut[p + 1] - cut[p]);
        Part& g = got[p];
        for (std::size_t at = 0; at < part.size();) {
            long long index = 0;
            int id = 0;
            if (!parse_entry(next_line(part, &at), &index, &id) ||
                (g.first >= 0 && index != g.first + static_cast<long long>(g.ids.size()))) {
                g.stopped = true;
                return;
            }
            if (g.first < 0) g.first = index;
            g.ids.push_back(id);
        }
    });
    ids->assign(static_cast<std::size_t>(count), 0);
    long long total = 0;
    for (const Part& g : got) {
        if (total == count) break;
        if (!g.ids.empty() && g.first != total) return false;
        const long long take = std::min(static_cast<long long>(g.ids.size()), count - total);
        std::copy(g.ids.begin(), g.ids.begin() + static_cast<std::ptrdiff_t>(take),
                  ids->begin() + static_cast<std::ptrdiff_t>(total));
        total += take;
        if (g.stopped && total < count) return false;
    }
    return total == count;
}

}  // namespace

void read_source_ids(const std::string& input_name)
{
    source_node_ids.clear();
    const std::string name = input_name + ".ids";
    std::unique_ptr<DataFile> file(open_side_file(name));
    if (!file) return;
    // Held in memory, the ids come as they are; read from disk, as text.
    const std::vector<int>* held = file->sections ? &file->sections->source_ids : nullptr;
    bool fits;
    if (held && !held->empty()) {
        fits = held->size() == static_cast<std::size_t>(node_count);
        if (fits) source_node_ids = *held;
    } else {
        fits = parse_nodes(std::string_view(file->begin(), file->size()), &source_node_ids);
    }
    if (!fits) {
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
