#pragma once
// A cube or skybox texture given as six files, one per face (fileright,
// fileleft, fileup, filedown, filefront, fileback), is compiled by MuJoCo into
// one image: six square faces of one side stacked top to bottom in that order
// (+x, -x, +y, -y, +z, -z), the layout of the baked builtin cubes. A face
// without a file is filled with rgb1. The stage binds that image as it binds a
// texture file.

#include <array>
#include <filesystem>
#include <string>

namespace tinyxml2
{
    class XMLElement;
}

namespace mujoco
{
    struct CubeTextureFaces
    {
        //! The attributes of the faces, in the order the faces are stacked.
        static constexpr std::array<const char*, 6> Attributes{ "fileright", "fileleft", "fileup", "filedown", "filefront", "fileback" };
        //! Resolved paths of the face files; empty for a face without one.
        std::array<std::filesystem::path, 6> files;
        std::array<float, 3> rgb1{ 0.8f, 0.8f, 0.8f };
    };

    //! Writes the stacked faces as a PNG file at path. Throws MJCFError naming
    //! the face file (and textureName) for a face that does not load, that is
    //! not square, whose side differs from the first face's or exceeds
    //! MaxBuiltinTextureSide, and when the PNG cannot be written.
    void writeCubeTextureFacesPng(const CubeTextureFaces& faces, const std::string& textureName, const std::filesystem::path& path);
} // namespace mujoco
