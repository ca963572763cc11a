// PNG bytes decode, through libpng's own reader, to the pixels given, top row first.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <png.h>
#include <vector>

#include "meshview/png_image.h"

namespace {

// Stays at 0 x 0 with no pixels when libpng refuses the bytes, so a failed read shows up as a
// wrong size in the caller.
struct Decoded {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgb;
};

Decoded decode(const std::vector<std::uint8_t>& bytes)
{
    png_image image;
    // libpng's simplified reader needs a zeroed struct with the version set before the begin call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    Decoded out;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
    // Set between the two calls: begin fills in the file's own format, and the buffer size below
    // depends on this one.
    image.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, top row first.
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return {};
    out.w = static_cast<int>(image.width);
    out.h = static_cast<int>(image.height);
    return out;
}

TEST(PngImage, DecodesToTheSamePixelsInTheSameOrder)
{
    const int w = 5, h = 3;  // odd width: rows are not padded
    std::vector<std::uint8_t> rgb(3 * w * h);
    // The 45 bytes run 1, 8, 15 and so on, wrapping at 256 without a repeat, so any swapped
    // channel, pixel or row shows.
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const Decoded d = decode(png_bytes(w, h, rgb.data()));
    ASSERT_EQ(d.w, w);
    ASSERT_EQ(d.h, h);
    EXPECT_EQ(d.rgb, rgb);
}

TEST(PngImage, FlipsGlRowsAndRefusesEmptyPictures)
{
    const std::uint8_t bottom_up[] = {1, 2, 3, 4, 5, 6, 10, 20, 30, 40, 50, 60};  // 2 x 2
    const std::vector<std::uint8_t> top_down = flip_rows(2, 2, bottom_up);
    EXPECT_EQ(top_down, (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60, 1, 2, 3, 4, 5, 6}));

    std::string error;
    EXPECT_TRUE(png_bytes(0, 4, top_down.data(), &error).empty());
    EXPECT_EQ(error, "a PNG needs a width and a height of at least 1");
}

}  // namespace
