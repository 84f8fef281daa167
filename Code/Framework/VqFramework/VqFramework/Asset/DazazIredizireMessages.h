/*
 * Declares the data carriers for a two-way conversation between processes, each derived from
 * BaseDazazIredizireMessage and declared to the message system with a class id and a frame type. A
 * caller fills a request through a constructor or by assigning its public fields, and the answer
 * arrives in the response class that reuses the request's MessageType. Some requests have no
 * response class, and the notification classes carry news that nobody asked for. Fields are not
 * tied to one another, so a reader tests flags such as m_found or m_resolved before using the data
 * beside them. The reflection functions at the end describe all this to a context.
 */
#pragma once
// The requests and responses with which this process asks the asset processor
// about assets, and the notifications it pushes. A request and its response
// share one frame type; the class type ids and versions are the wire contract.

#include <VqFramework/Network/DazazIredizireMessage.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Math/Uuid.h>

namespace VqFramework::AssetSystem
{
    //! Asks for an asset's status (IsStatusRequest) or for it to be compiled now.
    class RequestAssetStatus : public BaseDazazIredizireMessage
    {
    public:
        // The number is the frame type that ResponseAssetStatus picks up again through
        // MessageType: both travel under 0x63146187, so the frame type alone does not say which of
        // the two a payload holds. The quoted id is different for each class. The macro also has
        // to supply the declaration of Reflect, since DazazIredizireQueryMessages.cpp defines that
        // member for its messages and no class body here spells it out.
        VQ_DAZAZIREDIZIRE_MESSAGE(RequestAssetStatus, "{0CBE6A7C-9D19-4D41-B29C-A52476BB337A}", 0x63146187u);

        // Doubles as the default constructor. Without explicit, a bare bool, or a pointer that
        // converts to bool, could silently turn into a request where one is expected as an
        // argument.
        explicit RequestAssetStatus(bool requireFencing = true);
        // isStatusRequest has no default, so the caller has to choose: (path, true) asks for the
        // status, (path, false) asks for compilation. To give a searchType, requireFencing has to
        // be written out too, as in (path, true, true, 1).
        RequestAssetStatus(const char* sourceData, bool isStatusRequest, bool requireFencing = true, int searchType = 0);
        RequestAssetStatus(const VQ::Data::AssetId& assetId, bool isStatusRequest, bool requireFencing = true);

        VQStd::string m_searchTerm;
        // False is the compile form, so a request on which this was never set asks for work and
        // not merely for a status.
        bool m_isStatusRequest = false;
        VQ::Data::AssetId m_assetId;
        int m_searchType = 0;
    };

    // Answers both forms of the request. It does not repeat which form was sent, so the caller has
    // to keep track of that itself.
    class ResponseAssetStatus : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(ResponseAssetStatus, "{151CB7D2-8A11-4072-A173-5EDF2A11C9E2}", RequestAssetStatus::MessageType);

        // A bare int. Because 0 is also what an untouched response holds, a 0 does not by itself
        // show that a status was written.
        int m_assetStatus = 0;
    };

    //! Moves an asset to the front of the asset processor's queue; no answer comes.
    class RequestEscalateAsset : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(RequestEscalateAsset, "{E95C5422-5F00-478B-A984-C041DE70484F}", 0x1894d94eu);

        RequestEscalateAsset() = default;
        explicit RequestEscalateAsset(const char* searchTerm);
        // Takes a bare Uuid where the status request takes a whole AssetId. Both one-argument
        // constructors are explicit, so neither a string nor a Uuid turns into an escalation by
        // accident.
        explicit RequestEscalateAsset(const VQ::Uuid& assetUuid);

        // No flag says whether this field or m_searchTerm names the asset; the receiver has to
        // look at which one is filled.
        VQ::Uuid m_assetUuid;
        VQStd::string m_searchTerm;
    };

    // Declares no constructor, so the caller assigns m_platform after creating the request; left
    // alone, it is empty.
    class RequestDazazIredizireStatus : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(RequestDazazIredizireStatus, "{DEC6CF93-0A16-4D83-AA6D-97FB86340525}", 0x5172b959u);

        VQStd::string m_platform;
    };

    class ResponseDazazIredizireStatus : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(ResponseDazazIredizireStatus, "{978350FB-3BD2-4F5C-ABEF-5AB78981C23A}", RequestDazazIredizireStatus::MessageType);

        // A count of 0 is the default as well as a possible answer, so read readiness from
        // m_isDazazIredizireReady and do not work it out from this number.
        int m_numberOfPendingJobs = 0;
        bool m_isDazazIredizireReady = false;
    };

    class GetUnresolvedDependencyCountsRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(GetUnresolvedDependencyCountsRequest, "{DE432E6F-72D8-48A7-857C-51D1D41EB880}", 0xb430e444u);

        VQ::Data::AssetId m_assetId;
    };

    // Has no found flag. Both counts start at 0, so zeros can mean an asset with nothing
    // unresolved or a response that was not filled in.
    class GetUnresolvedDependencyCountsResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(GetUnresolvedDependencyCountsResponse, "{6FC67F5D-4941-41B9-92C5-7778CB853F94}",
            GetUnresolvedDependencyCountsRequest::MessageType);

        // References by id and by path are counted apart; to learn whether anything is still open,
        // a caller has to test both fields.
        VQ::u32 m_unresolvedAssetIdReferences = 0;
        VQ::u32 m_unresolvedPathReferences = 0;
    };

    //! The product path, relative to the cache, of a full source or product path.
    class GetRelativeProductPathFromFullSourceOrProductPathRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(GetRelativeProductPathFromFullSourceOrProductPathRequest, "{2ED7888B-959C-451C-90B6-8EF7B0B4E385}", 0x53293a7au);

        // Builds a request with an empty path and skips the assert of the other constructor, so
        // whoever uses this form must fill m_sourceOrProductPath.
        GetRelativeProductPathFromFullSourceOrProductPathRequest() = default;
        explicit GetRelativeProductPathFromFullSourceOrProductPathRequest(const VQStd::string& sourceOrProductPath);

        VQStd::string m_sourceOrProductPath;
    };

    class GetRelativeProductPathFromFullSourceOrProductPathResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(GetRelativeProductPathFromFullSourceOrProductPathResponse, "{4BAD0A94-EE97-42A7-ACEC-0698012114A8}",
            GetRelativeProductPathFromFullSourceOrProductPathRequest::MessageType);

        // Has to be spelled out because the constructor below suppresses the implicit one, and
        // code that creates a response first and loads its fields afterwards needs it.
        GetRelativeProductPathFromFullSourceOrProductPathResponse() = default;
        GetRelativeProductPathFromFullSourceOrProductPathResponse(bool resolved, const VQStd::string& relativeProductPath);

        VQStd::string m_relativeProductPath;
        // Starts false, so an answer counts as unresolved until the sender states otherwise. Test
        // it before using the path.
        bool m_resolved = false;
    };

    //! A source path relative to its watch folder.
    class GenerateRelativeSourcePathRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(GenerateRelativeSourcePathRequest, "{B3865033-F5A3-4749-8147-7B1AB04D5F6D}", 0x2c181cebu);

        GenerateRelativeSourcePathRequest() = default;
        explicit GenerateRelativeSourcePathRequest(const VQStd::string& sourcePath);

        VQStd::string m_sourcePath;
    };

    class GenerateRelativeSourcePathResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(GenerateRelativeSourcePathResponse, "{938D33DB-C8F6-4FA4-BC81-2F139A9BE1D7}", GenerateRelativeSourcePathRequest::MessageType);

        GenerateRelativeSourcePathResponse() = default;
        // The two strings are neighbours of the same type, so swapping them still compiles: the
        // relative path comes first, the root folder second.
        GenerateRelativeSourcePathResponse(bool resolved, const VQStd::string& relativeSourcePath, const VQStd::string& rootFolder);

        VQStd::string m_relativeSourcePath;
        VQStd::string m_rootFolder;
        bool m_resolved = false;
    };

    //! The full path of the source a product was made from.
    class GetFullSourcePathFromRelativeProductPathRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(GetFullSourcePathFromRelativeProductPathRequest, "{F48E2159-4711-4D0E-838F-91B472AE10FF}", 0x08057afeu);

        GetFullSourcePathFromRelativeProductPathRequest() = default;
        explicit GetFullSourcePathFromRelativeProductPathRequest(const VQStd::string& relativeProductPath);

        // A relative path, whereas m_sourceOrProductPath in the opposite lookup takes a full one.
        // Both are plain strings, so the compiler will not notice a mix-up.
        VQStd::string m_relativeProductPath;
    };

    class GetFullSourcePathFromRelativeProductPathResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(GetFullSourcePathFromRelativeProductPathResponse, "{AA80F608-A8A7-49D2-A125-BCB9378526F0}",
            GetFullSourcePathFromRelativeProductPathRequest::MessageType);

        GetFullSourcePathFromRelativeProductPathResponse() = default;
        GetFullSourcePathFromRelativeProductPathResponse(bool resolved, const VQStd::string& fullSourcePath);

        // The whole path in one string, unlike GenerateRelativeSourcePathResponse, which hands the
        // relative part and the root folder over separately.
        VQStd::string m_fullSourcePath;
        bool m_resolved = false;
    };

    //! The record of a source asset, by asset id or by source path.
    class SourceAssetInfoRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(SourceAssetInfoRequest, "{E92CD74F-11E0-4AD8-A786-61D3B9715E35}", 0x350a86f3u);

        SourceAssetInfoRequest() = default;
        SourceAssetInfoRequest(const VQ::Data::AssetId& assetId, const VQ::Data::AssetType& assetType);
        // Leaves the id and the type at their defaults, so the path is all the receiver has to go
        // by.
        explicit SourceAssetInfoRequest(const char* assetPath);

        VQ::Data::AssetId m_assetId;
        VQ::Data::AssetType m_assetType;
        VQStd::string m_assetPath;
    };

    class SourceAssetInfoResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(SourceAssetInfoResponse, "{2E748A05-9ACC-4459-9E98-76B71E8A7BB7}", SourceAssetInfoRequest::MessageType);

        SourceAssetInfoResponse() = default;
        SourceAssetInfoResponse(const VQ::Data::AssetInfo& assetInfo, const char* watchFolder);

        // No constructor sets this; the sender has to turn it on after filling in the record.
        bool m_found = false;
        VQStd::string m_watchFolder;
        VQ::Data::AssetInfo m_assetInfo;
    };

    //! The record of a product, by asset id or by product path, for one platform.
    class AssetInfoRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(AssetInfoRequest, "{AB1468DB-99B5-4666-A619-4D3F746805A5}", 0xfe3e020au);

        AssetInfoRequest() = default;
        explicit AssetInfoRequest(const VQ::Data::AssetId& assetId);
        explicit AssetInfoRequest(const char* assetPath);

        VQ::Data::AssetId m_assetId;
        VQStd::string m_assetPath;
        // No constructor takes the type or the platform. A caller who needs either assigns it
        // after construction, or it goes out at its default.
        VQ::Data::AssetType m_assetType;
        VQStd::string m_platformName;
    };

    class AssetInfoResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(AssetInfoResponse, "{B217A11F-430A-40EA-AF4A-4644F5879695}", AssetInfoRequest::MessageType);

        AssetInfoResponse() = default;
        explicit AssetInfoResponse(const VQ::Data::AssetInfo& assetInfo);

        bool m_found = false;
        VQ::Data::AssetInfo m_assetInfo;
        // Like m_found, this is not a constructor argument and stays empty until the sender
        // assigns it.
        VQStd::string m_rootFolder;
    };

    //! A product's dependencies: direct, all of them, or with their load behaviour.
    class AssetDependencyInfoRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(AssetDependencyInfoRequest, "{2365EEA3-D8A6-41E4-9C9F-2113D5617230}", 0xd3823d34u);

        enum class DependencyType : VQ::u8
        {
            // The numbers are what travels, so each must keep its meaning at both ends. A further
            // kind takes a new number, at most 255 because the underlying type is u8.
            DirectDependencies = 0,
            AllDependencies = 1,
            LoadBehaviorDependencies = 2,
        };

        AssetDependencyInfoRequest() = default;
        AssetDependencyInfoRequest(const VQ::Data::AssetId& assetId, DependencyType dependencyType);

        VQ::Data::AssetId m_assetId;
        DependencyType m_dependencyType = DependencyType::DirectDependencies;
    };

    // One class answers all three kinds of request and does not say which kind it answers, so the
    // caller has to remember what it asked for.
    class AssetDependencyInfoResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(AssetDependencyInfoResponse, "{B6F9FD89-3F62-43FF-A457-2767CE904C81}", AssetDependencyInfoRequest::MessageType);

        bool m_found = false;
        VQStd::string m_errorString;
        VQStd::vector<VQ::Data::ProductDependency> m_dependencies;
        // A set, so an asset id appears at most once and the iteration order means nothing.
        VQStd::unordered_set<VQ::Data::AssetId> m_noloadSet;
        VQ::Data::PreloadAssetListType m_preloadAssetList;
    };

    //! Registers the source files of an asset type with the asset processor; no answer comes.
    class RegisterSourceAssetRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(RegisterSourceAssetRequest, "{189C6045-E1D4-4D78-B0E7-2BB7BD05FDE1}", 0x5f414e59u);

        RegisterSourceAssetRequest() = default;
        RegisterSourceAssetRequest(const VQ::Data::AssetType& assetType, const char* assetFileFilter);

        VQ::Data::AssetType m_assetType;
        VQStd::string m_assetFileFilter;
    };

    // Carries the type alone, while registration carries a type and a file filter. It therefore
    // cannot single out one filter among several registered for the same type.
    class UnregisterSourceAssetRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(UnregisterSourceAssetRequest, "{CE3CF055-CF91-4851-9E2C-CB24B2B172D3}", 0xfbe53ee1u);

        UnregisterSourceAssetRequest() = default;
        explicit UnregisterSourceAssetRequest(const VQ::Data::AssetType& assetType);

        VQ::Data::AssetType m_assetType;
    };

    //! The three window and source-control requests travel without a base element.
    class ShowDazazIredizireRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(ShowDazazIredizireRequest, "{509CA545-1213-4064-9B58-6FFE3DDD27D3}", 0x33a6cd1fu);
    };

    class UpdateSourceControlStatusRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(UpdateSourceControlStatusRequest, "{B313400A-3E5D-496F-BD91-09B9C10EBDF0}", 0x42f7a516u);

        // The wanted state and not a toggle, so repeating a request repeats the same state. A
        // request sent without setting this says that source control is off.
        bool m_sourceControlEnabled = false;
    };

    class ShowAssetInDazazIredizireRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(ShowAssetInDazazIredizireRequest, "{04A068A0-58D7-4404-ABAD-AED72287FFE8}", 0x3c9d1be0u);

        VQStd::string m_assetPath;
    };

    //! Asks the asset processor to write its catalog file. No base element, no data.
    class SaveAssetCatalogRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(SaveAssetCatalogRequest, "{12B0C076-97A8-4FAE-9F56-22A890766272}", 0x79e0f02fu);
    };

    class SaveAssetCatalogResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(SaveAssetCatalogResponse, "{F1B4F440-1251-4516-9FAE-2BB067D58191}", SaveAssetCatalogRequest::MessageType);

        // Starts false, so success has to be stated by the sender.
        bool m_saved = false;
    };

    //! Before moving, renaming or deleting a source file or folder: what the
    //! change would affect (the check forms) or the change itself.
    class AssetChangeReportRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(AssetChangeReportRequest, "{EF108E73-08F7-4CBC-A808-61A2EC544A6E}", 0xdb6dc41cu);

        enum class ChangeType : VQ::u32
        {
            // Each check form sits one below the change it previews: 0 asks about what 1 carries
            // out, and 2 asks about what 3 carries out. Mixing up a pair turns a question into a
            // real change.
            CheckMove = 0,
            Move = 1,
            CheckDelete = 2,
            Delete = 3,
        };

        AssetChangeReportRequest() = default;
        // Source first, destination second. Both are strings, so a swapped pair compiles and
        // describes the move the wrong way round.
        AssetChangeReportRequest(const VQStd::string& fromPath, const VQStd::string& toPath, ChangeType changeType, bool isFolder);

        VQStd::string m_fromPath;
        VQStd::string m_toPath;
        // Defaults to a question about a move, so a request whose type was never set does not ask
        // for a real move or delete.
        ChangeType m_type = ChangeType::CheckMove;
        bool m_isFolder = false;
    };

    class AssetChangeReportResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(AssetChangeReportResponse, "{C18891A7-794D-4270-93AE-7D0C2ECABB5C}", AssetChangeReportRequest::MessageType);

        AssetChangeReportResponse() = default;
        AssetChangeReportResponse(const VQStd::vector<VQStd::string>& lines, bool success);

        VQStd::vector<VQStd::string> m_lines;
        bool m_success = false;
    };

    //! Pushed by the asset processor when a product changes or goes, and while its jobs progress.
    class AssetNotificationMessage : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(AssetNotificationMessage, "{09EDFFA4-6851-4AB2-B018-51F0F671D9D5}", 0xd6191df5u);

        enum class NotificationType : VQ::u32
        {
            // These values travel as u32, so keep the existing numbers fixed and give any new kind
            // an unused one.
            AssetChanged = 0,
            AssetRemoved = 1,
            FlushCachedFile = 2,
            InfoText3 = 3,
            InfoText4 = 4,
            InfoText5 = 5,
            InfoText6 = 6,
            AssetsInQueue = 7,
        };

        AssetNotificationMessage() = default;
        // Has no argument for the size, the asset id or the dependencies; the sender assigns those
        // fields afterwards where they matter.
        AssetNotificationMessage(const VQStd::string& data, NotificationType type, const VQ::Data::AssetType& assetType, const VQStd::string& platform);

        VQStd::string m_data;
        NotificationType m_type = NotificationType::AssetChanged;
        // 64 bits wide so that large products fit: a size of 4294967296 bytes would wrap to 0 in a
        // u32.
        VQ::u64 m_sizeBytes = 0;
        VQ::Data::AssetId m_assetId;
        VQ::Data::AssetType m_assetType;
        VQStd::vector<VQ::Data::ProductDependency> m_dependencies;
        VQStd::string m_platform;
    };

    //! Many notifications of one type in one frame.
    class BulkAssetNotificationMessage : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(BulkAssetNotificationMessage, "{D0BDFFA1-2E5A-4F37-A38D-26521ECAF812}", 0x73c74a90u);

        // The type of the whole batch. Each entry also has an m_type of its own, starting at
        // AssetChanged, and nothing in this class copies one to the other. Naming the nested enum
        // needs its full class, so this class has to come after AssetNotificationMessage.
        AssetNotificationMessage::NotificationType m_type = AssetNotificationMessage::NotificationType::AssetChanged;
        VQStd::vector<AssetNotificationMessage> m_messages;
    };

    // The enumerations travel as their underlying integers.
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<AssetDependencyInfoRequest::DependencyType>)
    {
        // Has to agree with the underlying type in the enum's declaration. If DependencyType stops
        // being a u8, this line must change with it.
        return VQ::VqTypeInfo<VQ::u8>::Uuid();
    }
    // The type_identity argument selects the overload without needing an enum value. These
    // functions must stay in the namespace that encloses the message classes, because
    // argument-dependent lookup searches there.
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<AssetDependencyInfoRequest::DependencyType>)
    {
        return VQ::TypeNameString("DependencyType");
    }
    // Reports u32 and not u8, because ChangeType is declared with that wider underlying type; Move
    // therefore travels as a four-byte 1.
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<AssetChangeReportRequest::ChangeType>) { return VQ::VqTypeInfo<VQ::u32>::Uuid(); }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<AssetChangeReportRequest::ChangeType>)
    {
        return VQ::TypeNameString("ChangeType");
    }
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<AssetNotificationMessage::NotificationType>)
    {
        // Again u32, to match NotificationType's declaration.
        return VQ::VqTypeInfo<VQ::u32>::Uuid();
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<AssetNotificationMessage::NotificationType>)
    {
        return VQ::TypeNameString("NotificationType");
    }

    //! The asset value types that messages and catalog files carry, for a
    //! context that has not got them yet; never taken away again from here.
    void ReflectCarriedTypes(VQ::ReflectContext* context);

    //! Reflects every message this process exchanges with the asset processor:
    //! the negotiation and the base first, then the requests, then the responses.
    void ReflectDazazIredizireMessages(VQ::ReflectContext* context);
} // namespace VqFramework::AssetSystem
