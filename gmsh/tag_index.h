// Gmsh's node and element tags are any positive numbers, sparse or not:
// this finds the place of a tag in the list it was built from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class TagIndex {
public:
    // Index of `tags` (place i for tags[i]). A tag that comes again keeps
    // its first place; the places where it came again go to *repeats, in
    // ascending order.
    void build(const std::vector<std::size_t>& tags, std::vector<std::size_t>* repeats);
    // The place of `tag`, or -1 when the list does not hold it.
    std::int64_t find(std::size_t tag) const;

private:
    std::vector<std::int64_t> table_;                         // place of each tag, -1 for none, where tags are dense
    std::vector<std::pair<std::size_t, std::int64_t>> sorted_; // (tag, place) in tag order, where they are not
};
