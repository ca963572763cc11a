/*
 * Builds a TGA capture in memory from RGB rows; the caller rounds both sides with tga_side first
 * and passes pixels of exactly that size.
 */
#include "meshview/tga.h"

// A width divisible by 4 makes 3 * w divisible by 4 too, so rows read at pack alignment 4 carry no
// padding: 1023 gives 1020, 3 gives 0.
int tga_side(int side) { return side > 0 ? side - side % 4 : 0; }

std::vector<std::uint8_t> tga_bytes(int w, int h, const std::uint8_t* rgb)
{
    const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::vector<std::uint8_t> out(18 + 3 * pixels, 0);
    out[2] = 2;  // uncompressed true colour
    // Low byte first: a width of 1020 is stored as 252, 3.
    out[12] = static_cast<std::uint8_t>(w & 0xff);
    out[13] = static_cast<std::uint8_t>((w >> 8) & 0xff);
    out[14] = static_cast<std::uint8_t>(h & 0xff);
    out[15] = static_cast<std::uint8_t>((h >> 8) & 0xff);
    out[16] = 24;
    out[17] = 0;  // no alpha, first row at the bottom
    std::uint8_t* p = out.data() + 18;
    for (std::size_t i = 0; i < pixels; ++i) {
        p[3 * i] = rgb[3 * i + 2];
        p[3 * i + 1] = rgb[3 * i + 1];
        p[3 * i + 2] = rgb[3 * i];
    }
    return out;
}
