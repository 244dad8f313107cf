#pragma once
// S3TC / BC1 block compression of 8-bit RGBA pixels: every 4 x 4 block of
// the picture becomes 8 bytes, two RGB565 end colours and a 2-bit choice
// of four colours between them for each pixel. The picture keeps an eighth
// of the memory of four bytes a pixel. Alpha is dropped.

#include <cstdint>
#include <vector>

namespace velmora {

// `rgba`: width x height pixels, four bytes each (R, G, B, A), rows of
// `stride` bytes. Width and height must be multiples of four. Blocks in
// rows of blocks, top row first, as the GL takes them.
std::vector<std::uint8_t> EncodeBc1(const std::uint8_t* rgba, int width, int height, int stride);

// The pixels the blocks stand for (R, G, B, 255), width x height, rows of
// width x 4 bytes: what a driver samples from them.
std::vector<std::uint8_t> DecodeBc1(const std::vector<std::uint8_t>& blocks, int width, int height);

}  // namespace velmora

namespace velmora {

// One level of a block-compressed mipmap chain.
struct Bc1Level {
    int width = 0, height = 0;
    std::vector<std::uint8_t> blocks;
};

// The whole chain from width x height down to 1 x 1, each level the mean
// of two by two pixels of the one above (the box filter a driver's own
// mipmaps use), each block-compressed; levels under four pixels wide or
// high are filled out to a block with their edge pixels. Width and height
// must be multiples of four; otherwise nothing.
std::vector<Bc1Level> EncodeBc1Mipmaps(const std::uint8_t* rgba, int width, int height, int stride);

}  // namespace velmora
