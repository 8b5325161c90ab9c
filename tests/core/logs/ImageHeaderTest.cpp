#include "core/logs/ImageHeader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace plovik;
using ImageHeader::ImageSize;

namespace {

// A PNG signature and IHDR chunk of a 200 x 100 image, then four more bytes (33 bytes; base64 by python3).
constexpr std::string_view kPng200x100 = "iVBORw0KGgoAAAANSUhEUgAAAMgAAABkCAYAAAARIjNE";
// SOI, a 16-byte APP0 segment, a progressive frame header (C2) of 640 x 480, nine zeros and EOI.
constexpr std::string_view kJpeg640x480 = "/9j/4AAQSkZJRgABAQAAAQABAAD/wgARCAHgAoADAAAAAAAAAAAA/9k=";

std::string base64(const std::vector<uint8_t>& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t b0 = bytes[i];
        const uint32_t b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const uint32_t b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const uint32_t bits = (b0 << 16) | (b1 << 8) | b2;
        out += kAlphabet[(bits >> 18) & 63];
        out += kAlphabet[(bits >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(bits >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[bits & 63] : '=';
    }
    return out;
}

std::optional<ImageSize> fromBytes(const std::vector<uint8_t>& bytes) {
    return ImageHeader::sizeFromBytes(bytes);
}

}  // namespace

TEST(ImageHeader, ReadsPngAndJpegHeaders) {
    const std::vector<uint8_t> png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13,
                                      'I',  'H',  'D',  'R',  0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 1, 0};
    EXPECT_EQ(fromBytes(png), (ImageSize{4294967295, 256}));  // 32-bit unsigned, not negative
    EXPECT_EQ(fromBytes({png.begin(), png.end() - 1}), std::nullopt);

    // A segment to skip, then a baseline frame header: height 480, width 640. Its fields must lie
    // before the last nine bytes: without the trailing byte the marker is too late to be read.
    std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF,
                                 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80};
    EXPECT_EQ(fromBytes(jpeg), std::nullopt);
    jpeg.push_back(0);
    EXPECT_EQ(fromBytes(jpeg), (ImageSize{640, 480}));
    jpeg[9] = 0xC1;
    EXPECT_EQ(fromBytes(jpeg), (ImageSize{640, 480}));
    jpeg[9] = 0xC4;  // a Huffman table, whose length 0x11 carries the scan past the end
    EXPECT_EQ(fromBytes(jpeg), std::nullopt);

    // Bytes other than FF are stepped over one at a time.
    EXPECT_EQ(fromBytes({0xFF, 0xD8, 0x00, 0x07, 0xFF, 0xC2, 0, 0, 0, 0, 2, 0, 3, 0, 0, 0, 0}), (ImageSize{3, 2}));
    // A segment length that points far beyond the data.
    EXPECT_EQ(fromBytes({0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 0xFF, 0xC0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0}), std::nullopt);
    EXPECT_EQ(fromBytes({'G', 'I', 'F', '8', '9', 'a', 10, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
              std::nullopt);
    EXPECT_EQ(fromBytes({0xFF}), std::nullopt);
    EXPECT_EQ(fromBytes({}), std::nullopt);
}

TEST(ImageHeader, DecodesBase64ByItsRules) {
    const std::string png(kPng200x100);
    const std::optional<ImageSize> size = ImageSize{200, 100};
    struct Case {
        std::string data;
        std::optional<ImageSize> expected;
    };
    const std::vector<Case> cases = {
        {png, size},
        {std::string(kJpeg640x480), ImageSize{640, 480}},
        {png.substr(0, 20) + "\n" + png.substr(20, 10) + "\r\n" + png.substr(30) + "\n", size},  // line breaks skipped
        {png + "AB", size},                        // the last bytes short of a group of four are cut
        {png + "x\xC3\xA9", size},                 // the cut takes a whole non-ASCII character with it
        {png + "\xE2\x82\xAC\xE2\x82\xAC", size},  // ... or half of one; the bytes left are skipped
        {png + "AAAA\xC3\xA9\xC3\xA9", size},      // non-ASCII characters inside are skipped
        {png + "AAA=", size},
        {png + "AA==", size},
        {png + "xxx\xC3\xA9", std::nullopt},  // skipping leaves three characters: no whole group
        {png + "A===", std::nullopt},         // three "="
        {png + "AA=A", std::nullopt},         // alphabet after "="
        {"AA==" + png, std::nullopt},         // "=" long before the end of the text
        {png.substr(0, 40) + "=AAA", std::nullopt},
        {"iVBO", std::nullopt},  // decodes, but far too short for a header
        {"iVB", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ImageHeader::sizeFromBase64(c.data), c.expected) << c.data;
}

TEST(ImageHeader, FindsFrameDeepInLargeImageAndSeesErrorsAtItsEnd) {
    // An APP1 segment of 60,000 bytes before the frame header, then 200,000 bytes of picture.
    std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE1, 0xEA, 0x62};
    jpeg.resize(jpeg.size() + 60000, 0xAB);
    for (uint8_t b : {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x0F, 0xA0, 0x0B, 0xB8}) jpeg.push_back(b);  // 4000 x 3000
    jpeg.resize(jpeg.size() + 200000, 0x5A);
    const std::string text = base64(jpeg);
    EXPECT_EQ(ImageHeader::sizeFromBase64(text), (ImageSize{3000, 4000}));
    const std::string wrapped = text.substr(0, 76) + "\n" + text.substr(76) + "\n\n\n";
    EXPECT_EQ(ImageHeader::sizeFromBase64(wrapped), (ImageSize{3000, 4000}));
    // A fault after the bytes the header needs still makes the whole text fail to decode.
    std::string broken = text;
    broken[broken.size() - 8] = '=';
    EXPECT_EQ(ImageHeader::sizeFromBase64(broken), std::nullopt);
    EXPECT_EQ(ImageHeader::sizeFromBase64(text + "AAAA"), std::nullopt);  // the text ends in "=" already
    EXPECT_EQ(ImageHeader::sizeFromBase64(wrapped + "AAAA"), std::nullopt);
}

TEST(ImageHeader, EstimatesTokensWithTheSizeCaps) {
    struct Case {
        int64_t width;
        int64_t height;
        int64_t tokens;
    };
    // Expected values worked out with python3 (same formula, double precision).
    const Case cases[] = {
        {200, 100, 26},     {1000, 1000, 1333}, {1072, 1072, 1532},   {1073, 1073, 1533},
        {3000, 2000, 1533}, {2000, 3000, 1533}, {1568, 733, 1532},    {1569, 733, 1531},
        {0, 0, 0},          {4294967295, 1, 0}, {65535, 65535, 1533}, {4294967295, 4294967295, 1533},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageHeader::estimatedTokens(ImageSize{c.width, c.height}), c.tokens) << c.width << "x" << c.height;
    EXPECT_EQ(ImageHeader::estimatedTokens(std::nullopt), std::nullopt);
    EXPECT_EQ(ImageHeader::estimatedTokens(ImageHeader::sizeFromBase64(kPng200x100)), 26);
}
