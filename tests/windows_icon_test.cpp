// The Windows program's icon file, packaging/vorlin-desktop.ico, is kept in the sources because the
// Windows build has no Qt to draw it with. It must stay what icon-images draws from the SVG today,
// and be an icon file that other readers take: a directory of the sizes Windows picks from, each
// entry pointing at its own image inside the file.

#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

constexpr int Sizes[] = {16, 20, 24, 32, 40, 48, 64, 256};
constexpr std::size_t DirectoryBytes = 6;
constexpr std::size_t EntryBytes = 16;

std::string ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

unsigned U8(const std::string& bytes, std::size_t at) { return static_cast<unsigned char>(bytes.at(at)); }
unsigned U16(const std::string& bytes, std::size_t at) { return U8(bytes, at) | U8(bytes, at + 1) << 8; }
std::uint32_t U32(const std::string& bytes, std::size_t at)
{
    return U16(bytes, at) | static_cast<std::uint32_t>(U16(bytes, at + 2)) << 16;
}
std::uint32_t U32BigEndian(const std::string& bytes, std::size_t at)
{
    return U8(bytes, at) << 24 | U8(bytes, at + 1) << 16 | U8(bytes, at + 2) << 8 | U8(bytes, at + 3);
}

TEST(WindowsIcon, IsWhatIconImagesDrawsFromTheSvgToday)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString drawn = folder.filePath("drawn.ico");
    QProcess tool;
    tool.start(ICON_IMAGES, {"--ico", WINDOWS_ICON_DRAWING, drawn});
    ASSERT_TRUE(tool.waitForFinished(60'000));
    ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    const std::string committed = ReadFile(WINDOWS_ICON);
    ASSERT_FALSE(committed.empty()) << "cannot read " WINDOWS_ICON;
    // Not EXPECT_EQ: printing two files of binary would bury the one line that matters.
    EXPECT_TRUE(committed == ReadFile(drawn.toLocal8Bit().constData()))
        << WINDOWS_ICON " is not what icon-images draws from " WINDOWS_ICON_DRAWING
        << " now; remake it with scripts/make-windows-icon.sh and commit it";
}

TEST(WindowsIcon, DirectoryNamesEachSizeOnceWithItsImageInsideTheFile)
{
    const std::string icon = ReadFile(WINDOWS_ICON);
    ASSERT_GE(icon.size(), DirectoryBytes);
    EXPECT_EQ(U16(icon, 0), 0u) << "reserved";
    EXPECT_EQ(U16(icon, 2), 1u) << "an icon, not a cursor";
    const std::size_t count = U16(icon, 4);
    ASSERT_EQ(count, std::size(Sizes));
    ASSERT_GE(icon.size(), DirectoryBytes + count * EntryBytes);

    // The images follow the directory in its order, one after another, and end with the file:
    // no entry points into the directory, into another image or past the end.
    std::size_t next = DirectoryBytes + count * EntryBytes;
    for (std::size_t i = 0; i < count; ++i) {
        const int size = Sizes[i];
        SCOPED_TRACE("the " + std::to_string(size) + "-pixel entry");
        const std::size_t entry = DirectoryBytes + i * EntryBytes;
        EXPECT_EQ(U8(icon, entry), static_cast<unsigned>(size % 256)) << "width (0 is 256)";
        EXPECT_EQ(U8(icon, entry + 1), static_cast<unsigned>(size % 256)) << "height (0 is 256)";
        EXPECT_EQ(U8(icon, entry + 2), 0u) << "colour count: none for true colour";
        EXPECT_EQ(U8(icon, entry + 3), 0u) << "reserved";
        EXPECT_EQ(U16(icon, entry + 4), 1u) << "planes";
        EXPECT_EQ(U16(icon, entry + 6), 32u) << "bits per pixel: colour and alpha";
        const std::uint32_t bytes = U32(icon, entry + 8);
        const std::uint32_t offset = U32(icon, entry + 12);
        ASSERT_EQ(offset, next);
        ASSERT_LE(std::size_t{offset} + bytes, icon.size());
        next = offset + bytes;

        if (size == 256) {
            // A PNG: its signature, then the IHDR chunk with width and height.
            ASSERT_GE(bytes, 24u);
            EXPECT_EQ(icon.substr(offset, 8), "\x89PNG\r\n\x1a\n");
            EXPECT_EQ(icon.substr(offset + 12, 4), "IHDR");
            EXPECT_EQ(U32BigEndian(icon, offset + 16), 256u);
            EXPECT_EQ(U32BigEndian(icon, offset + 20), 256u);
        } else {
            // A BITMAPINFOHEADER counting colour and mask rows, then the 32-bit colour rows and
            // the 1-bit mask rows padded to 32 bits.
            const std::uint32_t maskRow = (size + 31) / 32 * 4;
            EXPECT_EQ(bytes, 40u + size * size * 4u + maskRow * size);
            EXPECT_EQ(U32(icon, offset), 40u) << "biSize";
            EXPECT_EQ(U32(icon, offset + 4), static_cast<std::uint32_t>(size)) << "biWidth";
            EXPECT_EQ(U32(icon, offset + 8), static_cast<std::uint32_t>(2 * size)) << "biHeight";
            EXPECT_EQ(U16(icon, offset + 12), 1u) << "biPlanes";
            EXPECT_EQ(U16(icon, offset + 14), 32u) << "biBitCount";
            EXPECT_EQ(U32(icon, offset + 16), 0u) << "biCompression: BI_RGB";
        }
    }
    EXPECT_EQ(next, icon.size()) << "bytes after the last image";
}

// Read back by another reader, Qt's own, each image is the card right way up: its dark stripe a
// third of the way down, and the corner above the card clear.
TEST(WindowsIcon, AnotherReaderSeesTheCardInEachImage)
{
    QImageReader reader(WINDOWS_ICON, "ico");
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    ASSERT_EQ(reader.imageCount(), static_cast<int>(std::size(Sizes)));
    for (int i = 0; i < reader.imageCount(); ++i) {
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        const int size = Sizes[i];
        SCOPED_TRACE("the " + std::to_string(size) + "-pixel image");
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        // The stripe is rows 19 to 26 of the drawing's 64, coloured #4a4a4a.
        const QRgb stripe = image.pixel(size / 2, size * 45 / 128);
        EXPECT_EQ(qAlpha(stripe), 255);
        EXPECT_NEAR(qRed(stripe), 0x4a, 12);
        EXPECT_NEAR(qGreen(stripe), 0x4a, 12);
        EXPECT_NEAR(qBlue(stripe), 0x4a, 12);
    }
}

}  // namespace
