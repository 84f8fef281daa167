#pragma once
// The messages the tools exchange with the asset processor on top of the
// framework's own: job, log and fingerprint questions, folder and platform
// questions, the database location, the products of a source, and what the
// processor pushes unasked (source-file and file-info notifications, and its
// two asset-browser requests). Class type ids, versions and field order are
// the wire contract; a response carries its request's frame type, except the
// answer to the asset-browser question, which has one of its own.

#include <VqToolsFramework/Asset/AssetJobInfo.h>

#include <VqFramework/Network/DazazIredizireMessage.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::AssetSystem
{
    using VqFramework::AssetSystem::BaseDazazIredizireMessage;
    using JobInfoContainer = VQStd::vector<JobInfo>;

    //! Asks the processor to forget the fingerprint of one source, so that it is processed again.
    class AssetFingerprintClearRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(AssetFingerprintClearRequest, "{2B7B5477-D3F8-43FF-8595-89D023690FCB}", 0x03391140u);

        explicit AssetFingerprintClearRequest(bool requireFencing = true);
        //! An empty path is asserted; the message is built all the same.
        AssetFingerprintClearRequest(const VQStd::string& searchTerm, bool requireFencing);

        VQStd::string m_searchTerm;
    };

    class AssetFingerprintClearResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(AssetFingerprintClearResponse, "{FA7960F5-3F02-46C8-B85B-CB23A1D529B1}", AssetFingerprintClearRequest::MessageType);

        explicit AssetFingerprintClearResponse(bool success = false)
            : m_success(success)
        {
        }

        bool m_success = false;
    };

    //! The jobs of a source path, a job key or an asset id.
    class AssetJobsInfoRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(AssetJobsInfoRequest, "{E5DEF45C-C4CF-47ED-843F-97B3C4A3D5B3}", 0xBD18DE74u);

        explicit AssetJobsInfoRequest(bool requireFencing = true);
        //! An empty term is asserted; the message is built all the same.
        AssetJobsInfoRequest(const VQStd::string& searchTerm, bool requireFencing);
        AssetJobsInfoRequest(const VQ::Data::AssetId& assetId, bool escalateJobs, bool requireFencing);

        VQStd::string m_searchTerm;
        bool m_escalateJobs = true;
        bool m_isSearchTermJobKey = false;
        VQ::Data::AssetId m_assetId;
    };

    class AssetJobsInfoResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(AssetJobsInfoResponse, "{743AFB3B-F24C-4546-BEEC-2769442B52DB}", AssetJobsInfoRequest::MessageType);

        AssetJobsInfoResponse() = default;
        //! Takes the caller's list over: the caller is left with an empty one.
        AssetJobsInfoResponse(JobInfoContainer& jobList, bool success);
        AssetJobsInfoResponse(JobInfoContainer&& jobList, bool success);

        JobInfoContainer m_jobList;
        bool m_success = false;
    };

    class AssetJobLogRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(AssetJobLogRequest, "{8E69F76E-F25D-486E-BC3F-26BB3FF5A3A3}", 0xFBB80FD3u);

        explicit AssetJobLogRequest(bool requireFencing = true);
        //! A key of 0 is asserted; the message is built all the same.
        AssetJobLogRequest(VQ::u64 jobRunKey, bool requireFencing);

        VQ::u64 m_jobRunKey = 0;
    };

    class AssetJobLogResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(AssetJobLogResponse, "{4CBB55AB-24E3-4A7A-ACB7-54069289AF2C}", AssetJobLogRequest::MessageType);

        AssetJobLogResponse() = default;
        AssetJobLogResponse(const VQStd::string& jobLog, bool success)
            : m_jobLog(jobLog)
            , m_success(success)
        {
        }

        VQStd::string m_jobLog;
        bool m_success = false;
    };

    //! Pushed by the processor when a source file changed, went away or failed.
    class SourceFileNotificationMessage : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(SourceFileNotificationMessage, "{61126952-242A-4299-B1D6-4D0E24DB1B06}", 0x8BFC4D1Cu);

        enum NotificationType : VQ::u32
        {
            FileChanged = 0,
            FileRemoved = 1,
            FileFailed = 2,
        };

        SourceFileNotificationMessage() = default;
        //! An empty path and an empty scan folder are each asserted; the message is built all the same.
        SourceFileNotificationMessage(
            const VQStd::string& relativeSourcePath, const VQStd::string& scanFolder, NotificationType type, const VQ::Uuid& sourceUuid);

        VQStd::string m_relativeSourcePath;
        VQStd::string m_scanFolder;
        NotificationType m_type = FileChanged;
        VQ::Uuid m_sourceUUID;
    };

    class GetAbsoluteAssetDatabaseLocationRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(GetAbsoluteAssetDatabaseLocationRequest, "{8696976E-F19D-48E3-BDDF-FFB63FA1AF23}", 0xB3AA4931u);
    };

    class GetAbsoluteAssetDatabaseLocationResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(GetAbsoluteAssetDatabaseLocationResponse, "{BDF155AB-EE74-FACA-3654-54069289AF2C}",
            GetAbsoluteAssetDatabaseLocationRequest::MessageType);

        VQStd::string m_absoluteAssetDatabaseLocation;
        bool m_isSuccess = false;
    };

    //! Written with no data at all, not even the base's fencing flag.
    class GetScanFoldersRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(GetScanFoldersRequest, "{A3D7FD31-C260-4D6C-B970-D565B43F1316}", 0x01274152u);
    };

    class GetScanFoldersResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(GetScanFoldersResponse, "{13100365-009E-4C82-A682-A8E3646EB0E0}", GetScanFoldersRequest::MessageType);

        GetScanFoldersResponse() = default;
        explicit GetScanFoldersResponse(const VQStd::vector<VQStd::string>& folders)
            : m_folders(folders)
        {
        }
        explicit GetScanFoldersResponse(VQStd::vector<VQStd::string>&& folders)
            : m_folders(std::move(folders))
        {
        }

        VQStd::vector<VQStd::string> m_folders;
    };

    //! Written with no data at all, not even the base's fencing flag.
    class GetAssetSafeFoldersRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(GetAssetSafeFoldersRequest, "{9A7951B1-257C-45F0-B334-A52A42A5A871}", 0xF58FD05Cu);
    };

    class GetAssetSafeFoldersResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(GetAssetSafeFoldersResponse, "{36C1AA51-8940-4909-A01B-19454B6312E5}", GetAssetSafeFoldersRequest::MessageType);

        GetAssetSafeFoldersResponse() = default;
        explicit GetAssetSafeFoldersResponse(const VQStd::vector<VQStd::string>& folders)
            : m_folders(folders)
        {
        }
        explicit GetAssetSafeFoldersResponse(VQStd::vector<VQStd::string>&& folders)
            : m_folders(std::move(folders))
        {
        }

        VQStd::vector<VQStd::string> m_folders;
    };

    //! Pushed by the processor about the files of its database; the asset browser reflects and reads it.
    class FileInfosNotificationMessage : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileInfosNotificationMessage, "{F5AF3ED1-1644-4972-AE21-B6A1B28D898A}", 0x001C43F5u);

        enum NotificationType : VQ::u32
        {
            Synchronize = 0,
            FileAdded = 1,
            FileRemoved = 2,
        };

        NotificationType m_type = Synchronize;
        VQ::s64 m_fileID = 0;
    };

    class DazazIredizirePlatformStatusRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(DazazIredizirePlatformStatusRequest, "{529A8549-DD78-4E66-9BEA-D633846115C6}", 0x036E116Eu);

        VQStd::string m_platform;
    };

    class DazazIredizirePlatformStatusResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(DazazIredizirePlatformStatusResponse, "{3F804A16-3C5A-41A5-9051-7714E3CFAC9A}",
            DazazIredizirePlatformStatusRequest::MessageType);

        bool m_isPlatformEnabled = false;
    };

    class DazazIredizirePendingPlatformAssetsRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(DazazIredizirePendingPlatformAssetsRequest, "{5B16F6F2-0F94-4BAE-8238-1E8F3E66D507}", 0x9582A76Cu);

        VQStd::string m_platform;
    };

    class DazazIredizirePendingPlatformAssetsResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(DazazIredizirePendingPlatformAssetsResponse, "{E63825D6-4704-471D-8594-B96656FA4477}",
            DazazIredizirePendingPlatformAssetsRequest::MessageType);

        VQ::s32 m_numberOfPendingJobs = -1;
    };

    //! The processor asks whether some process wants to show its asset browser.
    class WantAssetBrowserShowRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(WantAssetBrowserShowRequest, "{C66852BF-1A8C-47AC-9CFF-183CC4241075}", 0xA861BC09u);
    };

    class WantAssetBrowserShowResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(WantAssetBrowserShowResponse, "{B3015EF2-A91F-4E7D-932A-DA6043EDB678}", 0x2784CBB9u);

        VQ::u32 m_processId = 0;
    };

    //! The processor asks the editor to show a file in its asset browser; not answered.
    class AssetBrowserShowRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(AssetBrowserShowRequest, "{D44903DD-45D8-4CBA-8A9D-C9D5E7FFB0A6}", 0xB2768047u);

        VQStd::string m_filePath;
    };

    class SourceAssetProductsInfoRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(SourceAssetProductsInfoRequest, "{14D0994C-7096-44D9-A239-2A7B51DDC95A}", 0x97F169FCu);

        SourceAssetProductsInfoRequest() = default;
        explicit SourceAssetProductsInfoRequest(const VQ::Data::AssetId& assetId)
            : m_assetId(assetId)
        {
        }

        VQ::Data::AssetId m_assetId;
    };

    class SourceAssetProductsInfoResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(SourceAssetProductsInfoResponse, "{DF0B7C57-534E-480E-8889-C4872C87C1C3}",
            SourceAssetProductsInfoRequest::MessageType);

        bool m_found = false;
        VQStd::vector<VQ::Data::AssetInfo> m_productsAssetInfo;
    };

    //! Every message above except the file-info notification, in the order the tools' asset system registers them.
    void ReflectToolsAssetSystemMessages(VQ::ReflectContext* context);

    // Both notification kinds travel as their unsigned 32-bit value.
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<SourceFileNotificationMessage::NotificationType>)
    {
        return VQ::VqTypeInfo<VQ::u32>::Uuid();
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<SourceFileNotificationMessage::NotificationType>)
    {
        return VQ::TypeNameString("NotificationType");
    }
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<FileInfosNotificationMessage::NotificationType>)
    {
        return VQ::VqTypeInfo<VQ::u32>::Uuid();
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<FileInfosNotificationMessage::NotificationType>)
    {
        return VQ::TypeNameString("NotificationType");
    }
} // namespace VqToolsFramework::AssetSystem
