#pragma once
// A cube or skybox texture given as six files, one per face (fileright,
// fileleft, fileup, filedown, filefront, fileback), is compiled by MuJoCo into
// one image: six square faces of one side stacked top to bottom in that order
// (+x, -x, +y, -y, +z, -z), the layout of the baked builtin cubes. A face
// without a file is filled with rgb1. The stage binds that image as it binds a
// texture file. One file with a gridsize of more than one cell holds the faces
// in the cells of its grid, each where gridlayout names it, and is stacked the
// same way.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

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
        //! The gridlayout symbols of the faces, in the order the faces are stacked.
        static constexpr std::string_view Symbols = "RLUDFB";
        //! Resolved paths of the face files; empty for a face without one.
        std::array<std::filesystem::path, 6> files;
        //! The resolved path of one image that holds the faces in a grid of
        //! gridRows x gridColumns cells, when files are not given; each face's
        //! cell (row * gridColumns + column), or -1 for a face no cell holds.
        std::filesystem::path grid;
        std::int32_t gridRows = 0;
        std::int32_t gridColumns = 0;
        std::array<std::int32_t, 6> gridCells{ -1, -1, -1, -1, -1, -1 };
        std::array<float, 3> rgb1{ 0.8f, 0.8f, 0.8f };
    };

    //! Writes the stacked faces as a PNG file at path. Throws MJCFError naming
    //! the face file (and textureName) for a face that does not load, that is
    //! not square, whose side differs from the first face's or exceeds
    //! MaxBuiltinTextureSide, for a grid image that does not load or does not
    //! divide into square cells, and when the PNG cannot be written.
    void writeCubeTextureFacesPng(const CubeTextureFaces& faces, const std::string& textureName, const std::filesystem::path& path);
} // namespace mujoco
