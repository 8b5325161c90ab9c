#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Pixel size of a pasted or tool-returned image, read from its PNG or JPEG header without decoding
// the picture, and the tokens the model charges for an image of that size.
namespace plovik::ImageHeader {

struct ImageSize {
    int64_t width = 0;
    int64_t height = 0;
    bool operator==(const ImageSize&) const = default;
};

// The size of the image whose base64 text this is; nothing when the text does not decode or the
// image is not a PNG or JPEG with a readable header.
std::optional<ImageSize> sizeFromBase64(std::string_view data);
std::optional<ImageSize> sizeFromBytes(std::span<const uint8_t> bytes);
// The model's token estimate for an image of this size; nothing without a size.
std::optional<int64_t> estimatedTokens(std::optional<ImageSize> size);

}  // namespace plovik::ImageHeader
