#pragma once

#include <cstdint>
#include <vector>

namespace plovik {

// Bytes kept as they are, such as a folder's access bookmark.
using Blob = std::vector<uint8_t>;

}  // namespace plovik
