#include "packaging/icon/WindowsIconFile.h"

#include <QBuffer>
#include <cstdint>
#include <vector>

namespace {

// What Windows picks from for a title bar, the task bar, Explorer's views and Alt+Tab at 100 to 200%
// scaling; 20 and 40 are the small icon at 125% and 250%, 256 Explorer's largest view.
constexpr int WindowsSizes[] = {16, 20, 24, 32, 40, 48, 64, 256};

// Little-endian, as every field of an icon file is.
void Put16(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

void Put32(std::string& out, std::uint32_t value)
{
    Put16(out, value & 0xffff);
    Put16(out, value >> 16);
}

// One image as an icon file holds it below 256 pixels: a BITMAPINFOHEADER whose height counts the
// colour rows and the mask rows together, the colour rows as 32-bit BGRA (straight, not
// premultiplied alpha) from the bottom up, then the 1-bit AND mask, also from the bottom up, each
// of its rows padded to 32 bits. The alpha decides what shows; the mask is for programs that read
// no alpha, and marks the fully transparent pixels.
std::string DibImage(const QImage& drawn)
{
    const QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
    const int size = image.width();
    const int maskRowBytes = (size + 31) / 32 * 4;
    const std::uint32_t colourBytes = static_cast<std::uint32_t>(size) * size * 4;
    const std::uint32_t maskBytes = static_cast<std::uint32_t>(maskRowBytes) * size;

    std::string out;
    Put32(out, 40);                       // biSize
    Put32(out, size);                     // biWidth
    Put32(out, 2 * size);                 // biHeight: colour and mask
    Put16(out, 1);                        // biPlanes
    Put16(out, 32);                       // biBitCount
    Put32(out, 0);                        // biCompression: BI_RGB
    Put32(out, colourBytes + maskBytes);  // biSizeImage
    Put32(out, 0);                        // biXPelsPerMeter
    Put32(out, 0);                        // biYPelsPerMeter
    Put32(out, 0);                        // biClrUsed
    Put32(out, 0);                        // biClrImportant
    for (int y = size - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < size; ++x) {
            out += static_cast<char>(qBlue(row[x]));
            out += static_cast<char>(qGreen(row[x]));
            out += static_cast<char>(qRed(row[x]));
            out += static_cast<char>(qAlpha(row[x]));
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::string mask(maskRowBytes, '\0');
        for (int x = 0; x < size; ++x) {
            if (qAlpha(row[x]) == 0)
                mask[x / 8] = static_cast<char>(mask[x / 8] | (0x80 >> (x % 8)));
        }
        out += mask;
    }
    return out;
}

// The 256-pixel image as a PNG, which icon files allow since Windows Vista: a quarter of a
// megabyte as a bitmap, a few kilobytes as a PNG.
std::string PngImage(const QImage& drawn)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    drawn.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG");
    return bytes.toStdString();
}

// The icon file: ICONDIR (reserved, type 1 for an icon, count), one 16-byte ICONDIRENTRY per image
// (width and height with 0 for 256, colour count 0 for true colour, reserved, planes, bits per pixel,
// the image's size and its offset from the start of the file), then the images in the same order.
}  // namespace

std::string WindowsIconFile(const std::function<QImage(int size)>& draw)
{
    std::vector<std::string> images;
    for (const int size : WindowsSizes) {
        const QImage image = draw(size);
        images.push_back(size < 256 ? DibImage(image) : PngImage(image));
    }
    std::string out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(images.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int size = WindowsSizes[i];
        out += static_cast<char>(size % 256);
        out += static_cast<char>(size % 256);
        out += '\0';
        out += '\0';
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, static_cast<std::uint32_t>(images[i].size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const std::string& image : images)
        out += image;
    return out;
}
