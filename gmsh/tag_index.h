// Gmsh's node and element tags are any positive numbers, sparse or not:
// this finds the place of a tag in the list it was built from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class TagIndex {
public:
    // Index of `tags` (place i for tags[i]); false, with the tag in
    // *duplicate, when a tag comes twice.
    bool build(const std::vector<std::size_t>& tags, std::size_t* duplicate);
    // The place of `tag`, or -1 when the list does not hold it.
    std::int64_t find(std::size_t tag) const;

private:
    std::vector<std::int64_t> table_;                         // place of each tag, -1 for none, where tags are dense
    std::vector<std::pair<std::size_t, std::int64_t>> sorted_; // (tag, place) in tag order, where they are not
};
