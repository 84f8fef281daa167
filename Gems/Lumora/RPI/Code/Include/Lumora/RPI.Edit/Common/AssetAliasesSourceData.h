#pragma once
// The source of an asset alias table: name and source-path pairs, which an
// asset builder converts into AssetAliases by resolving each path to its
// asset id.

#include <Lumora/RPI.Edit/Common/ConvertibleSource.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ::RPI
{
    class AssetAliasesSourceData final : public ConvertibleSource
    {
    public:
        VQ_RTTI(AssetAliasesSourceData, "{6EEE3144-33CC-4CE9-9C03-E411571D0712}", ConvertibleSource);
        VQ_CLASS_ALLOCATOR(AssetAliasesSourceData, VQ::SystemAllocator)

        struct AssetAliasInfo
        {
            VQ_TYPE_INFO(AssetAliasInfo, "{192A7D39-BE4D-4C4C-AEC9-D56745EB62D0}")

            VQStd::string m_name;
            //! The aliased asset's source path as the asset processor knows it; may begin with a file-IO alias.
            VQStd::string m_path;
        };

        //! Reflects ConvertibleSource first when it is not registered yet.
        static void Reflect(VQ::ReflectContext* context);

        //! AssetAliases of every record, in order; false, with the error in the window "Asset Builder", at the first
        //! duplicate name or unresolved path. The type id out is set either way; the data out only on success.
        bool Convert(VQ::Uuid& outTypeId, std::shared_ptr<void>& outData) const override;

        VQStd::vector<AssetAliasInfo> m_assetPaths;
    };
} // namespace VQ::RPI
