/*
 * Skips a UTF-8 byte order mark and blanks, requires a '<' next, then searches the given bytes for
 * an Xdmf tag or doctype; one that begins beyond them goes unrecognised.
 */
#include "xdmf/xdmf_probe.h"

#include <cstring>
#include <string>

bool looks_like_xdmf(const unsigned char* bytes, std::size_t size) {
    std::size_t at = 0;
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) at = 3;
    while (at < size && std::strchr(" \t\r\n", bytes[at]) && bytes[at]) ++at;
    if (at == size || bytes[at] != '<') return false;
    const std::string head(reinterpret_cast<const char*>(bytes) + at, size - at);
    return head.find("<Xdmf") != std::string::npos || head.find("<!DOCTYPE Xdmf") != std::string::npos;
}

bool looks_like_xdmf(std::string_view head) {
    return looks_like_xdmf(reinterpret_cast<const unsigned char*>(head.data()), head.size());
}
