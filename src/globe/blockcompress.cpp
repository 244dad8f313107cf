#include "globe/blockcompress.h"

#include <algorithm>
#include <array>
#include <limits>

namespace velmora {

namespace {

using Rgb = std::array<int, 3>;

std::uint16_t To565(const Rgb& c) {
    const int r = (c[0] * 31 + 127) / 255, g = (c[1] * 63 + 127) / 255, b = (c[2] * 31 + 127) / 255;
    return static_cast<std::uint16_t>((r << 11) | (g << 5) | b);
}

Rgb From565(std::uint16_t v) {
    const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

// The four colours of a block with end colours a > b (four-colour mode).
std::array<Rgb, 4> Palette(std::uint16_t a, std::uint16_t b) {
    const Rgb c0 = From565(a), c1 = From565(b);
    std::array<Rgb, 4> p{c0, c1, {}, {}};
    for (int k = 0; k < 3; ++k) {
        p[2][k] = (2 * c0[k] + c1[k]) / 3;
        p[3][k] = (c0[k] + 2 * c1[k]) / 3;
    }
    return p;
}

int Distance(const Rgb& x, const Rgb& y) {
    const int dr = x[0] - y[0], dg = x[1] - y[1], db = x[2] - y[2];
    return dr * dr + dg * dg + db * db;
}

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
            // bounding box; the four diagonals are tried, the best kept.
            Block best;
            best.error = std::numeric_limits<long>::max();
            for (int flip = 0; flip < 4; ++flip) {
                Rgb hi = mx, lo = mn;
                if (flip & 1) std::swap(hi[1], lo[1]);
                if (flip & 2) std::swap(hi[2], lo[2]);
                const Block b = Fit(px, hi, lo);
                if (b.error < best.error) best = b;
                if (best.error == 0 || mn == mx) break;
            }
            for (const std::uint16_t v : {best.a, best.b}) {
                out.push_back(static_cast<std::uint8_t>(v & 0xff));
                out.push_back(static_cast<std::uint8_t>(v >> 8));
            }
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(best.indices >> (8 * k)));
        }
    }
    return out;
}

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

}  // namespace velmora
