// The bytes of Screen.tga: an uncompressed 24-bit true-colour TGA.
#pragma once
#include <cstdint>
#include <vector>

// Image size saved for a window: each side rounded down to a multiple of 4
// (negative sizes give 0).
int tga_side(int window_side);

// Header and pixels of a w x h image from rows of RGB bytes, bottom row first,
// 3 * w bytes a row: 18 header bytes, then every pixel as blue, green, red.
std::vector<std::uint8_t> tga_bytes(int w, int h, const std::uint8_t* rgb_rows);
