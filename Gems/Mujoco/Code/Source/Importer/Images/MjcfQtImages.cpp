// The image module: reading and writing image files with Qt, as the importer
// did in its own code before Qt Gui left the batch tool's start.

#include <Importer/MjcfToUsd/MjcfImageModule.h>

#include <QImage>
#include <QString>

#define MJCF_IMAGES_EXPORT __attribute__((visibility("default")))

extern "C"
{
    // Gives 1 once the file is written, and 0 both for a channel count other than 3 or 4 and for a
    // failed save.
    MJCF_IMAGES_EXPORT int MjcfImagesWritePng(const std::uint8_t* pixels, std::int32_t width, std::int32_t rows, std::int32_t channels,
                                              const char* path)
    {
        if (channels != 3 && channels != 4)
        {
            return 0;
        }
        // The image wraps the caller's pixels without copying them. The stride is passed because
        // rows are packed: 5 RGB pixels take 15 bytes, where Qt would otherwise assume rows
        // aligned to 4 bytes.
        const QImage image(pixels, width, rows, channels * width, channels == 3 ? QImage::Format_RGB888 : QImage::Format_RGBA8888);
        return image.save(QString::fromUtf8(path), "PNG") ? 1 : 0;
    }

    // The size is known only after decoding, so room is asked for the destination then, height
    // before width; its 0 ends the read.
    MJCF_IMAGES_EXPORT int MjcfImagesReadGrey(const char* path, MjcfGreyRoom room, void* caller)
    {
        QImage image(QString::fromLatin1(path));
        if (image.isNull())
        {
            return 0;
        }
        if (image.format() != QImage::Format_Grayscale8)
        {
            image = image.convertToFormat(QImage::Format_Grayscale8);
        }
        std::uint8_t* values = nullptr;
        if (room(caller, image.height(), image.width(), &values) == 0)
        {
            return 0;
        }
        for (int row = 0; row < image.height(); ++row)
        {
            // Qt pads grey rows to 4 bytes while the destination has no gaps, so each row is
            // fetched anew: at width 5, 8 bytes in, 5 out.
            const uchar* line = image.constScanLine(row);
            for (int column = 0; column < image.width(); ++column)
            {
                *values++ = line[column];
            }
        }
        return 1;
    }
}
