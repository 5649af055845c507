#pragma once

// A Windows icon file (.ico) of one drawing at every size Windows picks from, written from
// Microsoft's documented layout: the Windows build has no Qt to draw the icon with, so the Linux
// build's icon-images writes this file, which is kept in the sources.

#include <QImage>
#include <functional>
#include <string>

// The file's bytes; `draw` gives the drawing at a size, in pixels square.
std::string WindowsIconFile(const std::function<QImage(int size)>& draw);
