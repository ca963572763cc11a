// The first bytes of XDMF files, apart from the reader so that recognising
// a file costs no loading of libxml2 and HDF5.
#pragma once

#include <cstddef>
#include <string_view>

// Whether a file's first bytes are those of an XDMF file: an XML document
// whose root element is Xdmf.
bool looks_like_xdmf(const unsigned char* bytes, std::size_t size);
// The same, in the form of the format table's probes.
bool looks_like_xdmf(std::string_view head);
