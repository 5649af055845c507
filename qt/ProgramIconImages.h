#pragma once

#include <cstdint>
#include <span>

// The program's icon, drawn from packaging/vorlin-desktop.svg when the program is built (by
// icon-images, IconImages.cpp), at the sizes a title bar and a task switcher use.
struct IconImage {
    int size;  // width and height in pixels
    // size × size pixels, row by row, as QImage::Format_ARGB32_Premultiplied holds them
    const std::uint32_t* pixels;
};

extern const std::span<const IconImage> ProgramIconImages;
