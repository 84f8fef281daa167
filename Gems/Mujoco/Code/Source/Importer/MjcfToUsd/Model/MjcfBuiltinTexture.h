#pragma once
// Textures that MJCF describes by a recipe instead of a file (builtin
// "checker", "gradient" or "flat", with marks) are baked to pixels as MuJoCo
// compiles them, so that the stage binds them as it binds a texture file.
//
// A 2-D texture is width x height pixels; a cube or skybox is six square
// faces of width x width stacked top to bottom (+x, -x, +y, -y, +z, -z), the
// layout MuJoCo keeps them in. Pixels are RGB, one byte per channel, rows top
// first.
//
// Not baked here: "random" marks, whose dots come from MuJoCo's own generator.
// Their pixels are MuJoCo's compiled ones, which the validator hands back
// (ImportConfig::compiled_texture); without a compile they are left out.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tinyxml2
{
    class XMLElement;
}

namespace mujoco
{
    struct BuiltinTexture
    {
        enum class Kind
        {
            Checker,
            Gradient,
            Flat
        };
        enum class Mark
        {
            None,
            Edge,
            Cross,
            Random
        };
        Kind kind = Kind::Flat;
        Mark mark = Mark::None;
        bool cube = false; //!< "cube" or "skybox": six square faces
        std::array<float, 3> rgb1{ 0.8f, 0.8f, 0.8f };
        std::array<float, 3> rgb2{ 0.5f, 0.5f, 0.5f };
        std::array<float, 3> markrgb{ 0.0f, 0.0f, 0.0f };
        float random = 0.01f;
        std::int32_t width = 0;
        std::int32_t height = 0;

        bool operator==(const BuiltinTexture&) const = default;
    };

    //! The largest side of a baked texture, in pixels; MuJoCo's own limit is
    //! memory, ours keeps one texture of a model from taking it all.
    constexpr std::int32_t MaxBuiltinTextureSide = 4096;

    //! MuJoCo's byte of a colour channel of value (255 times the colour): the
    //! value cut to a whole number of 32 bits without sign, held at 0 below and
    //! at the largest such number above (0 for not a number), of which the low
    //! byte is kept, so that a colour beyond 0..1 gives the byte MuJoCo compiles.
    std::uint8_t channelByte(double value);

    //! The recipe of a texture element with a builtin other than "none"; throws
    //! MJCFError (at the element's line) for an unknown builtin or mark, or a
    //! width or height that is not between 1 and MaxBuiltinTextureSide.
    BuiltinTexture readBuiltinTexture(const tinyxml2::XMLElement& texture, const std::string& type);

    //! What makes the recipe one that is not baked here but taken from
    //! MuJoCo's compile (mark "random"), as warnings name it; empty when it is baked.
    std::string unbakedPart(const BuiltinTexture& texture);

    //! The pixels, RGB rows top first: width x height, or width x 6 width for a cube.
    std::vector<std::uint8_t> bakeBuiltinTexture(const BuiltinTexture& texture);

    //! Rows of the baked image: height, or six faces of width for a cube.
    std::int32_t bakedRows(const BuiltinTexture& texture);

    //! Bakes the texture and writes it as a PNG file at path; false when it could not be written, with errno
    //! the system's reason (0 when the image could not be encoded). Nothing is left at path then.
    bool writeBuiltinTexturePng(const BuiltinTexture& texture, const std::filesystem::path& path);

    //! Writes pixels of 3 (RGB) or 4 (RGBA) channels, rows top first, as a PNG
    //! file at path; false for another channel count or when it could not be written (errno as above).
    bool writeTexturePixelsPng(const std::uint8_t* pixels, std::int32_t width, std::int32_t rows, std::int32_t channels,
                               const std::filesystem::path& path);
} // namespace mujoco
