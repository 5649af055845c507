// Draws the program's icon from its SVG at each size a title bar and a task switcher use and writes
// the pixels out as C++ (ProgramIconImages.h), so that the program shows its icon without parsing
// and rendering an SVG each time it starts. Run while the program is built:
//
//     icon-images DRAWING.svg OUTPUT.cpp
//
// The Windows build has no Qt to draw with, so the same drawing is also written as a Windows icon
// file, which is kept in the sources (scripts/make-windows-icon.sh remakes it):
//
//     icon-images --ico DRAWING.svg OUTPUT.ico

#include "packaging/icon/WindowsIconFile.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int Sizes[] = {16, 24, 32, 48, 64};

QImage Draw(QSvgRenderer& drawing, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawing.render(&painter);
    painter.end();
    return image;
}

int WriteIconFile(QSvgRenderer& drawing, const char* path)
{
    std::ofstream out(path, std::ios::binary);
    const std::string icon = WindowsIconFile([&drawing](int size) { return Draw(drawing, size); });
    out.write(icon.data(), static_cast<std::streamsize>(icon.size()));
    out.close();
    if (!out) {
        std::cerr << "icon-images: cannot write " << path << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool icoFile = argc == 4 && std::strcmp(argv[1], "--ico") == 0;
    if (argc != 3 && !icoFile) {
        std::cerr << "usage: icon-images DRAWING.svg OUTPUT.cpp\n"
                     "       icon-images --ico DRAWING.svg OUTPUT.ico\n";
        return 2;
    }
    if (icoFile)
        ++argv;
    QSvgRenderer drawing(QString::fromLocal8Bit(argv[1]));
    if (!drawing.isValid()) {
        std::cerr << "icon-images: cannot read " << argv[1] << '\n';
        return 1;
    }
    if (icoFile)
        return WriteIconFile(drawing, argv[2]);

    std::ofstream out(argv[2]);
    out << "// Made by icon-images from " << QString::fromLocal8Bit(argv[1]).section('/', -1).toStdString()
        << " while building; not to be edited.\n\n#include \"qt/ProgramIconImages.h\"\n\nnamespace {\n";
    for (const int size : Sizes) {
        const QImage image = Draw(drawing, size);
        out << "\nconstexpr std::uint32_t Pixels" << size << "[] = {";
        for (int y = 0; y < size; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            out << "\n   ";
            for (int x = 0; x < size; ++x) {
                char pixel[16];
                std::snprintf(pixel, sizeof pixel, " 0x%08x,", static_cast<unsigned>(row[x]));
                out << pixel;
            }
        }
        out << "\n};\n";
    }
    out << "\nconstexpr IconImage Images[] = {";
    for (const int size : Sizes)
        out << "{" << size << ", Pixels" << size << "}, ";
    out << "};\n\n}  // namespace\n\nconst std::span<const IconImage> ProgramIconImages(Images);\n";
    out.close();
    if (!out) {
        std::cerr << "icon-images: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
