#pragma once
// Stable identities of source files: a VQ::Uuid stored under "/UUID" in the
// file's metadata side file as a MetaUuidEntry, through IMetadataRequests.

#include <VqToolsFramework/Metadata/MetadataManagerInterface.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/std/containers.h>

namespace VqToolsFramework
{
    struct MetaUuidEntry
    {
        VQ_TYPE_INFO(MetaUuidEntry, "{FAD60D80-9B1D-421D-A4CA-DD2CA2EA80BB}")

        static void Reflect(VQ::ReflectContext* context);

        VQ::Uuid m_uuid; //!< null: none assigned
        VQStd::unordered_set<VQ::Uuid> m_legacyUuids;
        VQStd::string m_originalPath;
        VQ::u64 m_creationUnixEpochMS = 0;
    };

    class UuidUtilComponent
        : public VQ::Component
        , public VQ::Interface<IUuidUtil>::Registrar
    {
    public:
        VQ_COMPONENT(UuidUtilComponent, "{357CAA8E-CDDB-4094-8C2A-669D3D33E308}", VQ::Component);

        //! Also reflects MetaUuidEntry.
        static void Reflect(VQ::ReflectContext* context);

        void Activate() override {}
        void Deactivate() override {}

        VQ::Outcome<void, VQStd::string> CreateSourceUuid(VQ::IO::PathView file, VQ::Uuid uuid) override;
        VQ::Outcome<VQ::Uuid, VQStd::string> CreateSourceUuid(VQ::IO::PathView file) override;
    };
} // namespace VqToolsFramework
