// The PNG encoder: signature, header, chunk checksums and the stored image
// rows, read back byte by byte.
#include "media/png.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Takes encoded pictures apart again with small readers that do not use the encoder's own output
// code. Chunks splits the file and checks each CRC, Unstore then unpacks the joined IDAT data, and
// the tests compare the rows with the source pixels. Unstore reads only stored deflate blocks, so
// the pixel comparison encodes without compression. The last test feeds the encoder row by row to
// check its refusals.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    // PNG numbers have the high byte first. The casts come before the shifts because a byte would
    // otherwise be promoted to int, and one of 0x80 or more shifted by 24 would not fit.
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// Splits a PNG into its chunks, checking the signature and every CRC; the
// IDAT chunks come back joined into one.
std::vector<Chunk> Chunks(const std::vector<uint8_t>& png) {
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(png.size() >= 8 && std::memcmp(png.data(), signature, 8) == 0);
    std::vector<Chunk> chunks;
    size_t at = 8;
    // A chunk takes 12 bytes besides its data: 4 for the length, 4 for the type and 4 for the CRC.
    while (at + 12 <= png.size()) {
        const uint32_t length = Get32(png, at);
        EXPECT_LE(at + 12 + length, png.size());
        // EXPECT_LE records a failure but goes on, so this stops the copies below from reading
        // past the end.
        if (at + 12 + length > png.size()) break;
        Chunk c;
        c.type.assign(png.begin() + long(at + 4), png.begin() + long(at + 8));
        c.data.assign(png.begin() + long(at + 8), png.begin() + long(at + 8 + length));
        // The CRC covers the type and the data but not the length field, hence the start at + 4
        // and the size length + 4.
        EXPECT_EQ(Get32(png, at + 8 + length), PngCrc32(png.data() + at + 4, length + 4)) << c.type;
        EXPECT_LE(c.data.size(), 65536u) << c.type;
        if (c.type == "IDAT" && !chunks.empty() && chunks.back().type == "IDAT")
            chunks.back().data.insert(chunks.back().data.end(), c.data.begin(), c.data.end());
        else
            chunks.push_back(c);
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    return chunks;
}

// The data of a zlib stream of stored deflate blocks.
std::vector<uint8_t> Unstore(const std::vector<uint8_t>& z) {
    std::vector<uint8_t> raw;
    EXPECT_EQ(z[0], 0x78);
    EXPECT_EQ((z[0] << 8 | z[1]) % 31, 0) << "zlib header check";
    size_t at = 2;
    // Each stored block opens with 5 bytes: the flags, the size and its complement. Bit 0 of the
    // flags marks the last block.
    for (bool last = false; !last && at + 5 <= z.size();) {
        last = z[at] & 1;
        EXPECT_EQ(z[at] & 6, 0) << "stored block";
        // Deflate stores the size low byte first, unlike the numbers read by Get32.
        const size_t size = z[at + 1] | z[at + 2] << 8;
        // The second copy is the ones' complement: a size of 10 is 0x000A, and its partner is
        // 0xFFF5.
        EXPECT_EQ(size ^ 0xFFFF, size_t(z[at + 3] | z[at + 4] << 8));
        raw.insert(raw.end(), z.begin() + long(at + 5), z.begin() + long(at + 5 + size));
        at += 5 + size;
    }
    // Exactly the 4 bytes of the Adler-32 checksum must remain after the last block.
    EXPECT_EQ(at + 4, z.size());
    EXPECT_EQ(Get32(z, at), Adler32(raw.data(), raw.size()));
    return raw;
}

TEST(Png, Checksums) {
    const char* check = "123456789";
    EXPECT_EQ(PngCrc32(reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
    const char* wiki = "Wikipedia";
    EXPECT_EQ(Adler32(reinterpret_cast<const uint8_t*>(wiki), 9), 0x11E60398u);
    EXPECT_EQ(Adler32(nullptr, 0), 1u);
    // Continued in two parts, as the encoder does row by row.
    const auto* w = reinterpret_cast<const uint8_t*>(wiki);
    EXPECT_EQ(Adler32(w + 4, 5, Adler32(w, 4)), 0x11E60398u);
}

TEST(Png, HeaderRowsAndPixels) {
    struct Case {
        int32_t width, height;
    } cases[] = {{1, 1}, {3, 2}, {316, 252}, {948, 756}, {30000, 2}}; // the last: two blocks a row
    // A stored block holds at most 65535 bytes, and a row of 30000 pixels needs 1 + 30000 * 3 =
    // 90001.
    for (const Case& c : cases) {
        std::vector<uint32_t> pixels(size_t(c.width) * size_t(c.height));
        // The multiplier spreads the values so that swapped pixels or channels show up; the mask
        // drops the top byte, which the RGB rows do not carry.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
        const std::vector<Chunk> chunks =
            Chunks(EncodePng(c.width, c.height, pixels.data(), false));
        ASSERT_EQ(chunks.size(), 3u);
        EXPECT_EQ(chunks[0].type, "IHDR");
        ASSERT_EQ(chunks[0].data.size(), 13u);
        EXPECT_EQ(Get32(chunks[0].data, 0), uint32_t(c.width));
        EXPECT_EQ(Get32(chunks[0].data, 4), uint32_t(c.height));
        EXPECT_EQ(std::vector<uint8_t>(chunks[0].data.begin() + 8, chunks[0].data.end()),
                  (std::vector<uint8_t>{8, 2, 0, 0, 0}));
        EXPECT_EQ(chunks[1].type, "IDAT");
        EXPECT_EQ(chunks[2].type, "IEND");
        EXPECT_TRUE(chunks[2].data.empty());

        const std::vector<uint8_t> raw = Unstore(chunks[1].data);
        // Each row is one filter byte followed by three bytes per pixel.
        const size_t row = 1 + size_t(c.width) * 3;
        ASSERT_EQ(raw.size(), row * size_t(c.height));
        for (int32_t y = 0; y < c.height; ++y) {
            ASSERT_EQ(raw[y * row], 0) << "filter of row " << y;
            for (int32_t x = 0; x < c.width; ++x) {
                const uint32_t p = pixels[size_t(y) * size_t(c.width) + size_t(x)];
                const uint8_t* rgb = &raw[y * row + 1 + size_t(x) * 3];
                ASSERT_EQ(uint32_t(rgb[0] << 16 | rgb[1] << 8 | rgb[2]), p) << x << "," << y;
            }
        }
    }
}

TEST(Png, CompressedPictureIsSmallerAndWellFormed) {
    std::vector<uint32_t> pixels(316 * 252, 0xBFBFBF);
    const std::vector<uint8_t> png = EncodePng(316, 252, pixels.data());
    const std::vector<Chunk> chunks = Chunks(png);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[1].data[0], 0x78);
    EXPECT_EQ((chunks[1].data[0] << 8 | chunks[1].data[1]) % 31, 0);
#ifdef QELO_HAVE_ZLIB
    // Uncompressed, the rows alone would take 252 * (1 + 316 * 3) = 239148 bytes, so this limit
    // holds only when zlib does the compression.
    EXPECT_LT(png.size(), 10000u);
#endif
}

TEST(Png, RefusesWrongShapesAndStopsWhenTheSinkFails) {
    EXPECT_TRUE(EncodePng(0, 5, nullptr).empty());
    const uint32_t pixel = 0;
    PngEncoder tooMany([](const uint8_t*, size_t) { return true; });
    ASSERT_TRUE(tooMany.Begin(1, 1));
    EXPECT_TRUE(tooMany.Row(&pixel));
    EXPECT_FALSE(tooMany.Row(&pixel));
    PngEncoder tooFew([](const uint8_t*, size_t) { return true; });
    ASSERT_TRUE(tooFew.Begin(1, 2));
    EXPECT_TRUE(tooFew.Row(&pixel));
    EXPECT_FALSE(tooFew.End());
    int calls = 0;
    // The sink accepts the first write and refuses the second, which already happens inside Begin.
    // The final count of 2 shows that Row and End no longer call it after the failure.
    PngEncoder failing([&calls](const uint8_t*, size_t) { return ++calls < 2; });
    EXPECT_FALSE(failing.Begin(1, 1));
    EXPECT_FALSE(failing.Row(&pixel));
    EXPECT_FALSE(failing.End());
    EXPECT_EQ(calls, 2);
}

} // namespace
