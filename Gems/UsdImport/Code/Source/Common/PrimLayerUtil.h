#pragma once
// Packaging of a mesh that is itself a USD file, for split output: the file,
// the layers it references or loads as payloads (recursively) and the textures
// its UsdUVTexture shaders read are copied into a meshes folder, every asset
// path re-pointed to the copies. Name clashes within one packaging call get a
// number appended to the stem (part.usd, part0.usd, part1.usd, ...).
//
// Layout for meshes folder M and a mesh file hand.usd: M/hand.usd is the
// packaged root file, its layers go to M/hand/ and its textures to
// M/hand/texture/. A layer met again through a cycle of arcs is not packaged
// a second time: the arc points to the copy already under way.

#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>

#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace UsdImport
{
    struct UsdPackageContext
    {
        //! Texture files to copy once every layer is exported: (source, destination).
        std::vector<std::pair<std::filesystem::path, std::filesystem::path>> copyList;
        std::filesystem::path meshesFolder;
        //! meshesFolder / stem of the root file: the referenced layers.
        std::filesystem::path assetFolder;
        //! assetFolder / "texture".
        std::filesystem::path textureFolder;
        //! Destinations handed out so far in this call, as path texts.
        std::unordered_set<std::string> takenDestinations;
        //! Source layer -> destination of every layer whose export is under way. An arc
        //! back to one of them closes a cycle and points to that copy instead of packaging
        //! the layer again, which would never end.
        std::unordered_map<std::string, std::filesystem::path> layersInProgress;
    };

    //! One stage being exported and the file it goes to.
    struct PackagedStage
    {
        pxr::UsdStageRefPtr stage;
        std::filesystem::path destination;
    };

    //! Packages the USD file into the meshes folder and returns the path of the
    //! packaged root file; an empty path (and nothing created) when the file
    //! does not open as a stage. Filesystem failures throw
    //! std::filesystem::filesystem_error, a failed export std::runtime_error.
    std::filesystem::path CopyUsdWithDependencies(const std::string& usdFile, const std::filesystem::path& meshesFolder);
    inline std::filesystem::path PackageUsdFile(const std::string& usdFile, const std::filesystem::path& meshesFolder)
    {
        return CopyUsdWithDependencies(usdFile, meshesFolder);
    }

    std::filesystem::path PackageStage(UsdPackageContext& context, const pxr::UsdStageRefPtr& stage);
    //! Re-points the arcs and textures of every prim and exports the stage flattened.
    void ExportPackagedStage(UsdPackageContext& context, const PackagedStage& record);
    void RelocateCompositionArcs(UsdPackageContext& context, const pxr::UsdPrim& prim);
    //! Packages each layer named by the asset paths (relative to the folder of
    //! layerPath); one new asset path per entry, empty for a layer that does not open.
    std::vector<std::string> PackageArcAssets(const std::filesystem::path& layerPath, UsdPackageContext& context,
                                              const std::vector<std::string>& assets);
    void RelocateTextureFile(UsdPackageContext& context, const pxr::UsdPrim& prim, const PackagedStage& record);

    //! folder / file's name, or folder / (stem + i + extension) for the first
    //! i = 0, 1, ... not taken. Does not add the result to the taken set.
    std::filesystem::path MakeUniqueDestination(const std::filesystem::path& folder, const std::filesystem::path& file,
                                                const std::unordered_set<std::string>& taken);
    //! The file relative to the folder, with forward slashes.
    std::string MakeRelativeAssetPath(const std::filesystem::path& folder, const std::filesystem::path& file);
    //! The authored path made absolute against the layer of the attribute's
    //! strongest spec; empty when it cannot be placed or names no existing file.
    std::filesystem::path ResolveAssetPath(const pxr::UsdAttribute& attribute, const std::string& authored);
} // namespace UsdImport
