// The plane element families of CalculiX that ccx2qd converts, and what
// each one is to the viewer: its plane theory and its node count.
#pragma once

#include <string_view>

struct CcxFamily {
    const char* type;  // the TYPE= of *ELEMENT, upper case
    int theory;        // plane theory code of the viewer: 1 plane stress, 2 plane strain
    int nodes;         // nodes of one element line
};

// The family of an *ELEMENT TYPE= (upper case), or nullptr for one not converted.
const CcxFamily* find_ccx_family(std::string_view type);

// The types that are converted, for messages: "CPS4 (plane stress) or CPE4 (plane strain)".
const char* ccx_family_names();
