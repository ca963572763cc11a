/*
 * Encodes rows of RGB bytes as a PNG in memory and reverses the row order of a picture. png_bytes
 * owns the libpng structures and the output vector, while encode makes the calls whose errors
 * jump, so success and failure share one clean-up path. Pixels read from OpenGL go through
 * flip_rows first, because png_bytes takes the first row as the top.
 */
#include "meshview/png_image.h"

#include <csetjmp>
#include <cstring>
#include <png.h>

namespace {

void append_bytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Memory needs no flush, but a null callback would make libpng use its default one, which treats
// the io pointer as a FILE.
void no_flush(png_structp) {}

}  // namespace

namespace {

// libpng reports its errors by a long jump back into this frame; nothing here
// is used after the jump but the return value.
bool encode(png_structp png, png_infop info, int w, int h, const std::uint8_t* rgb, std::vector<std::uint8_t>* out)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, append_bytes, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows lie end to end without padding: with w = 5, row 2 starts at byte 30.
    const std::size_t row = 3 * static_cast<std::size_t>(w);
    for (int y = 0; y < h; ++y) png_write_row(png, rgb + row * static_cast<std::size_t>(y));
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

std::vector<std::uint8_t> png_bytes(int w, int h, const std::uint8_t* rgb, std::string* error)
{
    std::vector<std::uint8_t> out;
    if (w <= 0 || h <= 0 || rgb == nullptr) {
        if (error != nullptr) *error = "a PNG needs a width and a height of at least 1";
        return out;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool done = info != nullptr && encode(png, info, w, h, rgb, &out);
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (!done) {
        if (error != nullptr) *error = "libpng could not encode the picture";
        // An error can strike midway, when out already holds part of a file.
        out.clear();
    }
    return out;
}

std::vector<std::uint8_t> flip_rows(int w, int h, const std::uint8_t* rgb)
{
    // A negative size counts as 0, since converted to size_t it would become huge.
    const std::size_t row = 3 * static_cast<std::size_t>(w > 0 ? w : 0);
    std::vector<std::uint8_t> out(row * static_cast<std::size_t>(h > 0 ? h : 0));
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + row * static_cast<std::size_t>(y), rgb + row * static_cast<std::size_t>(h - 1 - y), row);
    return out;
}
