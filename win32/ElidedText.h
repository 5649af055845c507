#pragma once

// A text shortened to fit a width, as the Linux program's panels shorten theirs: its two ends kept,
// "…" for what is left out between them. The end of a port's name tells adapters apart, its start
// says where it lives.

#include <windows.h>

#include <string>

// `text` as it fits in `width` pixels drawn in the font selected into `context`: whole when it
// fits, else as many of its characters as fit, half from each end (the extra one from the start),
// around "…". A pair of UTF-16 surrogates is kept or left out whole. Just "…" when nothing more
// fits.
std::wstring ElideInTheMiddle(HDC context, const std::wstring& text, int width);
