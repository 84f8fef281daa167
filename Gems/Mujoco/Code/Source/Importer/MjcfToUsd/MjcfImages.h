#pragma once
// Reading and writing image files (height-field images, baked textures). The
// work is done by the image module (MjcfImageModule.h), loaded from the
// executable's folder on the first call; the batch tool starts without Qt Gui.
// A module that cannot be loaded fails the import: the call throws MJCFError
// with the loader's reason, on every call, without a second attempt.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mujoco
{
    //! Writes pixels of 3 (RGB) or 4 (RGBA) channels, rows top first, as a PNG
    //! file at path; false for another channel count or when it could not be written.
    bool writePngImage(const std::uint8_t* pixels, std::int32_t width, std::int32_t rows, std::int32_t channels,
                       const std::filesystem::path& path);

    struct GreyImage
    {
        std::int32_t rows = 0;
        std::int32_t columns = 0;
        //! rows x columns values, rows top first.
        std::vector<std::uint8_t> values;
    };

    //! Reads the image file at path (Latin-1), turned grey by Qt's rule unless
    //! it is grey already; false when the file is no image that can be read.
    bool readGreyImage(const std::string& path, GreyImage& image);

    namespace Internal
    {
        using WritePng = int (*)(const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t, const char*);
        using ReadGrey = int (*)(const char*, int (*)(void*, std::int32_t, std::int32_t, std::uint8_t**), void*);

        struct ImageModule
        {
            WritePng writePng = nullptr;
            ReadGrey readGrey = nullptr;
            //! Why the module cannot serve; empty when both entry points were found.
            std::string error;

            //! Throws MJCFError with the error unless the module serves.
            const ImageModule& require() const;
        };

        //! Opens the module library at path and looks up its entry points. The
        //! library stays loaded for the rest of the process.
        ImageModule openImageModule(const std::string& path);
    } // namespace Internal
} // namespace mujoco
