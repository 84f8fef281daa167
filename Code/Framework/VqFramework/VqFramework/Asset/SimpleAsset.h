#pragma once
// An asset reference held as a project-relative product path, for asset types
// simple enough to need no id. Derived reference types say which asset type
// they refer to and which file filter picks such assets; the names and
// filters of simple asset types are process-wide environment variables
// ("assetname<type id>", "assetfilter<type id>") that their registration creates.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqFramework
{
    class SimpleAssetReferenceBase
    {
    public:
        VQ_RTTI(SimpleAssetReferenceBase, "{E16CA6C5-5C78-4AD9-8E9B-F8C1FB4D1DB8}");

        virtual ~SimpleAssetReferenceBase() = default;

        virtual VQ::Data::AssetType GetAssetType() const = 0;
        virtual const char* GetFileFilter() const = 0;

        const VQStd::string& GetAssetPath() const { return m_assetPath; }
        void SetAssetPath(const char* path) { m_assetPath = path != nullptr ? path : ""; }

        static void Reflect(VQ::ReflectContext* context);

    protected:
        VQStd::string m_assetPath;
    };

    //! The registered name of a simple asset type, or the empty string.
    const char* SimpleAssetTypeGetName(const VQ::Uuid& assetType);
    //! The registered file filter of a simple asset type, or the empty string.
    const char* SimpleAssetTypeGetFileFilter(const VQ::Uuid& assetType);
} // namespace VqFramework
