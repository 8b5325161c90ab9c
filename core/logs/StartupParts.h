#pragma once

#include "core/logs/ChatLog.h"

#include <cstdint>

namespace plovik {

// A part that grew from one list of loads to another, and by how many tokens (characters / 4, toward zero).
struct StartupLoad::Growth {
    Part part;  // as first met in the later loads, with its own size
    int64_t tokens = 0;
    bool operator==(const Growth&) const = default;
};

// A part's median size over a list of loads, a load without the part counting as 0 characters.
struct StartupLoad::TypicalPart {
    Part part;  // as first met in the list
    int64_t median = 0;
    bool operator==(const TypicalPart&) const = default;
};

}  // namespace plovik
