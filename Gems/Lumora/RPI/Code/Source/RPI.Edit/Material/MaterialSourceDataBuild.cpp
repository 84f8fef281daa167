// The building half of the material source: turning a `.material` source into
// a material product, against existing products or from sources only, and the
// reverse listing of a material type's defaults as a source.
#include <Lumora/RPI.Edit/Material/MaterialSourceData.h>

#include <Lumora/RPI.Edit/Common/AssetUtils.h>
#include <Lumora/RPI.Edit/Material/MaterialUtils.h>
#include <Lumora/RPI.Reflect/Image/AttachmentImageAsset.h>
#include <Lumora/RPI.Reflect/Image/ImageAsset.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAsset.h>
#include <Lumora/RPI.Reflect/Material/MaterialAsset.h>
#include <Lumora/RPI.Reflect/Material/MaterialAssetCreator.h>

#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>

#include <VqCore/Debug/Report.h>

#include <utility>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* Window = "MaterialSourceData";

        using Result = MaterialSourceData::MaterialAssetResult;

        //! Loading a material type or a parent material must not load their textures.
        VQ::Data::AssetLoadParameters WithoutImages()
        {
            return VQ::Data::AssetLoadParameters(
                [](const VQ::Data::AssetFilterInfo& info)
                {
                    // Types are compared by exact id, so each image type has to be listed by
                    // itself; naming ImageAsset alone would not exclude the other two.
                    return info.m_assetType != VQ::VqTypeInfo<StreamingImageAsset>::Uuid() &&
                        info.m_assetType != VQ::VqTypeInfo<AttachmentImageAsset>::Uuid() &&
                        info.m_assetType != VQ::VqTypeInfo<ImageAsset>::Uuid();
                });
        }

        // Both parts must match: two products of one source share the guid and differ in the sub
        // id, and they count as different here.
        bool SameAsset(const VQ::Data::AssetId& a, const VQ::Data::AssetId& b)
        {
            return a.m_guid == b.m_guid && a.m_subId == b.m_subId;
        }

        //! Ends the build: the finished asset, or failure with the reasons already counted and reported.
        Result Finish(MaterialAssetCreator& creator)
        {
            VQ::Data::Asset<MaterialAsset> material;
            // The asset is handed on only when End reports success; otherwise the local handle is
            // dropped and the caller gets a failure without a value.
            if (creator.End(material))
            {
                return Result::Success(std::move(material));
            }
            return Result::Failure();
        }
    } // namespace

    // Builds from products that already exist: the material type and the direct parent are loaded
    // as assets. One parent level is enough, because a parent product carries a value for every
    // property, including those it took from its own parents. The parent's values go into the
    // creator first and this material's own values last, so the own values win.
    Result MaterialSourceData::CreateMaterialAsset(
        const VQ::Data::AssetId& assetId, const VQStd::string& materialSourceFilePath, bool elevateWarnings) const
    {
        if (m_materialType.empty())
        {
            VQ_Error(Window, false, "materialType was not specified");
            return Result::Failure();
        }
        const VQStd::string materialTypePath = MaterialUtils::GetFinalMaterialTypeSourcePath(materialSourceFilePath, m_materialType);
        // An empty path means the reference led to no file, so it is reported with the text the
        // source gave, not with the empty result.
        if (materialTypePath.empty())
        {
            VQ_Error(Window, false, "Could not find material type file: '%s'.", m_materialType.c_str());
            return Result::Failure();
        }
        const auto materialTypeId = AssetUtils::MakeAssetId(materialTypePath, 0, AssetUtils::TraceLevel::Error);
        // The helper is given the error trace level, so this branch only passes the failure on.
        if (!materialTypeId)
        {
            return Result::Failure();
        }
        const auto materialType =
            AssetUtils::LoadAsset<MaterialTypeAsset>(materialTypeId.GetValue(), materialTypePath.c_str(), AssetUtils::TraceLevel::Error, WithoutImages());
        if (!materialType)
        {
            return Result::Failure();
        }

        MaterialAssetCreator creator;
        creator.SetWarningsAsErrors(elevateWarnings);
        creator.Begin(assetId, materialType.GetValue());
        // This is the version stored in the source, which can be older than the version of the
        // material type just loaded.
        creator.SetMaterialTypeVersion(m_materialTypeVersion);

        if (!m_parentMaterial.empty())
        {
            // The parent reference is resolved against this material's own file, so a relative
            // path works from wherever the material lies.
            const VQStd::string parentPath = AssetUtils::ResolvePathReference(materialSourceFilePath, m_parentMaterial);
            const auto parentId = AssetUtils::MakeAssetId(parentPath, 0, AssetUtils::TraceLevel::Error);
            if (!parentId)
            {
                return Result::Failure();
            }
            const auto parent = AssetUtils::LoadAsset<MaterialAsset>(parentId.GetValue(), parentPath.c_str(), AssetUtils::TraceLevel::Error, WithoutImages());
            if (!parent)
            {
                return Result::Failure();
            }
            const MaterialAsset& parentMaterial = *parent.GetValue().Get();
            // Values are carried over by property name below, which only makes sense when both
            // materials use one property layout.
            if (!SameAsset(parentMaterial.GetMaterialTypeAsset().GetId(), materialType.GetValue().GetId()))
            {
                VQ_Error(Window, false, "This material and its parent material do not share the same material type.");
                return Result::Failure();
            }
            const MaterialPropertiesLayout* layout = parentMaterial.GetMaterialPropertiesLayout();
            const VQStd::vector<MaterialPropertyValue>& parentValues = parentMaterial.GetPropertyValues();
            // A missing layout counts as zero properties so that the message can still be printed.
            // The sizes must match exactly because one index serves both lists: with 12
            // descriptors and 11 values, index 11 would read past the end of the values.
            const std::size_t propertyCount = layout ? layout->GetPropertyCount() : 0;
            if (!layout || propertyCount != parentValues.size())
            {
                VQ_Assert(false, "The parent material should have been finalized with %zu properties but it has %zu. Something is out of sync.",
                    propertyCount, parentValues.size());
                return Result::Failure();
            }
            // The child starts from every final value of its parent, defaults included.
            for (std::size_t i = 0; i < propertyCount; ++i)
            {
                // The name comes from the layout and the value from the parent's list at the same
                // index.
                creator.SetPropertyValue(layout->GetPropertyDescriptor(MaterialPropertyIndex(i))->GetName(), parentValues[i]);
            }
        }

        ApplyPropertiesToAssetCreator(creator, materialSourceFilePath);
        return Finish(creator);
    }

    // Builds without loading a material or material type product: the type asset is created in
    // memory from its source, and the parent chain is read from source files. The chain is
    // collected from nearest to farthest, then applied in reverse. sourceDependencies may be null.
    // The paths gathered here are added to it only after the build succeeds, but the material type
    // loader receives the same set earlier, so a failed build can still leave entries in it.
    Result MaterialSourceData::CreateMaterialAssetFromSourceData(const VQ::Data::AssetId& assetId, std::string_view materialSourceFilePath,
        bool elevateWarnings, VQStd::unordered_set<VQ::IO::Path>* sourceDependencies) const
    {
        // A string view need not end in a null character, and the path is printed with %s and
        // passed on as a string, so it is copied once.
        const VQStd::string materialPath(materialSourceFilePath.data(), materialSourceFilePath.size());
        if (m_materialType.empty())
        {
            VQ_Error(Window, false, "materialType was not specified");
            return Result::Failure();
        }
        const VQStd::string materialTypePath = MaterialUtils::GetFinalMaterialTypeSourcePath(materialPath, m_materialType);
        // The id is needed besides the path: the type asset is created under it, and each parent's
        // type is compared with it.
        const auto materialTypeId = MaterialUtils::GetFinalMaterialTypeAssetId(materialPath, m_materialType);
        if (!materialTypeId || materialTypePath.empty())
        {
            VQ_Error(Window, false, "Could not find material type file: '%s'.", m_materialType.c_str());
            return Result::Failure();
        }
        auto materialTypeSource = MaterialUtils::LoadMaterialTypeSourceData(materialTypePath, nullptr, sourceDependencies);
        if (!materialTypeSource)
        {
            VQ_Error(Window, false, "Failed to load MaterialTypeSourceData: '%s'.", materialTypePath.c_str());
            return Result::Failure();
        }
        const auto materialType = materialTypeSource.GetValue().CreateMaterialTypeAsset(materialTypeId.GetValue(), materialTypePath, elevateWarnings);
        if (!materialType)
        {
            VQ_Error(Window, false, "Failed to create material type asset from source data: '%s'.", materialTypePath.c_str());
            return Result::Failure();
        }

        // The material's own path is kept exactly as given, so a chain that leads back to it ends at the latest
        // one step after the same absolute path repeats.
        VQStd::unordered_set<VQStd::string> visited{ materialPath, materialTypePath };
        // Each parent is stored with its own path, because its image references are resolved
        // against that path when its values are applied.
        VQStd::vector<std::pair<VQStd::string, MaterialSourceData>> parents;
        VQStd::string relativeParentPath = m_parentMaterial;
        VQStd::string parentPath = AssetUtils::ResolvePathReference(materialPath, relativeParentPath);
        // The loop tests the reference as written, not the resolved path, so whatever an empty
        // reference resolves to is never used.
        while (!relativeParentPath.empty())
        {
            // Example: A names B as parent and B names A. B is inserted first, then A's resolved
            // path. If A was given in that same form the insert fails at once; if it was given
            // relative, A goes in a second time under its absolute path and the next B fails.
            if (!visited.insert(parentPath).second)
            {
                VQ_Error(Window, false, "Detected circular dependency between materials: '%s' and '%s'.", materialPath.c_str(), parentPath.c_str());
                return Result::Failure();
            }
            auto parent = MaterialUtils::LoadMaterialSourceData(parentPath, nullptr, false);
            if (!parent)
            {
                VQ_Error(Window, false, "Failed to load MaterialSourceData for parent material: '%s'.", parentPath.c_str());
                return Result::Failure();
            }
            // The type reference is resolved from the parent's file, so two materials may spell
            // the path differently and still agree, since ids are compared and not text.
            const auto parentTypeId = MaterialUtils::GetFinalMaterialTypeAssetId(parentPath, parent.GetValue().m_materialType);
            if (!parentTypeId)
            {
                VQ_Error(Window, false, "Parent material asset ID wasn't found: '%s'.", parentPath.c_str());
                return Result::Failure();
            }
            if (!SameAsset(parentTypeId.GetValue(), materialTypeId.GetValue()))
            {
                VQ_Error(Window, false, "This material and its parent material do not share the same material type.");
                return Result::Failure();
            }
            // Each parent's own parent resolves against the parent's file.
            relativeParentPath = parent.GetValue().m_parentMaterial;
            // The next path has to be worked out before parentPath is moved into the list, as it
            // is resolved against it.
            VQStd::string nextParentPath = AssetUtils::ResolvePathReference(parentPath, relativeParentPath);
            parents.emplace_back(std::move(parentPath), parent.GetValue());
            parentPath = std::move(nextParentPath);
        }

        MaterialAssetCreator creator;
        creator.SetWarningsAsErrors(elevateWarnings);
        creator.Begin(assetId, materialType.GetValue());
        creator.SetMaterialTypeVersion(m_materialTypeVersion);
        // The farthest parent first, so that a nearer material's value replaces a farther one's.
        while (!parents.empty())
        {
            // Example: for a child with parent P and grandparent G the list is P, G. Taking from
            // the back applies G, then P, and the child's own values follow after the loop.
            parents.back().second.ApplyPropertiesToAssetCreator(creator, std::string_view(parents.back().first.c_str(), parents.back().first.size()));
            // The path view passed above points into this entry, so the entry may go only after
            // the call has returned.
            parents.pop_back();
        }
        ApplyPropertiesToAssetCreator(creator, materialSourceFilePath);

        Result result = Finish(creator);
        // The visited set holds this material's own path as well as the type's and every parent's,
        // so all of them are recorded.
        if (result && sourceDependencies)
        {
            for (const VQStd::string& path : visited)
            {
                sourceDependencies->insert(VQ::IO::Path(path, VQ::IO::PosixPathSeparator));
            }
        }
        return result;
    }

    // Passes the stored values to the creator. Problems are reported as creator warnings instead
    // of being returned, so the creator's warnings-as-errors setting decides how they count. Only
    // the flat map is read: values still in the older layout must have been upgraded before this
    // runs.
    void MaterialSourceData::ApplyPropertiesToAssetCreator(MaterialAssetCreator& materialAssetCreator, const std::string_view& materialSourceFilePath) const
    {
        for (const auto& [propertyId, value] : m_propertyValues)
        {
            // Skipping the property leaves whatever a parent or the material type supplied for it.
            if (!value.IsValid())
            {
                materialAssetCreator.ReportWarning("Value for material property '%s' is invalid.", propertyId.GetCStr());
                continue;
            }
            // An image is written in the source as a path string, so it has to become an asset
            // reference before it is set; other strings go through unchanged.
            if (MaterialUtils::LooksLikeImageFileReference(value))
            {
                VQ::Data::Asset<ImageAsset> image;
                image.SetType(VQ::VqTypeInfo<ImageAsset>::Uuid());
                const VQStd::string& imagePath = value.GetValue<VQStd::string>();
                // The path is resolved against the file that holds this value, which for a parent
                // is the parent's file. Only the Missing result is reported.
                if (MaterialUtils::GetImageAssetReference(image, materialSourceFilePath, imagePath) == MaterialUtils::GetImageAssetResult::Missing)
                {
                    materialAssetCreator.ReportWarning("Material property '%s': Could not find the image '%s'", propertyId.GetCStr(), imagePath.c_str());
                }
                // The handle is set even after a Missing result, so the property does not silently
                // keep an inherited image.
                materialAssetCreator.SetPropertyValue(propertyId, image);
                continue;
            }
            // Enum names, numbers of another type and colours given as vectors are settled by End.
            materialAssetCreator.SetPropertyValue(propertyId, value);
        }
    }

    // Does the reverse of a build: it writes each default of a loaded material type as a source
    // value, with images as paths and enum values as names.
    MaterialSourceData MaterialSourceData::CreateAllPropertyDefaultsMaterial(
        const VQ::Data::Asset<MaterialTypeAsset>& materialType, const VQStd::string& materialTypeSourcePath)
    {
        MaterialSourceData source;
        source.m_materialType = materialTypeSourcePath;
        // Without a loaded asset the result still names the material type but has no version,
        // description or values filled in.
        if (!materialType.Get())
        {
            VQ_Error(Window, false, "The material type '%s' is not loaded; no defaults are listed.", materialTypeSourcePath.c_str());
            return source;
        }
        source.m_materialTypeVersion = materialType->GetVersion();
        source.m_description = "For reference, lists the default values for every available property in '" + materialTypeSourcePath + "'";

        const MaterialPropertiesLayout* layout = materialType->GetMaterialPropertiesLayout();
        const VQStd::vector<MaterialPropertyValue>& defaults = materialType->GetDefaultPropertyValues();
        // The smaller of the two sizes keeps both lookups in range: 10 descriptors with 8 defaults
        // list 8 properties. A missing layout lists none.
        const std::size_t propertyCount = layout ? std::min(layout->GetPropertyCount(), defaults.size()) : 0;
        for (std::size_t i = 0; i < propertyCount; ++i)
        {
            const MaterialPropertyDescriptor* descriptor = layout->GetPropertyDescriptor(MaterialPropertyIndex(i));
            const MaterialPropertyValue& value = defaults[i];
            // Values that need no translation are listed as they are; the branches below replace
            // this copy for images and enums.
            MaterialPropertyValue entry = value;
            if (value.Is<VQ::Data::Asset<ImageAsset>>())
            {
                // The image's source path relative to its scan folder; empty when the asset system does not know it.
                bool found = false;
                VQ::Data::AssetInfo info;
                VQStd::string watchFolder;
                // Only the guid of the image's id takes part in the lookup; the sub id is not
                // passed.
                VqToolsFramework::AssetSystem::AssetSystemRequestBus::BroadcastResult(found,
                    &VqToolsFramework::AssetSystem::AssetSystemRequest::GetSourceInfoBySourceUUID,
                    value.GetValue<VQ::Data::Asset<ImageAsset>>().GetId().m_guid, info, watchFolder);
                entry = found ? MaterialPropertyValue(info.m_relativePath) : MaterialPropertyValue(VQStd::string());
            }
            else if (descriptor->GetDataType() == MaterialPropertyDataType::Enum)
            {
                VQ_Assert(value.Is<uint32_t>(), "Enum property definitions should always have a default value of type unsigned int");
                // A default of another type is kept as it is rather than lost.
                if (value.Is<uint32_t>())
                {
                    // The name is stored instead of the number, so the listed value reads as an
                    // author would write it.
                    entry = MaterialPropertyValue(VQStd::string(descriptor->GetEnumName(value.GetValue<uint32_t>()).GetCStr()));
                }
            }
            source.SetPropertyValue(descriptor->GetName(), entry);
        }
        return source;
    }
} // namespace VQ::RPI
