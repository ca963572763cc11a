// Work spread over the cores the program may run on.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Cores this process may run on (its affinity), at most 8; section_workers
// (model_store.h) overrides it when set.
int usable_cores();
// All the cores this process may run on, however many (section_workers
// overrides it too): for work that goes on scaling with every core, as
// formatting large files does.
int all_cores();

// For its lifetime the parts of for_parts run on every core, past the
// viewer's cap: a conversion has the machine to itself.
class AllCoresForParts {
public:
    AllCoresForParts();
    ~AllCoresForParts();
    AllCoresForParts(const AllCoresForParts&) = delete;
    AllCoresForParts& operator=(const AllCoresForParts&) = delete;

private:
    int saved_;  // the setting before
};

// Runs body(first, last) over [0, count) in one part per usable core, the
// calling thread taking the first; fewer than `at_least` items per part: one
// call. Parts touch disjoint ranges, so the result is the same either way.
// How many parts for_parts(count, at_least, ...) runs (1: a single call).
inline std::size_t part_count(std::size_t count, std::size_t at_least)
{
    const std::size_t parts =
        std::min<std::size_t>(static_cast<std::size_t>(usable_cores()), count / std::max<std::size_t>(at_least, 1));
    return std::max<std::size_t>(parts, 1);
}

// The first and last + 1 of part p of [0, count) cut into `parts`.
inline std::pair<std::size_t, std::size_t> part_bounds(std::size_t p, std::size_t parts, std::size_t count)
{
    return {p * count / parts, (p + 1) * count / parts};
}

template <class Body>
void for_parts(std::size_t count, std::size_t at_least, Body body);

// Runs body(p, first, last) for the numbered parts p of [0, count), one per
// core as far as they go: for results kept per part (counts, offsets).
template <class Body>
void for_each_part(std::size_t parts, std::size_t count, Body body)
{
    for_parts(parts, 1, [&](std::size_t pa, std::size_t pb) {
        for (std::size_t p = pa; p < pb; ++p) {
            const auto [first, last] = part_bounds(p, parts, count);
            body(p, first, last);
        }
    });
}

template <class Body>
void for_parts(std::size_t count, std::size_t at_least, Body body)
{
    const std::size_t parts = part_count(count, at_least);
    if (parts < 2) {
        body(std::size_t{0}, count);
        return;
    }
    const std::size_t share = count / parts;
    std::vector<std::jthread> others;
    std::size_t done_here = parts;  // parts left to this thread if threads run short
    for (std::size_t p = 1; p < parts; ++p) {
        try {
            others.emplace_back(body, p * share, p + 1 == parts ? count : (p + 1) * share);
        } catch (const std::system_error&) {
            done_here = p;
            break;
        }
    }
    body(std::size_t{0}, share);
    if (done_here < parts) body(done_here * share, count);
}

// Gives the pages of [data, data + bytes) their memory in parts on every
// core: the first touch of fresh memory is costly (the host hands it out
// lazily), and one thread filling a large new array pays for all of it
// alone. The bytes are left as they are; a page already in use costs nothing.
void populate_in_parts(const void* data, std::size_t bytes);

// Reserves room for n elements in v and gives the room past its size its
// memory in parts, so that a resize or push_back after it writes to memory
// already there.
template <class T>
void reserve_in_parts(std::vector<T>& v, std::size_t n)
{
    v.reserve(n);
    if (n <= v.size()) return;
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(v.data()) + v.size() * sizeof(T);
    populate_in_parts(reinterpret_cast<const void*>(first), (n - v.size()) * sizeof(T));
}

// A copy of `from` made side by side: its fresh memory is touched on every
// core, not paid for by one thread alone.
template <class T>
std::vector<T> copy_in_parts(const std::vector<T>& from)
{
    std::vector<T> to;
    reserve_in_parts(to, from.size());
    to.resize(from.size());
    for_parts(from.size(), 1 << 16, [&](std::size_t a, std::size_t b) {
        std::copy(from.begin() + static_cast<std::ptrdiff_t>(a), from.begin() + static_cast<std::ptrdiff_t>(b),
                  to.begin() + static_cast<std::ptrdiff_t>(a));
    });
    return to;
}

// Destroys `value` on a thread of its own: giving back the memory of large
// arrays costs tens of milliseconds that the caller need not wait for.
// Without a thread to be had, here.
template <class T>
void drop_beside(T&& value)
{
    try {
        std::thread([v = std::move(value)]() mutable { T gone = std::move(v); }).detach();
    } catch (const std::system_error&) {
    }
}
