/*
 * Turns a source list of name and path pairs into an AssetAliases object that maps each name to an
 * asset id. Reflect describes the stored fields; Convert then walks the loaded list, resolves each
 * path through AssetUtils and hands the map over only when every entry succeeded.
 */
#include <Lumora/RPI.Edit/Common/AssetAliasesSourceData.h>

#include <Lumora/RPI.Edit/Common/AssetUtils.h>
#include <Lumora/RPI.Reflect/System/AssetAliases.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* BuilderWindow = "Asset Builder";
    }

    void AssetAliasesSourceData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Another source type may have reflected the base already, so it is registered only
            // when absent. While reflection is being removed the call is made regardless, so the
            // base is removed too.
            if (serialize->IsRemovingReflection() || !serialize->FindClassData(ConvertibleSource::RTTI_Type()))
            {
                ConvertibleSource::Reflect(context);
            }
            serialize->Class<AssetAliasInfo>()->Version(1)->Field("Name", &AssetAliasInfo::m_name)->Field("Path", &AssetAliasInfo::m_path);
            serialize->Class<AssetAliasesSourceData, ConvertibleSource>()->Version(1)->Field("AssetPaths", &AssetAliasesSourceData::m_assetPaths);
        }
    }

    bool AssetAliasesSourceData::Convert(VQ::Uuid& outTypeId, std::shared_ptr<void>& outData) const
    {
        outTypeId = AssetAliases::RTTI_Type();
        auto aliases = std::make_shared<AssetAliases>();
        for (const AssetAliasInfo& info : m_assetPaths)
        {
            // Without this test emplace would silently keep the first entry of a repeated name and
            // drop the later one.
            if (aliases->m_assetMapping.count(info.m_name) != 0)
            {
                VQ_Error(BuilderWindow, false, "Duplicate asset alias [%s]", info.m_name.c_str());
                return false;
            }
            const auto assetId = AssetUtils::MakeAssetId(info.m_path, 0, AssetUtils::TraceLevel::Error);
            if (!assetId.IsSuccess())
            {
                VQ_Error(BuilderWindow, false, "Failed to find asset id with path [%s]", info.m_path.c_str());
                return false;
            }
            aliases->m_assetMapping.emplace(info.m_name, assetId.GetValue());
        }
        // Set only after the whole list succeeded: on failure outData is untouched, although
        // outTypeId has already been written.
        outData = std::move(aliases);
        return true;
    }
} // namespace VQ::RPI
