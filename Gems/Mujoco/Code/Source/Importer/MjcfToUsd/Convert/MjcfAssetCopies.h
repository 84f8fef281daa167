#pragma once
// Names the copies of a model's files beside the stage: the mesh and
// height-field files in the "meshes" folder (and, through CopyNames, the
// textures in the "materials" folder). Files of the same name can come from different folders
// (d1/x.obj, d2/x.obj): each distinct source file gets a copy of its own, and a
// file that several assets name gets one copy. In asset-name order, the first
// source of a file name keeps it; each further distinct source of that name
// gets "_1", "_2", ... before its extension (x_1.obj). Sources are the same
// file when their paths lead to the same file once links and ".." are resolved.
// A copy name longer than the import's file names may be is shortened before
// its extension as fileNameWithin (MjcfUtf8.h) shortens names.
//
// The names are those before the height-field image rename: a name holding
// ".png" gets ".mj" appended where the file is copied and where a prim names
// it (storedCopyName); distinct names stay distinct through that rename.

#include <Importer/MjcfToUsd/Model/MjcfAsset.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace mujoco
{
    //! The names of the copies in one folder: the same source file always gets
    //! the same name; the first source of a file name keeps it, each further
    //! distinct source of that name gets it numbered before its extension.
    class CopyNames
    {
    public:
        //! The copy name of the file at sourcePath, whose own copy name would be fileName.
        std::string nameFor(const std::string& sourcePath, const std::string& fileName);

    private:
        std::map<std::string, std::string> m_nameOfSource;
        std::set<std::string> m_taken;
        //! For each file name, the number its last numbered copy took: every
        //! lower number stays taken, so the search goes on from there instead
        //! of from 1, which made many files of one name cost quadratic time.
        std::map<std::string, int> m_lastNumber;
    };

    //! Asset name to the path of its copy in folder, for every entry of files
    //! except those given as "usd:" files, which are referenced, not copied.
    AssetFileMap nameAssetCopies(const AssetFileMap& files, const std::filesystem::path& folder);

    //! The name a copy is stored under on disk: ".mj" appended when the name
    //! holds ".png", which keeps the asset processor from taking a height-field
    //! image for a texture.
    std::string storedCopyName(const std::string& copyName);
} // namespace mujoco
