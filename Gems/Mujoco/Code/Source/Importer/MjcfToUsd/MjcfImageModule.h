#pragma once
// The entry points of the image module (libMujocoImages.so beside the
// executable), which reads and writes image files with Qt Gui. The batch
// tool's start would otherwise load Qt Gui and the 16 libraries it brings
// (X11, GL, fonts, ...) before it launches the validator, for the few models
// that name a height-field image or bake a texture; MjcfImages.h loads the
// module on first use. Plain C functions, so that nothing of either side's
// C++ types crosses between them.

#include <cstdint>

extern "C"
{
    //! Writes pixels of 3 (RGB) or 4 (RGBA) channels, rows top first, as a
    //! PNG file at the path (UTF-8); 1 when written, 0 otherwise.
    int MjcfImagesWritePng(const std::uint8_t* pixels, std::int32_t width, std::int32_t rows, std::int32_t channels, const char* path);

    //! Sets *values to the caller's room for rows x columns grey values, rows
    //! top first, and returns 1; 0 when it has none.
    typedef int (*MjcfGreyRoom)(void* caller, std::int32_t rows, std::int32_t columns, std::uint8_t** values);

    //! Reads the image file at the path (Latin-1), turned grey by Qt's rule
    //! unless it is grey already, into the room that room(caller, ...) gives;
    //! 1 when read, 0 when the file is no image Qt reads or the caller had no
    //! room.
    int MjcfImagesReadGrey(const char* path, MjcfGreyRoom room, void* caller);
}

namespace mujoco
{
    inline constexpr const char* ImageModuleFile = "libMujocoImages.so";
    inline constexpr const char* ImageModuleWritePng = "MjcfImagesWritePng";
    inline constexpr const char* ImageModuleReadGrey = "MjcfImagesReadGrey";
} // namespace mujoco
