/*
 * Packs RGBA pictures into BC1 blocks, unpacks them again, and builds whole mipmap chains. The
 * encoder takes the bounding box of the colours in each 4 x 4 block, tries its diagonals as end
 * colours through Fit, and keeps the one with the smallest squared error. Encoder and decoder
 * share Palette and From565, so the error is measured against the very colours that decoding
 * gives. The mipmap builder halves the uncompressed pixels and encodes each level from those, so
 * compression errors do not add up from level to level.
 */
#include "globe/blockcompress.h"

#include <algorithm>
#include <array>
#include <limits>

namespace velmora {

namespace {

using Rgb = std::array<int, 3>;

std::uint16_t To565(const Rgb& c) {
    // Adding 127 rounds to the nearest step: 128 becomes 16 of 31. Channels must be 0..255, or
    // they would spill into their neighbour's bits.
    const int r = (c[0] * 31 + 127) / 255, g = (c[1] * 63 + 127) / 255, b = (c[2] * 31 + 127) / 255;
    return static_cast<std::uint16_t>((r << 11) | (g << 5) | b);
}

Rgb From565(std::uint16_t v) {
    const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    // The top bits are repeated in the low ones so that the full range is reached: 31 gives 248 |
    // 7 = 255, and 0 stays 0.
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

// The four colours of a block with end colours a > b (four-colour mode).
std::array<Rgb, 4> Palette(std::uint16_t a, std::uint16_t b) {
    const Rgb c0 = From565(a), c1 = From565(b);
    std::array<Rgb, 4> p{c0, c1, {}, {}};
    for (int k = 0; k < 3; ++k) {
        // Entry 2 lies a third of the way from a to b and entry 3 two thirds: ends 0 and 255 give
        // 85 and 170.
        p[2][k] = (2 * c0[k] + c1[k]) / 3;
        p[3][k] = (c0[k] + 2 * c1[k]) / 3;
    }
    return p;
}

// Squared distance, at most 3 * 255 * 255 = 195075; no root is needed because values are only
// summed and compared.
int Distance(const Rgb& x, const Rgb& y) {
    const int dr = x[0] - y[0], dg = x[1] - y[1], db = x[2] - y[2];
    return dr * dr + dg * dg + db * db;
}

// One block before it is written out: a is never below b, indices hold two bits per pixel with
// pixel 0 lowest, and error is the squared distance summed over the 16 pixels.
struct Block {
    std::uint16_t a = 0, b = 0;
    std::uint32_t indices = 0;
    long error = 0;
};

// The block for end colours `hi` and `lo`: each pixel takes the nearest of
// the four colours between them.
Block Fit(const std::array<Rgb, 16>& px, const Rgb& hi, const Rgb& lo) {
    Block out;
    out.a = To565(hi);
    out.b = To565(lo);
    // The order of the end colours selects the mode, and a > b means four colours. Swapping is
    // harmless here because the indices are chosen afterwards.
    if (out.a < out.b) std::swap(out.a, out.b);
    if (out.a == out.b) {
        // One colour: index 0 everywhere (a == b would mean the
        // three-colour mode, whose index 0 is the same colour).
        for (const Rgb& c : px) out.error += Distance(c, From565(out.a));
        return out;
    }
    const std::array<Rgb, 4> pal = Palette(out.a, out.b);
    for (int i = 0; i < 16; ++i) {
        int best = 0, bestD = std::numeric_limits<int>::max();
        for (int k = 0; k < 4; ++k) {
            const int d = Distance(px[i], pal[k]);
            if (d < bestD) bestD = d, best = k;
        }
        out.indices |= static_cast<std::uint32_t>(best) << (2 * i);
        out.error += bestD;
    }
    return out;
}

}  // namespace

// Width and height must be positive multiples of 4, otherwise the result is empty. Stride is in
// bytes, alpha is ignored, and each block takes 8 bytes, so 8 x 4 pixels give 16.
std::vector<std::uint8_t> EncodeBc1(const std::uint8_t* rgba, int width, int height, int stride) {
    std::vector<std::uint8_t> out;
    if (width <= 0 || height <= 0 || width % 4 || height % 4) return out;
    out.reserve(static_cast<size_t>(width / 4) * (height / 4) * 8);
    std::array<Rgb, 16> px;
    for (int by = 0; by < height; by += 4) {
        for (int bx = 0; bx < width; bx += 4) {
            Rgb mn{255, 255, 255}, mx{0, 0, 0};
            for (int y = 0; y < 4; ++y) {
                const std::uint8_t* row = rgba + static_cast<size_t>(by + y) * stride + static_cast<size_t>(bx) * 4;
                for (int x = 0; x < 4; ++x) {
                    Rgb& c = px[y * 4 + x];
                    for (int k = 0; k < 3; ++k) {
                        c[k] = row[x * 4 + k];
                        mn[k] = std::min(mn[k], c[k]);
                        mx[k] = std::max(mx[k], c[k]);
                    }
                }
            }
            // The colours of a block mostly lie along one diagonal of their
            // bounding box: the one the signs of the colours' covariances
            // point to comes first; the other three are tried only when it
            // leaves the block far off.
            int mean[3] = {0, 0, 0};
            for (const Rgb& c : px)
                for (int k = 0; k < 3; ++k) mean[k] += c[k];
            long rg = 0, rb = 0;
            for (const Rgb& c : px) {
                // mean holds the sum of 16 pixels, so this is 16 times the deviation, kept in
                // whole numbers. It stays within 4080, so even 16 products fit a 32-bit long.
                const int dr = 16 * c[0] - mean[0];
                rg += long(dr) * (16 * c[1] - mean[1]);
                rb += long(dr) * (16 * c[2] - mean[2]);
            }
            // Bit 0 runs green against red, bit 1 blue against red. A block going from red to blue
            // has rb < 0, so first is 2 and the ends become pure red and pure blue.
            const int first = (rg < 0 ? 1 : 0) | (rb < 0 ? 2 : 0);
            Block best;
            best.error = std::numeric_limits<long>::max();
            for (int n = 0; n < 4; ++n) {
                // Visits first and then the other diagonals once each: for first = 2 the order is
                // 2, 0, 1, 3.
                const int flip = n == 0 ? first : (n <= first ? n - 1 : n);
                Rgb hi = mx, lo = mn;
                if (flip & 1) std::swap(hi[1], lo[1]);
                if (flip & 2) std::swap(hi[2], lo[2]);
                const Block b = Fit(px, hi, lo);
                if (b.error < best.error) best = b;
                // Good enough at a mean squared distance of 48 per pixel. With a single colour,
                // every diagonal has the same ends, so one try is enough.
                if (best.error <= 16 * 48 || mn == mx) break;
            }
            // The format is little-endian: low byte first for both end colours and for the
            // indices, where each byte is then one row of pixels.
            for (const std::uint16_t v : {best.a, best.b}) {
                out.push_back(static_cast<std::uint8_t>(v & 0xff));
                out.push_back(static_cast<std::uint8_t>(v >> 8));
            }
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(best.indices >> (8 * k)));
        }
    }
    return out;
}

// Returns tightly packed RGBA. If a side is not a multiple of 4 or the data is too short, the
// picture stays all zero, hence transparent.
std::vector<std::uint8_t> DecodeBc1(const std::vector<std::uint8_t>& blocks, int width, int height) {
    std::vector<std::uint8_t> out(static_cast<size_t>(width) * height * 4, 0);
    if (width % 4 || height % 4 || blocks.size() < static_cast<size_t>(width / 4) * (height / 4) * 8) return out;
    size_t at = 0;
    for (int by = 0; by < height; by += 4) {
        for (int bx = 0; bx < width; bx += 4) {
            const std::uint16_t a = static_cast<std::uint16_t>(blocks[at] | (blocks[at + 1] << 8));
            const std::uint16_t b = static_cast<std::uint16_t>(blocks[at + 2] | (blocks[at + 3] << 8));
            std::uint32_t idx = 0;
            for (int k = 0; k < 4; ++k) idx |= static_cast<std::uint32_t>(blocks[at + 4 + k]) << (8 * k);
            at += 8;
            std::array<Rgb, 4> pal;
            // The encoder's single-colour blocks have a == b and take the other branch, where
            // index 0 is still their colour.
            if (a > b) {
                pal = Palette(a, b);
            } else {
                // Three colours and black.
                const Rgb c0 = From565(a), c1 = From565(b);
                pal = {c0, c1, Rgb{}, Rgb{}};
                for (int k = 0; k < 3; ++k) pal[2][k] = (c0[k] + c1[k]) / 2;
            }
            for (int i = 0; i < 16; ++i) {
                const Rgb& c = pal[(idx >> (2 * i)) & 3];
                std::uint8_t* p = &out[(static_cast<size_t>(by + i / 4) * width + bx + i % 4) * 4];
                p[0] = static_cast<std::uint8_t>(c[0]);
                p[1] = static_cast<std::uint8_t>(c[1]);
                p[2] = static_cast<std::uint8_t>(c[2]);
                p[3] = 255;
            }
        }
    }
    return out;
}

// Goes down to 1 x 1: 16 x 8 gives 8 x 4, 4 x 2, 2 x 1 and 1 x 1 after it, five levels in all.
std::vector<Bc1Level> EncodeBc1Mipmaps(const std::uint8_t* rgba, int width, int height, int stride) {
    std::vector<Bc1Level> out;
    if (width <= 0 || height <= 0 || width % 4 || height % 4) return out;
    // Copies stride * height bytes, so the source must hold its last row in full, padding
    // included.
    std::vector<std::uint8_t> level(rgba, rgba + static_cast<size_t>(stride) * height);
    int w = width, h = height, rowBytes = stride;
    while (true) {
        Bc1Level l;
        // The true size is stored even where the blocks cover more: 2 x 1 pixels still fill one
        // whole block.
        l.width = w;
        l.height = h;
        if (w % 4 == 0 && h % 4 == 0) {
            l.blocks = EncodeBc1(level.data(), w, h, rowBytes);
        } else {
            // One row or column of blocks, filled out with the edge pixels.
            const int pw = (w + 3) / 4 * 4, ph = (h + 3) / 4 * 4;
            std::vector<std::uint8_t> padded(static_cast<size_t>(pw) * ph * 4);
            for (int y = 0; y < ph; ++y)
                for (int x = 0; x < pw; ++x)
                    std::copy_n(&level[static_cast<size_t>(std::min(y, h - 1)) * rowBytes + std::min(x, w - 1) * 4], 4,
                                &padded[(static_cast<size_t>(y) * pw + x) * 4]);
            l.blocks = EncodeBc1(padded.data(), pw, ph, pw * 4);
        }
        out.push_back(std::move(l));
        if (w == 1 && h == 1) break;
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        std::vector<std::uint8_t> next(static_cast<size_t>(nw) * nh * 4);
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
                for (int k = 0; k < 4; ++k) {
                    // Once a side is down to 1, both samples fall on the same pixel instead of
                    // reading past the edge.
                    const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                    const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                    const auto at = [&](int xx, int yy) { return int(level[static_cast<size_t>(yy) * rowBytes + xx * 4 + k]); };
                    next[(static_cast<size_t>(y) * nw + x) * 4 + k] =
                        static_cast<std::uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
                }
        level = std::move(next);
        w = nw;
        h = nh;
        // Only the first level has the caller's stride; the later ones are packed.
        rowBytes = nw * 4;
    }
    return out;
}

}  // namespace velmora
