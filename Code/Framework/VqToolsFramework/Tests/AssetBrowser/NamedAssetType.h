#pragma once
// An asset type the asset type info bus knows by a display name and a group,
// as a registered asset handler makes it known in the editor, while it lives.

#include <VqCore/Asset/AssetTypeInfoBus.h>
#include <VqCore/Math/Uuid.h>

namespace VqTest
{
    class NamedAssetType : public VQ::AssetTypeInfoBus::Handler
    {
    public:
        //! A new type whose display name is its group.
        explicit NamedAssetType(const char* group)
            : NamedAssetType(VQ::Uuid::CreateRandom(), group, group)
        {
        }
        NamedAssetType(const VQ::Data::AssetType& type, const char* name, const char* group)
            : m_type(type)
            , m_name(name)
            , m_group(group)
        {
            BusConnect(m_type);
        }
        ~NamedAssetType() override { BusDisconnect(); }

        VQ::Data::AssetType GetAssetType() const override { return m_type; }
        const char* GetAssetTypeDisplayName() const override { return m_name; }
        const char* GetGroup() const override { return m_group; }
        void GetAssetTypeExtensions(VQStd::vector<VQStd::string>&) override {}

        VQ::Uuid m_type;
        const char* m_name;
        const char* m_group;
    };
} // namespace VqTest
