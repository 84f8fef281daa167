// The path conversion, asset record, dependency and source registration
// messages: the requests a hosting editor's tools send about sources and
// products, and the answers the asset processor gives.

#include <VqFramework/Asset/DazazIredizireMessages.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqFramework::AssetSystem
{
    GetRelativeProductPathFromFullSourceOrProductPathRequest::GetRelativeProductPathFromFullSourceOrProductPathRequest(
        const VQStd::string& sourceOrProductPath)
    {
        // Tests the argument before it is stored. Where the assert does not stop the program, the
        // empty path is still taken over by the next line.
        VQ_Assert(!sourceOrProductPath.empty(), "GetAssetIdRequest: asset path is empty");
        m_sourceOrProductPath = sourceOrProductPath;
    }

    // The other Reflect methods below follow this same shape. The cast gives null for a context
    // that is not a SerializeContext, and the method then does nothing, so it can be called with
    // other kinds of context.
    void GetRelativeProductPathFromFullSourceOrProductPathRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The second template argument names the base class, so the chain lists only the
            // fields that this class adds. Each Field pairs a name with a member pointer; the name
            // is separate from the C++ identifier, so renaming a member need not change it.
            serialize->Class<GetRelativeProductPathFromFullSourceOrProductPathRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("SourceOrProductPath", &GetRelativeProductPathFromFullSourceOrProductPathRequest::m_sourceOrProductPath);
        }
    }

    // The flag comes first among the arguments but last in the class. C++ initialises members in
    // the order the class declares them, and the initialiser list follows that order.
    GetRelativeProductPathFromFullSourceOrProductPathResponse::GetRelativeProductPathFromFullSourceOrProductPathResponse(
        bool resolved, const VQStd::string& relativeProductPath)
        : m_relativeProductPath(relativeProductPath)
        , m_resolved(resolved)
    {
    }

    void GetRelativeProductPathFromFullSourceOrProductPathResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Version and field list belong together as the contract with the asset processor, so
            // a change here has to be matched at the other end.
            serialize->Class<GetRelativeProductPathFromFullSourceOrProductPathResponse, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("RelativeProductPath", &GetRelativeProductPathFromFullSourceOrProductPathResponse::m_relativeProductPath)
                ->Field("Resolved", &GetRelativeProductPathFromFullSourceOrProductPathResponse::m_resolved);
        }
    }

    GenerateRelativeSourcePathRequest::GenerateRelativeSourcePathRequest(const VQStd::string& sourcePath)
    {
        // Only emptiness is tested. Whether the path exists or lies under a watch folder is left
        // to the answer's resolved flag.
        VQ_Assert(!sourcePath.empty(), "GenerateRelativeSourcePathRequest: asset path is empty");
        m_sourcePath = sourcePath;
    }

    void GenerateRelativeSourcePathRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<GenerateRelativeSourcePathRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("SourcePath", &GenerateRelativeSourcePathRequest::m_sourcePath);
        }
    }

    // Stores the arguments as they come: (false, "", "") makes an unresolved answer, but nothing
    // forces the strings to be empty when resolved is false.
    GenerateRelativeSourcePathResponse::GenerateRelativeSourcePathResponse(
        bool resolved, const VQStd::string& relativeSourcePath, const VQStd::string& rootFolder)
        : m_relativeSourcePath(relativeSourcePath)
        , m_rootFolder(rootFolder)
        , m_resolved(resolved)
    {
    }

    void GenerateRelativeSourcePathResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // A member left out of this chain would still compile, yet it would not be carried and
            // would keep its default at the receiving end.
            serialize->Class<GenerateRelativeSourcePathResponse, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("RelativeSourcePath", &GenerateRelativeSourcePathResponse::m_relativeSourcePath)
                ->Field("RootFolder", &GenerateRelativeSourcePathResponse::m_rootFolder)
                ->Field("Resolved", &GenerateRelativeSourcePathResponse::m_resolved);
        }
    }

    GetFullSourcePathFromRelativeProductPathRequest::GetFullSourcePathFromRelativeProductPathRequest(const VQStd::string& relativeProductPath)
    {
        VQ_Assert(!relativeProductPath.empty(), "GetFullSourcePathFromRelativeProductPathRequest called with empty path");
        // Kept exactly as given, with no change of slashes or letter case, so the caller has to
        // pass the form the asset processor expects.
        m_relativeProductPath = relativeProductPath;
    }

    void GetFullSourcePathFromRelativeProductPathRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<GetFullSourcePathFromRelativeProductPathRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("RelativeProductPath", &GetFullSourcePathFromRelativeProductPathRequest::m_relativeProductPath);
        }
    }

    GetFullSourcePathFromRelativeProductPathResponse::GetFullSourcePathFromRelativeProductPathResponse(
        bool resolved, const VQStd::string& fullSourcePath)
        : m_fullSourcePath(fullSourcePath)
        , m_resolved(resolved)
    {
    }

    void GetFullSourcePathFromRelativeProductPathResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Version 2, although the request it answers is at version 1: each class is numbered
            // on its own, and the two need not move in step.
            serialize->Class<GetFullSourcePathFromRelativeProductPathResponse, BaseDazazIredizireMessage>()
                ->Version(2)
                ->Field("FullSourcePath", &GetFullSourcePathFromRelativeProductPathResponse::m_fullSourcePath)
                ->Field("Resolved", &GetFullSourcePathFromRelativeProductPathResponse::m_resolved);
        }
    }

    // Leaves m_assetPath empty, so the id and the type are the only keys in this form.
    SourceAssetInfoRequest::SourceAssetInfoRequest(const VQ::Data::AssetId& assetId, const VQ::Data::AssetType& assetType)
        : m_assetId(assetId)
        , m_assetType(assetType)
    {
    }

    // Unlike the path conversion requests, this one does not assert on an empty path. The pointer
    // goes straight into the string's constructor, so it must point at a terminated string.
    SourceAssetInfoRequest::SourceAssetInfoRequest(const char* assetPath)
        : m_assetPath(assetPath)
    {
    }

    void SourceAssetInfoRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // All three fields are listed whichever constructor was used, so the key that was not
            // given is part of the message too, at its default value.
            serialize->Class<SourceAssetInfoRequest, BaseDazazIredizireMessage>()
                ->Version(2)
                ->Field("AssetId", &SourceAssetInfoRequest::m_assetId)
                ->Field("AssetType", &SourceAssetInfoRequest::m_assetType)
                ->Field("AssetPath", &SourceAssetInfoRequest::m_assetPath);
        }
    }

    // Does not touch m_found, which stays false. A sender with a real record has to set the flag
    // as well, or the receiver will read the answer as not found.
    SourceAssetInfoResponse::SourceAssetInfoResponse(const VQ::Data::AssetInfo& assetInfo, const char* watchFolder)
        : m_watchFolder(watchFolder)
        , m_assetInfo(assetInfo)
    {
    }

    void SourceAssetInfoResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // AssetInfo is a structure of its own, so the context has to know that type as well;
            // ReflectCarriedTypes exists to add such value types.
            serialize->Class<SourceAssetInfoResponse, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("Found", &SourceAssetInfoResponse::m_found)
                ->Field("WatchFolder", &SourceAssetInfoResponse::m_watchFolder)
                ->Field("AssetInfo", &SourceAssetInfoResponse::m_assetInfo);
        }
    }

    // Sets the id and nothing else; path, type and platform keep their defaults until the caller
    // assigns them.
    AssetInfoRequest::AssetInfoRequest(const VQ::Data::AssetId& assetId)
        : m_assetId(assetId)
    {
    }

    AssetInfoRequest::AssetInfoRequest(const char* assetPath)
        : m_assetPath(assetPath)
    {
    }

    void AssetInfoRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // AssetType and PlatformName are carried although neither constructor fills them, so
            // values assigned after construction do reach the receiver.
            serialize->Class<AssetInfoRequest, BaseDazazIredizireMessage>()
                ->Version(3)
                ->Field("AssetId", &AssetInfoRequest::m_assetId)
                ->Field("AssetPath", &AssetInfoRequest::m_assetPath)
                ->Field("AssetType", &AssetInfoRequest::m_assetType)
                ->Field("PlatformName", &AssetInfoRequest::m_platformName);
        }
    }

    // Copies the record only. m_found stays false and m_rootFolder stays empty until the sender
    // sets them.
    AssetInfoResponse::AssetInfoResponse(const VQ::Data::AssetInfo& assetInfo)
        : m_assetInfo(assetInfo)
    {
    }

    void AssetInfoResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<AssetInfoResponse, BaseDazazIredizireMessage>()
                ->Version(2)
                ->Field("Found", &AssetInfoResponse::m_found)
                ->Field("AssetInfo", &AssetInfoResponse::m_assetInfo)
                ->Field("RootFolder", &AssetInfoResponse::m_rootFolder);
        }
    }

    // The kind is stored without a range check, so an integer cast to DependencyType outside 0 to
    // 2 would be passed on unchanged.
    AssetDependencyInfoRequest::AssetDependencyInfoRequest(const VQ::Data::AssetId& assetId, DependencyType dependencyType)
        : m_assetId(assetId)
        , m_dependencyType(dependencyType)
    {
    }

    void AssetDependencyInfoRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The enum field relies on the GetZenoTypeId overload in the header, which reports it
            // as u8: AllDependencies travels as the single byte 1.
            serialize->Class<AssetDependencyInfoRequest, BaseDazazIredizireMessage>()
                ->Version(0)
                ->Field("AssetId", &AssetDependencyInfoRequest::m_assetId)
                ->Field("DependencyType", &AssetDependencyInfoRequest::m_dependencyType);
        }
    }

    void AssetDependencyInfoResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The name NoLoadSet is spelled differently from its member m_noloadSet; the string is
            // the one to keep stable. The containers hold asset value types, which the context has
            // to know too.
            serialize->Class<AssetDependencyInfoResponse, BaseDazazIredizireMessage>()
                ->Version(0)
                ->Field("Found", &AssetDependencyInfoResponse::m_found)
                ->Field("ErrorString", &AssetDependencyInfoResponse::m_errorString)
                ->Field("Dependencies", &AssetDependencyInfoResponse::m_dependencies)
                ->Field("NoLoadSet", &AssetDependencyInfoResponse::m_noloadSet)
                ->Field("PreloadAssetList", &AssetDependencyInfoResponse::m_preloadAssetList);
        }
    }

    // The filter is stored as given, with no look at its form, so a mistyped pattern is not caught
    // here.
    RegisterSourceAssetRequest::RegisterSourceAssetRequest(const VQ::Data::AssetType& assetType, const char* assetFileFilter)
        : m_assetType(assetType)
        , m_assetFileFilter(assetFileFilter)
    {
    }

    void RegisterSourceAssetRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<RegisterSourceAssetRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("AssetType", &RegisterSourceAssetRequest::m_assetType)
                ->Field("AssetFileFilter", &RegisterSourceAssetRequest::m_assetFileFilter);
        }
    }

    // The type is the only key, so it has to be the same one that was given at registration.
    UnregisterSourceAssetRequest::UnregisterSourceAssetRequest(const VQ::Data::AssetType& assetType)
        : m_assetType(assetType)
    {
    }

    void UnregisterSourceAssetRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Shares the field name AssetType with the registration message without a clash, since
            // field names belong to their own class.
            serialize->Class<UnregisterSourceAssetRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("AssetType", &UnregisterSourceAssetRequest::m_assetType);
        }
    }
} // namespace VqFramework::AssetSystem
