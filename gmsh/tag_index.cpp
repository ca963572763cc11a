/*
 * Maps tags to their places through one of two structures that build chooses between: a table
 * indexed by tag, or sorted pairs searched by bisection. build clears both and fills one, and find
 * tells from table_ being empty which one to use.
 */
#include "gmsh/tag_index.h"

#include <algorithm>

void TagIndex::build(const std::vector<std::size_t>& tags, std::vector<std::size_t>* repeats) {
    table_.clear();
    sorted_.clear();
    repeats->clear();
    const std::size_t largest = tags.empty() ? 0 : *std::max_element(tags.begin(), tags.end());
    // A table while it costs at most a few times the list itself.
    if (largest <= 4 * tags.size() + 1024) {
        // 1000 tags get a table as long as the largest is at most 5024.
        table_.assign(largest + 1, -1);
        for (std::size_t i = 0; i < tags.size(); ++i) {
            if (table_[tags[i]] >= 0) repeats->push_back(i);
            else table_[tags[i]] = static_cast<std::int64_t>(i);
        }
        return;
    }
    sorted_.resize(tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) sorted_[i] = {tags[i], static_cast<std::int64_t>(i)};
    // Equal tags sort by place, so the first of each run is the earliest and is the one kept.
    std::sort(sorted_.begin(), sorted_.end());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < sorted_.size(); ++i) {
        if (kept > 0 && sorted_[i].first == sorted_[kept - 1].first) repeats->push_back(sorted_[i].second);
        else sorted_[kept++] = sorted_[i];
    }
    sorted_.resize(kept);
    std::sort(repeats->begin(), repeats->end());
}

std::int64_t TagIndex::find(std::size_t tag) const {
    if (!table_.empty() || sorted_.empty()) return tag < table_.size() ? table_[tag] : -1;
    // Place -1 sorts before every real place, so the search lands on the tag's own pair if there
    // is one.
    auto at = std::lower_bound(sorted_.begin(), sorted_.end(), std::make_pair(tag, std::int64_t{-1}));
    return at != sorted_.end() && at->first == tag ? at->second : -1;
}
