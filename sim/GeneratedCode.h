#pragma once

// The codes the simulator makes up for --count: each card's code its own.

#include "TypedCode.h"

#include <cstdint>
#include <optional>

// The `n`th counted code (n from 1): `n` in the five bytes, big-endian; with `last`, `n` in the
// first four bytes and `last` after them, so that codes that must all end alike still differ.
CardBytes CountedCode(std::uint64_t n, std::optional<std::uint8_t> last);
