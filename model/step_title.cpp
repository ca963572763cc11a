/*
 * Writes the closing words of a step's title and recognises them again at the end of a full title.
 * Both directions use the one table of forms, so a change to a form's wording affects writing and
 * reading alike.
 */
#include "model/step_title.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// The forms after "step K of N" / "mode K of N": the word, what comes
// between it and V, and what follows V.
struct title_form {
    step_kind kind;
    const char* word;
    const char* before;  // nullptr: no value
    const char* after;
};
// The first entry is also the fallback of form_of().
constexpr title_form forms[] = {
    {step_kind::plain, "step", nullptr, ""},
    {step_kind::time, "step", ", t = ", ""},
    {step_kind::frequency, "mode", ", ", " Hz"},
    {step_kind::buckling, "mode", ", factor ", ""},
};

const title_form& form_of(step_kind kind)
{
    for (const title_form& f : forms)
        if (f.kind == kind) return f;
    return forms[0];
}

std::string with_digits(double v, int digits)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

std::string place(const title_form& f, int k, int n)
{
    return std::string(f.word) + " " + std::to_string(k) + " of " + std::to_string(n);
}

// Takes `word` from the front of s.
bool take(std::string_view* s, std::string_view word)
{
    // substr stops at the end of s, so a shorter s simply compares unequal; s is left as it was on
    // a mismatch.
    if (s->substr(0, word.size()) != word) return false;
    s->remove_prefix(word.size());
    return true;
}

// Takes a positive integer of plain digits from the front of s.
bool take_count(std::string_view* s, int* value)
{
    // Demanding 1 to 9 first rules out zero, signs and leading zeros; a number too large for int
    // fails in from_chars.
    if (s->empty() || (*s)[0] < '1' || (*s)[0] > '9') return false;
    const auto r = std::from_chars(s->data(), s->data() + s->size(), *value);
    if (r.ec != std::errc()) return false;
    s->remove_prefix(static_cast<std::size_t>(r.ptr - s->data()));
    return true;
}

}  // namespace

std::string step_title_end(step_kind kind, int k, int n, double value)
{
    const title_form& f = form_of(kind);
    return place(f, k, n) + (f.before ? f.before + with_digits(value, 9) + f.after : "");
}

std::optional<titled_step> step_of_title(std::string_view title)
{
    // The last ": " counts, so a title may hold others before it: "Beam: test: step 2 of 5" is
    // read from "step".
    const std::size_t colon = title.rfind(": ");
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view end = title.substr(colon + 2);
    for (const title_form& f : forms) {
        // Each form starts from a fresh copy, since a failed attempt may have used up part of it.
        std::string_view s = end;
        titled_step t;
        if (!take(&s, f.word) || !take(&s, " ") || !take_count(&s, &t.k) || !take(&s, " of ") ||
            !take_count(&s, &t.n) || t.k > t.n)
            continue;
        t.label = place(f, t.k, t.n);
        if (f.before) {
            double v = 0;
            if (!take(&s, f.before)) continue;
            const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
            // from_chars also accepts "inf" and "nan", which are refused here.
            if (r.ec != std::errc() || !std::isfinite(v)) continue;
            s.remove_prefix(static_cast<std::size_t>(r.ptr - s.data()));
            if (!take(&s, f.after)) continue;
            // Titles carry nine significant digits, labels six: 0.123456789 becomes 0.123457.
            t.label += f.before + with_digits(v, 6) + f.after;
        }
        // Nothing may be left over: on "step 1 of 3, t = 0.5" the plain form stops before the
        // comma, and the time form matches.
        if (s.empty()) return t;
    }
    return std::nullopt;
}
