#include <Importer/MjcfToUsd/Model/MjcfCubeTextureFaces.h>

#include <Importer/MjcfToUsd/Model/MjcfBuiltinTexture.h>
#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Common/MjcfFileRead.h>

#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace mujoco
{
    namespace
    {
        [[noreturn]] void Refuse(const std::string& textureName, const std::filesystem::path& file, const std::string& reason)
        {
            throw MJCFError(file.string(), 0, "texture '" + textureName + "': " + reason);
        }

        //! The face's pixels, RGB rows top first; its side is checked before its pixels are read.
        QImage LoadFace(const std::string& textureName, const std::filesystem::path& file)
        {
            RequireRegularFileIfPresent(file);
            const QString name = QString::fromStdString(file.string());
            const QSize size = QImageReader(name).size();
            if (size.isValid() && (size.width() > MaxBuiltinTextureSide || size.height() > MaxBuiltinTextureSide))
            {
                Refuse(textureName, file,
                       "a face of " + std::to_string(size.width()) + " x " + std::to_string(size.height()) + " pixels; the importer takes at most " +
                           std::to_string(MaxBuiltinTextureSide) + " a side");
            }
            QImage image(name);
            if (image.isNull())
            {
                Refuse(textureName, file, "the face image cannot be read");
            }
            if (image.width() != image.height())
            {
                Refuse(textureName, file,
                       "a face of " + std::to_string(image.width()) + " x " + std::to_string(image.height()) + " pixels; cube faces are square");
            }
            return image.convertToFormat(QImage::Format_RGB888);
        }
    } // namespace

    void writeCubeTextureFacesPng(const CubeTextureFaces& faces, const std::string& textureName, const std::filesystem::path& path)
    {
        std::array<std::optional<QImage>, 6> images;
        std::int32_t side = 0;
        const std::filesystem::path* first = nullptr;
        for (std::size_t i = 0; i < faces.files.size(); ++i)
        {
            if (faces.files[i].empty())
            {
                continue;
            }
            images[i] = LoadFace(textureName, faces.files[i]);
            if (first == nullptr)
            {
                first = &faces.files[i];
                side = images[i]->width();
            }
            else if (images[i]->width() != side)
            {
                Refuse(textureName, faces.files[i],
                       "a face of " + std::to_string(images[i]->width()) + " pixels a side, not the " + std::to_string(side) + " of " +
                           first->filename().string());
            }
        }
        if (first == nullptr)
        {
            return;
        }
        const std::size_t row = 3 * static_cast<std::size_t>(side);
        const std::size_t face = row * static_cast<std::size_t>(side);
        std::vector<std::uint8_t> pixels(6 * face);
        for (std::size_t i = 0; i < images.size(); ++i)
        {
            std::uint8_t* out = pixels.data() + i * face;
            if (!images[i])
            {
                // MuJoCo's byte of a colour channel: 255 times it, cut to a whole number.
                for (std::size_t p = 0; p < face; ++p)
                {
                    out[p] = static_cast<std::uint8_t>(255.0f * faces.rgb1[p % 3]);
                }
                continue;
            }
            for (std::int32_t r = 0; r < side; ++r)
            {
                std::memcpy(out + static_cast<std::size_t>(r) * row, images[i]->constScanLine(r), row);
            }
        }
        if (!writeTexturePixelsPng(pixels.data(), side, 6 * side, 3, path))
        {
            throw MJCFError(std::string(), 0, "cannot write the texture '" + textureName + "' to " + path.string());
        }
    }
} // namespace mujoco
