#pragma once
// The bytes of an image file as MuJoCo's PNG reader gives them: a channel of
// 16 bits keeps its high byte, where Qt's conversion would round it to the
// nearest byte. Cube faces and height fields read their pixels through it.

#include <QImage>

namespace mujoco
{
    //! The image as RGB bytes (QImage::Format_RGB888), each channel of 16
    //! bits cut to its high byte, alpha dropped.
    QImage rgbBytesAsMujocoReads(const QImage& image);
} // namespace mujoco
