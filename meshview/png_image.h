// The bytes of a PNG picture: 8-bit RGB, top row first, as every image tool
// expects it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Encodes w x h pixels given as rows of RGB bytes, 3 * w bytes a row, top row
// first. Empty with *error set when libpng refuses (a zero or huge size).
std::vector<std::uint8_t> png_bytes(int w, int h, const std::uint8_t* rgb_top_down, std::string* error = nullptr);

// Rows of RGB bytes flipped top to bottom: OpenGL reads pixels bottom row first.
std::vector<std::uint8_t> flip_rows(int w, int h, const std::uint8_t* rgb);
