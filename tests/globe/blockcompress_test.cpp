#include "globe/blockcompress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

using namespace velmora;

namespace {

using Pixel = std::array<int, 3>;

// One 4 x 4 block from a pixel function, encoded and decoded: the largest
// difference of any channel, and the decoded pixels.
struct RoundTrip {
    int worst = 0;
    std::vector<std::uint8_t> decoded;
};

RoundTrip Block(const std::function<Pixel(int x, int y)>& at) {
    std::vector<std::uint8_t> rgba(4 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const Pixel p = at(x, y);
            for (int k = 0; k < 3; ++k) rgba[(y * 4 + x) * 4 + k] = static_cast<std::uint8_t>(p[k]);
            rgba[(y * 4 + x) * 4 + 3] = 255;
        }
    const auto blocks = EncodeBc1(rgba.data(), 4, 4, 16);
    EXPECT_EQ(blocks.size(), 8u);
    RoundTrip r;
    r.decoded = DecodeBc1(blocks, 4, 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        if (i % 4 != 3) r.worst = std::max(r.worst, std::abs(int(rgba[i]) - int(r.decoded[i])));
    return r;
}

}  // namespace

TEST(BlockCompression, BlocksOfTheStarAndFigureMapsComeBackCloseToWhatWentIn) {
    // 565 end colours are at most 4 (red, blue) or 2 (green) off; colours
    // on the line between the ends at most a third of a step more.
    struct Case {
        std::string name;
        std::function<Pixel(int, int)> at;
        int worst;
    };
    const std::vector<Case> cases{
        {"black sky", [](int, int) { return Pixel{0, 0, 0}; }, 0},
        {"one colour", [](int, int) { return Pixel{200, 120, 40}; }, 4},
        {"a white star on black", [](int x, int y) { return x == 1 && y == 2 ? Pixel{255, 255, 255} : Pixel{0, 0, 0}; }, 0},
        {"a blue star on black", [](int x, int y) { return x == 3 && y == 0 ? Pixel{150, 180, 255} : Pixel{0, 0, 0}; }, 4},
        {"a star with its glow",
         [](int x, int y) {
             const int d = std::abs(x - 1) + std::abs(y - 1);
             const int v = std::max(0, 240 - 80 * d);
             return Pixel{v, v * 9 / 10, v * 7 / 10};
         },
         14},
        {"a figure line across", [](int, int y) { return y == 2 ? Pixel{90, 140, 220} : Pixel{0, 0, 0}; }, 4},
        // Red against green lies along the other diagonal of the box.
        {"red beside green", [](int x, int) { return x < 2 ? Pixel{220, 20, 0} : Pixel{20, 220, 0}; }, 6},
    };
    for (const Case& c : cases) {
        const RoundTrip r = Block(c.at);
        EXPECT_LE(r.worst, c.worst) << c.name;
    }
    // Black stays black around a star: no grey square around each point.
    const RoundTrip star = Block([](int x, int y) { return x == 2 && y == 2 ? Pixel{255, 230, 180} : Pixel{0, 0, 0}; });
    for (int i = 0; i < 16; ++i)
        if (i != 10) EXPECT_EQ(star.decoded[i * 4] + star.decoded[i * 4 + 1] + star.decoded[i * 4 + 2], 0) << i;
}

TEST(BlockCompression, AStarfieldKeepsItsStarsAndItsBlack) {
    // 64 x 32 pixels of black with scattered coloured stars, rows padded.
    const int w = 64, h = 32, stride = w * 4 + 8;
    std::vector<std::uint8_t> rgba(static_cast<size_t>(stride) * h, 0);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pos(0, w * h - 1), col(60, 255);
    for (int s = 0; s < 40; ++s) {
        const int p = pos(rng);
        std::uint8_t* px = &rgba[static_cast<size_t>(p / w) * stride + (p % w) * 4];
        px[0] = static_cast<std::uint8_t>(col(rng));
        px[1] = static_cast<std::uint8_t>(col(rng));
        px[2] = static_cast<std::uint8_t>(col(rng));
        px[3] = 255;
    }
    const auto blocks = EncodeBc1(rgba.data(), w, h, stride);
    ASSERT_EQ(blocks.size(), static_cast<size_t>(w / 4) * (h / 4) * 8);
    const auto back = DecodeBc1(blocks, w, h);
    long sumIn = 0, sumOut = 0;
    int blackLit = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* a = &rgba[static_cast<size_t>(y) * stride + x * 4];
            const std::uint8_t* b = &back[(static_cast<size_t>(y) * w + x) * 4];
            const int in = a[0] + a[1] + a[2], out = b[0] + b[1] + b[2];
            sumIn += in;
            sumOut += out;
            if (in == 0 && out > 30) ++blackLit;
        }
    // The light of the stars is kept within a few per cent, and the sky
    // between them stays dark.
    EXPECT_NEAR(double(sumOut), double(sumIn), 0.05 * double(sumIn));
    EXPECT_EQ(blackLit, 0);
}

TEST(BlockCompression, SizesThatAreNotBlocksGiveNothing) {
    std::vector<std::uint8_t> rgba(6 * 4 * 4, 255);
    EXPECT_TRUE(EncodeBc1(rgba.data(), 6, 4, 24).empty());
    EXPECT_TRUE(EncodeBc1(rgba.data(), 4, 0, 16).empty());
}

TEST(BlockCompression, AMipmapChainRunsDownToOnePixelAndKeepsTheMeanColour) {
    // Black and white columns: every level below the first is their mean grey.
    const int w = 16, h = 8;
    std::vector<std::uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 4; ++k) rgba[(static_cast<size_t>(y) * w + x) * 4 + k] = (x % 2 || k == 3) ? 255 : 0;
    const std::vector<Bc1Level> levels = EncodeBc1Mipmaps(rgba.data(), w, h, w * 4);
    struct Want {
        int width, height;
        size_t blocks;
    };
    const std::vector<Want> want{{16, 8, 8}, {8, 4, 2}, {4, 2, 1}, {2, 1, 1}, {1, 1, 1}};
    ASSERT_EQ(levels.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(levels[i].width, want[i].width) << i;
        EXPECT_EQ(levels[i].height, want[i].height) << i;
        EXPECT_EQ(levels[i].blocks.size(), want[i].blocks * 8) << i;
        const int bw = std::max(4, (levels[i].width + 3) / 4 * 4), bh = std::max(4, (levels[i].height + 3) / 4 * 4);
        const auto px = DecodeBc1(levels[i].blocks, bw, bh);
        const int v = px[0];
        if (i == 0) {
            EXPECT_EQ(v, 0);
            EXPECT_EQ(px[4], 255);
        } else {
            EXPECT_NEAR(v, 128, 4) << "level " << i;
        }
    }
    EXPECT_TRUE(EncodeBc1Mipmaps(rgba.data(), 6, 8, 24).empty());
}
