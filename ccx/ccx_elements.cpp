#include "ccx/ccx_elements.h"

#include <iterator>

namespace {

const CcxFamily families[] = {
    {"CPS4", 1, 4},
    {"CPE4", 2, 4},
};

}  // namespace

const CcxFamily* find_ccx_family(std::string_view type)
{
    for (const CcxFamily& f : families)
        if (type == f.type) return &f;
    return nullptr;
}

const char* ccx_family_names() { return "CPS4 (plane stress) or CPE4 (plane strain)"; }
