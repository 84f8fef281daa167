#include <VqFramework/Asset/SimpleAsset.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/Module/Environment.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstdio>

namespace VqFramework
{
    namespace
    {
        const char* FindTypeText(const char* nameFormat, const VQ::Uuid& assetType)
        {
            char name[128];
            std::snprintf(name, sizeof(name), nameFormat, assetType.ToString<VQStd::string>().c_str());
            VQ::EnvironmentVariable<const char*> variable = VQ::Environment::FindVariable<const char*>(name);
            if (variable.IsConstructed() && *variable != nullptr)
            {
                return *variable;
            }
            return "";
        }
    } // namespace

    const char* SimpleAssetTypeGetName(const VQ::Uuid& assetType)
    {
        return FindTypeText("assetname%s", assetType);
    }

    const char* SimpleAssetTypeGetFileFilter(const VQ::Uuid& assetType)
    {
        return FindTypeText("assetfilter%s", assetType);
    }

    void SimpleAssetReferenceBase::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<SimpleAssetReferenceBase>()->Version(1)->Field("AssetPath", &SimpleAssetReferenceBase::m_assetPath);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                constexpr VQ::u32 hidden = 0x32AB90F7;
                edit->Class<SimpleAssetReferenceBase>("Asset path", "Asset reference as a project-relative path")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->Attribute(VQ::Crc32("Visibility"), hidden);
            }
        }
    }
} // namespace VqFramework
