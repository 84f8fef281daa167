/*
 * Turns an image into RGB888, keeping the high byte of each 16-bit channel and leaving other
 * formats to Qt's own conversion.
 */
#include <Importer/MjcfToUsd/Model/MjcfImageBytes.h>

#include <QRgba64>

#include <cstdint>

namespace mujoco
{
    QImage rgbBytesAsMujocoReads(const QImage& image)
    {
        const QImage::Format format = image.format();
        if (format != QImage::Format_Grayscale16 && format != QImage::Format_RGBX64 && format != QImage::Format_RGBA64 &&
            format != QImage::Format_RGBA64_Premultiplied)
        {
            return image.convertToFormat(QImage::Format_RGB888);
        }
        // One layout for the four deep formats: grey is spread to three equal channels and
        // premultiplied colours are divided by their alpha, which is then dropped.
        const QImage wide = image.convertToFormat(QImage::Format_RGBA64);
        QImage bytes(wide.width(), wide.height(), QImage::Format_RGB888);
        for (int y = 0; y < wide.height(); ++y)
        {
            const QRgba64* in = reinterpret_cast<const QRgba64*>(wide.constScanLine(y));
            std::uint8_t* out = bytes.scanLine(y);
            for (int x = 0; x < wide.width(); ++x)
            {
                // The shift cuts where scaling to 8 bits would round: 4863 gives 18, though 4863 /
                // 257 is about 18.9.
                out[3 * x] = static_cast<std::uint8_t>(in[x].red() >> 8);
                out[3 * x + 1] = static_cast<std::uint8_t>(in[x].green() >> 8);
                out[3 * x + 2] = static_cast<std::uint8_t>(in[x].blue() >> 8);
            }
        }
        return bytes;
    }
} // namespace mujoco
