/*
 * Packages a USD stage by depth-first recursion over its file arcs. PackageStage sets up the
 * folders and exports the root; ExportPackagedStage visits the prims of a stage, and an arc to
 * another file leads through PackageArcAssets back into ExportPackagedStage for that file. One
 * UsdPackageContext is passed through the whole recursion and holds the names handed out, the
 * layers under way and the textures to copy. Textures are only listed during the recursion and are
 * copied at the end, so an export that throws leaves them uncopied.
 */
#include <Common/PrimLayerUtil.h>

#include <Common/CompositionArcs.h>

#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/usd/payloads.h>
#include <pxr/usd/usd/references.h>
#include <pxr/usd/usdShade/shader.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace UsdImport
{
    using namespace pxr;
    namespace fs = std::filesystem;

    namespace
    {
        // Purely lexical, since a destination usually does not exist yet when its name is
        // reserved; lookups and inserts must both go through here to compare equal.
        std::string Taken(const fs::path& path) { return path.lexically_normal().string(); }

        fs::path RootLayerPath(const UsdStageRefPtr& stage) { return fs::path(stage->GetRootLayer()->GetRealPath()); }

        //! One text per file, however the arc spells its path.
        std::string LayerKey(const fs::path& layer) { return fs::weakly_canonical(layer).string(); }

        //! The file whose name a packaged layer takes. A layer inside a .usdz package
        //! (the package itself, or a path into it) becomes a text layer named after the
        //! package: a package cannot be written by an export, which writes text layers.
        fs::path ExportedName(const fs::path& layer)
        {
            // For "/a/robot.usdz[parts/arm.usda]" the package is "/a/robot.usdz", so the name
            // returned is "/a/robot.usda". A path outside a package gives an empty text and is
            // used as it is.
            const std::string package = GetUsdzPackagePath(layer.string());
            fs::path name = package.empty() ? layer : fs::path(package);
            std::string extension = name.extension().string();
            // Only this copy is lowered, for the comparison, so ".USDZ" is recognised too and
            // other names keep their case.
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (extension == ".usdz")
            {
                name.replace_extension(".usda");
            }
            return name;
        }
    } // namespace

    fs::path CopyUsdWithDependencies(const std::string& usdFile, const fs::path& meshesFolder)
    {
        // Payloads are loaded because Traverse skips unloaded prims, whose arcs and textures would
        // then be missed.
        UsdStageRefPtr stage = UsdStage::Open(usdFile, UsdStage::LoadAll);
        if (!stage)
        {
            return fs::path();
        }
        UsdPackageContext context;
        context.meshesFolder = meshesFolder;
        return PackageStage(context, stage);
    }

    fs::path PackageStage(UsdPackageContext& context, const UsdStageRefPtr& stage)
    {
        // The folder is named after the exported file's stem: hand.usdz gives M/hand.usda and
        // M/hand. The caller has to set meshesFolder; the other two folders are derived here.
        const fs::path root = ExportedName(RootLayerPath(stage));
        context.assetFolder = context.meshesFolder / root.stem();
        context.textureFolder = context.assetFolder / "texture";
        fs::create_directories(context.meshesFolder);
        fs::create_directories(context.assetFolder);
        fs::create_directories(context.textureFolder);

        // The root lies in meshesFolder and the layers in assetFolder, so a layer that is also
        // called hand.usd becomes M/hand/hand.usd without a clash.
        const fs::path destination = MakeUniqueDestination(context.meshesFolder, root, context.takenDestinations);
        context.takenDestinations.insert(Taken(destination));
        ExportPackagedStage(context, PackagedStage{ stage, destination });

        for (const auto& [source, target] : context.copyList)
        {
            // A texture that already is its copy (a packaged file packaged again
            // into the folder that holds it) stays as it is: the file system
            // refuses to copy a file onto itself.
            std::error_code unknown;
            // With an error_code the call returns false instead of throwing when the target does
            // not exist yet, so a first copy goes ahead.
            if (fs::equivalent(source, target, unknown))
            {
                continue;
            }
            fs::copy_file(source, target, fs::copy_options::overwrite_existing);
        }
        return destination;
    }

    void ExportPackagedStage(UsdPackageContext& context, const PackagedStage& record)
    {
        const std::string layer = LayerKey(RootLayerPath(record.stage));
        // Must be entered before the prims are visited: an arc found below may lead back to this
        // layer, and the recursion ends only because the entry is found.
        context.layersInProgress.emplace(layer, record.destination);
        for (const UsdPrim& prim : record.stage->Traverse())
        {
            RelocateCompositionArcs(context, prim);
            RelocateTextureFile(context, prim, record);
        }
        // The relocated paths were set on the open stage, which is exported and not saved, so the
        // source file is not rewritten here.
        if (!record.stage->Export(record.destination.string(), true))
        {
            throw std::runtime_error("Failed to export " + record.destination.string());
        }
        // Only layers under way are remembered. A layer reached again later by a separate arc is
        // packaged anew under the next free name, for example part0.usd after part.usd.
        context.layersInProgress.erase(layer);
    }

    void RelocateCompositionArcs(UsdPackageContext& context, const UsdPrim& prim)
    {
        // Only the arcs authored on the prim: its descendants see their
        // ancestor's arcs too, and re-adding those on every descendant would
        // package the same layer once per descendant.
        CompositionArcs arcs;
        GetCompositionArcs(prim, arcs, ArcDependency::Direct);
        if (!arcs.HasFiles())
        {
            return;
        }
        const fs::path base = RootLayerPath(prim.GetStage());
        // Both lists are packaged before the prim's arcs are cleared. Their entries stay parallel
        // to the prim paths in arcs, which the loops below rely on when they pair them by index.
        const std::vector<std::string> references = PackageArcAssets(base, context, arcs.referenceAssets);
        const std::vector<std::string> payloads = PackageArcAssets(base, context, arcs.payloadAssets);

        // Without clearing, the arcs to the source files would stay beside the new ones.
        prim.GetReferences().ClearReferences();
        prim.GetPayloads().ClearPayloads();
        for (std::size_t i = 0; i < references.size(); ++i)
        {
            // Adding at the back of the prepend list keeps the order of the array, and with it the
            // relative strength of the references.
            prim.GetReferences().AddReference(SdfReference(references[i], arcs.referencePrimPaths[i], SdfLayerOffset(0.0, 1.0)),
                                              UsdListPositionBackOfPrependList);
        }
        for (std::size_t j = 0; j < payloads.size(); ++j)
        {
            prim.GetPayloads().AddPayload(SdfPayload(payloads[j], arcs.payloadPrimPaths[j], SdfLayerOffset(0.0, 1.0)),
                                          UsdListPositionBackOfPrependList);
        }
        // Clearing took the prim's references into its own layer as well; they need no relocation.
        for (const SdfPath& target : arcs.internalReferencePrimPaths)
        {
            prim.GetReferences().AddInternalReference(target, UsdListPositionBackOfPrependList);
        }
    }

    std::vector<std::string> PackageArcAssets(const fs::path& layerPath, UsdPackageContext& context,
                                              const std::vector<std::string>& assets)
    {
        std::vector<std::string> relocated;
        relocated.reserve(assets.size());
        const fs::path folder = layerPath.parent_path();
        for (const std::string& asset : assets)
        {
            // An absolute asset path replaces the folder in this join, so absolute and relative
            // paths both work.
            const fs::path source = folder / asset;
            const auto inProgress = context.layersInProgress.find(LayerKey(source));
            if (inProgress != context.layersInProgress.end())
            {
                // With a.usd referencing b.usd and b.usd referencing a.usd, the second arc is met
                // while a.usd is still being exported, and it gets the destination already
                // reserved for a.usd.
                relocated.push_back(MakeRelativeAssetPath(folder, inProgress->second));
                continue;
            }
            UsdStageRefPtr stage = fs::exists(source) ? UsdStage::Open(source.string(), UsdStage::LoadAll) : nullptr;
            if (!stage)
            {
                // The empty entry keeps the result the same length as assets, so later entries
                // still match their prim paths.
                relocated.emplace_back();
                continue;
            }
            const fs::path destination = MakeUniqueDestination(context.assetFolder, ExportedName(source), context.takenDestinations);
            // Reserved before the recursion, because nested layers share assetFolder: a part.usd
            // that references another folder's part.usd keeps the name, and the nested one becomes
            // part0.usd.
            context.takenDestinations.insert(Taken(destination));
            ExportPackagedStage(context, PackagedStage{ stage, destination });
            relocated.push_back(MakeRelativeAssetPath(folder, destination));
        }
        return relocated;
    }

    void RelocateTextureFile(UsdPackageContext& context, const UsdPrim& prim, const PackagedStage& record)
    {
        UsdShadeShader shader(prim);
        TfToken id;
        if (!shader || !shader.GetShaderId(&id) || id != TfToken("UsdUVTexture"))
        {
            return;
        }
        UsdShadeInput file = shader.GetInput(TfToken("file"));
        SdfAssetPath authored;
        if (!file || !file.Get(&authored) || authored.GetAssetPath().empty())
        {
            return;
        }
        const fs::path resolved = ResolveAssetPath(file.GetAttr(), authored.GetAssetPath());
        if (resolved.empty())
        {
            // The authored path stays unchanged when no file is found for it.
            return;
        }
        const fs::path destination = MakeUniqueDestination(context.textureFolder, resolved, context.takenDestinations);
        context.takenDestinations.insert(Taken(destination));
        // There is no lookup by source, so two shaders reading the same wood.png get wood.png and
        // wood0.png.
        context.copyList.emplace_back(resolved, destination);
        // Relative to the exported layer, not the source: "hand/texture/wood.png" from M/hand.usd,
        // but "texture/wood.png" from a layer in M/hand.
        file.Set(SdfAssetPath(MakeRelativeAssetPath(record.destination.parent_path(), destination)));
    }

    fs::path MakeUniqueDestination(const fs::path& folder, const fs::path& file, const std::unordered_set<std::string>& taken)
    {
        const std::string stem = file.stem().string();
        const std::string extension = file.extension().string();
        fs::path candidate = folder / (stem + extension);
        // Only the taken set is consulted, not the disk, so packaging again with a new context
        // yields the same names and replaces the earlier files.
        for (std::size_t i = 0; taken.count(Taken(candidate)) != 0; ++i)
        {
            candidate = folder / (stem + std::to_string(i) + extension);
        }
        return candidate;
    }

    std::string MakeRelativeAssetPath(const fs::path& folder, const fs::path& file)
    {
        std::string relative = fs::relative(file, folder).string();
        std::replace(relative.begin(), relative.end(), '\\', '/');
        return relative;
    }

    fs::path ResolveAssetPath(const UsdAttribute& attribute, const std::string& authored)
    {
        fs::path resolved;
        const fs::path path(authored);
        if (path.has_root_directory())
        {
            resolved = path.lexically_normal();
        }
        else
        {
            // The stack is ordered strongest first. A relative path belongs to the layer that
            // authored it, which may be a referenced layer and not the stage's root.
            const std::vector<SdfPropertySpecHandle> stack = attribute.GetPropertyStack(UsdTimeCode::Default());
            const std::shared_ptr<SdfLayer> layer = stack.empty() ? nullptr : stack.front()->GetLayer();
            // An in-memory layer has no real path and so no folder to start from.
            if (!layer || layer->GetRealPath().empty())
            {
                return fs::path();
            }
            resolved = (fs::path(layer->GetRealPath()).parent_path() / path).lexically_normal();
        }
        // A path that names no file does not resolve, as with any asset resolver.
        return fs::is_regular_file(resolved) ? resolved : fs::path();
    }
} // namespace UsdImport
