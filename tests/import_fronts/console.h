// What a piece of code writes on standard output and standard error
// together (a library's own messages go straight to the descriptors).
#pragma once

#include <functional>
#include <string>

std::string console_output(const std::function<void()>& body);
