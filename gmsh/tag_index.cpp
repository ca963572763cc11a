#include "gmsh/tag_index.h"

#include <algorithm>

bool TagIndex::build(const std::vector<std::size_t>& tags, std::size_t* duplicate) {
    table_.clear();
    sorted_.clear();
    const std::size_t largest = tags.empty() ? 0 : *std::max_element(tags.begin(), tags.end());
    // A table while it costs at most a few times the list itself.
    if (largest <= 4 * tags.size() + 1024) {
        table_.assign(largest + 1, -1);
        for (std::size_t i = 0; i < tags.size(); ++i) {
            if (table_[tags[i]] >= 0) {
                *duplicate = tags[i];
                return false;
            }
            table_[tags[i]] = static_cast<std::int64_t>(i);
        }
        return true;
    }
    sorted_.resize(tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) sorted_[i] = {tags[i], static_cast<std::int64_t>(i)};
    std::sort(sorted_.begin(), sorted_.end());
    for (std::size_t i = 1; i < sorted_.size(); ++i) {
        if (sorted_[i].first == sorted_[i - 1].first) {
            *duplicate = sorted_[i].first;
            return false;
        }
    }
    return true;
}

std::int64_t TagIndex::find(std::size_t tag) const {
    if (!table_.empty() || sorted_.empty()) return tag < table_.size() ? table_[tag] : -1;
    auto at = std::lower_bound(sorted_.begin(), sorted_.end(), std::make_pair(tag, std::int64_t{-1}));
    return at != sorted_.end() && at->first == tag ? at->second : -1;
}
