/*
 * Assigns an identifier to a source file by reading the entry in its metadata and writing one back
 * only when none is assigned. The component keeps no state of its own: both overloads end in the
 * IMetadataRequests interface, which has to be registered before either is called. The random
 * overload delegates to the other, so the rule against replacing an identifier lives in one place.
 */
#include <VqToolsFramework/Metadata/UuidUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* UuidKey = "/UUID";
        constexpr const char* UuidMember = "UUID"; // the root member that UuidKey points at
    } // namespace

    void MetaUuidEntry::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<MetaUuidEntry>()
                ->Version(0)
                ->Field("uuid", &MetaUuidEntry::m_uuid)
                ->Field("legacyUuids", &MetaUuidEntry::m_legacyUuids)
                ->Field("originalPath", &MetaUuidEntry::m_originalPath)
                ->Field("creationUnixEpochMS", &MetaUuidEntry::m_creationUnixEpochMS);
        }
    }

    void UuidUtilComponent::Reflect(VQ::ReflectContext* context)
    {
        MetaUuidEntry::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<UuidUtilComponent, VQ::Component>()->Version(0);
        }
    }

    VQ::Outcome<void, VQStd::string> UuidUtilComponent::CreateSourceUuid(VQ::IO::PathView file, VQ::Uuid uuid)
    {
        using Result = VQ::Outcome<void, VQStd::string>;
        IMetadataRequests* metadata = VQ::Interface<IMetadataRequests>::Get();
        if (metadata == nullptr)
        {
            // The failure is returned as well as asserted, so a caller still gets the text if
            // execution goes on past the assert.
            constexpr const char* missing = "Programmer Error - IMetadataRequests interface is not available";
            VQ_Assert(false, "%s", missing);
            return Result::Failure(VQStd::string(missing));
        }

        MetaUuidEntry entry;
        // A side file that holds other tools' values but no entry yet has no identifier: it gets one beside them.
        // Any other shape is left to the reads below, which refuse it.
        rapidjson::Document root;
        auto whole = metadata->GetJson(file, "", root);
        const bool noEntryYet = whole.IsSuccess() && whole.GetValue() && root.IsObject() && !root.HasMember(UuidMember);
        if (!noEntryYet)
        {
            // Success false passes too: with no side file, or an empty one, the entry stays as
            // constructed. A real read error returns before SetValue, so an entry that could not
            // be read is not overwritten.
            auto loaded = metadata->GetValue(file, UuidKey, &entry, VQ::VqTypeInfo<MetaUuidEntry>::Uuid());
            if (!loaded.IsSuccess())
            {
                return Result::Failure(loaded.GetError());
            }
        }
        if (!entry.m_uuid.IsNull())
        {
            const auto stored = entry.m_uuid.ToString<VQStd::string>();
            // A path view need not end in a null character, hence the explicit lengths; printf
            // precision takes an int.
            return Result::Failure(VQStd::string::format("CreateSourceUuid failed - metadata file already exists and contains a UUID for %.*s %.*s",
                static_cast<int>(file.Native().size()), file.Native().data(), static_cast<int>(stored.size()), stored.data()));
        }
        // Only the identifier is replaced, so legacy identifiers, path and creation time loaded
        // with a null identifier are written back.
        entry.m_uuid = uuid;
        return metadata->SetValue(file, UuidKey, &entry, VQ::VqTypeInfo<MetaUuidEntry>::Uuid());
    }

    VQ::Outcome<VQ::Uuid, VQStd::string> UuidUtilComponent::CreateSourceUuid(VQ::IO::PathView file)
    {
        const VQ::Uuid uuid = VQ::Uuid::CreateRandom();
        auto stored = CreateSourceUuid(file, uuid);
        if (!stored.IsSuccess())
        {
            // The generated identifier is dropped here, so a caller only receives one that was
            // stored.
            return VQ::Outcome<VQ::Uuid, VQStd::string>::Failure(stored.GetError());
        }
        return VQ::Outcome<VQ::Uuid, VQStd::string>::Success(uuid);
    }
} // namespace VqToolsFramework
