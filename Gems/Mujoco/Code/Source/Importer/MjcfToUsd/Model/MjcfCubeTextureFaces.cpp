/*
 * Builds one PNG of six stacked square faces for a cube or skybox texture, either by cutting a
 * grid image into cells or by loading separate face files. Both ways load through LoadImage, so
 * the stacking step can count on RGB888 pixels, and both fill one array of optional faces, where
 * an empty entry becomes a plain rgb1 face. The side length is settled while loading and sizes the
 * whole output, so loading has to finish before any pixel is stacked.
 */
#include <Importer/MjcfToUsd/Model/MjcfCubeTextureFaces.h>

#include <Importer/MjcfToUsd/Model/MjcfBuiltinTexture.h>
#include <Importer/MjcfToUsd/Model/MjcfImageBytes.h>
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

        //! The image's pixels, RGB rows top first; its size is checked against
        //! cells x cells faces of at most MaxBuiltinTextureSide before its pixels are read.
        QImage LoadImage(const std::string& textureName, const std::filesystem::path& file, std::int32_t rows, std::int32_t columns)
        {
            // Runs before Qt opens the path; an image that Qt cannot load is refused further down,
            // where the QImage is null.
            RequireRegularFileIfPresent(file);
            const QString name = QString::fromStdString(file.string());
            const QSize size = QImageReader(name).size();
            // The limit holds per face, so it grows with the grid: 4 columns allow a width of 4 x
            // 4096 = 16384 pixels. QImageReader gives the size without decoding the whole picture.
            if (size.isValid() && (size.width() > columns * MaxBuiltinTextureSide || size.height() > rows * MaxBuiltinTextureSide))
            {
                Refuse(textureName, file,
                       "a face of " + std::to_string(size.width() / columns) + " x " + std::to_string(size.height() / rows) +
                           " pixels; the importer takes at most " + std::to_string(MaxBuiltinTextureSide) + " a side");
            }
            QImage image(name);
            if (image.isNull())
            {
                Refuse(textureName, file, rows * columns == 1 ? "the face image cannot be read" : "the grid image cannot be read");
            }
            // Three bytes per pixel from here on; the row copies in writeCubeTextureFacesPng
            // depend on it.
            return rgbBytesAsMujocoReads(image);
        }

        //! The face's pixels, RGB rows top first; its side is checked before its pixels are read.
        QImage LoadFace(const std::string& textureName, const std::filesystem::path& file)
        {
            QImage image = LoadImage(textureName, file, 1, 1);
            if (image.width() != image.height())
            {
                Refuse(textureName, file,
                       "a face of " + std::to_string(image.width()) + " x " + std::to_string(image.height()) + " pixels; cube faces are square");
            }
            return image;
        }

        //! The faces the grid's cells hold, as MuJoCo cuts them: square cells of
        //! the image divided evenly, each copied as it stands; side is the cells'.
        std::array<std::optional<QImage>, 6> GridFaces(const CubeTextureFaces& faces, const std::string& textureName, std::int32_t& side)
        {
            const QImage image = LoadImage(textureName, faces.grid, faces.gridRows, faces.gridColumns);
            // gridColumns must not be 0 once a grid path is set, although 0 is its default.
            side = image.width() / faces.gridColumns;
            // With 3 rows and 4 columns, 400 x 300 pixels give a side of 100 and pass, while a
            // width of 402 leaves a remainder of 2 and is refused. A side of 0 means fewer pixels
            // across than columns.
            if (side == 0 || image.width() % faces.gridColumns != 0 || image.height() != side * faces.gridRows)
            {
                Refuse(textureName, faces.grid,
                       "a grid image of " + std::to_string(image.width()) + " x " + std::to_string(image.height()) + " pixels does not hold " +
                           std::to_string(faces.gridRows) + " x " + std::to_string(faces.gridColumns) + " square cells");
            }
            std::array<std::optional<QImage>, 6> cut;
            for (std::size_t i = 0; i < cut.size(); ++i)
            {
                if (const std::int32_t cell = faces.gridCells[i]; cell >= 0)
                {
                    // Cells count along the rows: in a grid of 4 columns with side 100, cell 6 is
                    // column 2 of row 1, so its corner lies at (200, 100). The copy owns its
                    // pixels and outlives the grid image.
                    cut[i] = image.copy((cell % faces.gridColumns) * side, (cell / faces.gridColumns) * side, side, side);
                }
            }
            return cut;
        }
    } // namespace

    void writeCubeTextureFacesPng(const CubeTextureFaces& faces, const std::string& textureName, const std::filesystem::path& path)
    {
        std::array<std::optional<QImage>, 6> images;
        std::int32_t side = 0;
        // The path whose image set the side, named when a later face differs; null means that no
        // image was given at all.
        const std::filesystem::path* first = nullptr;
        if (!faces.grid.empty())
        {
            images = GridFaces(faces, textureName, side);
            first = &faces.grid;
        }
        // A grid takes precedence: when its path is set, the loop does not run and the face files
        // are ignored.
        for (std::size_t i = 0; i < faces.files.size() && faces.grid.empty(); ++i)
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
        // Without any image there is no side to size the output by, so nothing is written and no
        // error is thrown. A grid that names no cells still goes on, with six rgb1 faces.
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
                    // A face's byte count is a multiple of 3, so p % 3 steps through red, green
                    // and blue. A channel of 0.5 gives 127.5 and is stored as 127.
                    out[p] = channelByte(255.0f * faces.rgb1[p % 3]);
                }
                continue;
            }
            for (std::int32_t r = 0; r < side; ++r)
            {
                // Copied row by row because QImage pads its scan lines to 4 bytes: a side of 5 has
                // 15 bytes of pixels in a line of 16, and the output has no padding.
                std::memcpy(out + static_cast<std::size_t>(r) * row, images[i]->constScanLine(r), row);
            }
        }
        if (!writeTexturePixelsPng(pixels.data(), side, 6 * side, 3, path))
        {
            throw MJCFError(std::string(), 0, "cannot write the texture '" + textureName + "' to " + path.string());
        }
    }
} // namespace mujoco
