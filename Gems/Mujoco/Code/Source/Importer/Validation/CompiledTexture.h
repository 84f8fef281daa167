#pragma once
// The pixels MuJoCo's compile gives a texture, for the textures whose pixels
// only that compile makes (builtin ones with random marks): the validator hands
// them back with its verdict.

#include <cstdint>
#include <string>
#include <vector>

namespace mujoco
{
    struct CompiledTexture
    {
        std::string name;
        std::int32_t width = 0;
        //! Rows: the height, or six faces of width for a cube or skybox.
        std::int32_t height = 0;
        std::int32_t channels = 0;
        //! width x height x channels bytes, rows top first.
        std::vector<std::uint8_t> pixels;
    };
} // namespace mujoco
