/*
 * Answers asset catalog requests by asking the asset processor over the socket connection instead
 * of searching a local table. Activate puts the component on the request bus and
 * EnableCatalogForAsset registers it with the asset manager for one asset type; Deactivate and the
 * destructor undo both. Each query checks the connection, sends one request and turns the response
 * into stream info, asset info, a path, an id or a dependency outcome. The asset info requests
 * also carry the active platform, which is shared between callers under a mutex.
 */
#include <VqToolsFramework/ToolsComponents/ToolsAssetCatalogComponent.h>

#include <VqFramework/Network/DazazIredizireMessage.h>
#include <VqFramework/Network/SocketConnection.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/OpenMode.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <cstddef>
#include <mutex>
#include <utility>

namespace DazazIredizire
{
    namespace
    {
        constexpr const char* Window = "ToolsAssetCatalogComponent";
        using DependencyType = VqFramework::AssetSystem::AssetDependencyInfoRequest::DependencyType;

        bool IsConnected()
        {
            // The null test comes first, so a process without a connection object counts as not
            // connected.
            VqFramework::SocketConnection* connection = VqFramework::SocketConnection::GetInstance();
            return connection && connection->IsConnected();
        }

        //! Whether a relative path from the asset processor leads out of the folder it is read below: a path
        //! that starts at a root or a drive, or that has a ".." step. The peer's answer steers which file is
        //! read, so only paths that stay below the folder are taken.
        bool LeavesItsFolder(const VQStd::string& path)
        {
            if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
            {
                return true;
            }
            // Catches a drive prefix with or without a separator behind it: "C:/a" and "C:a" both
            // have the colon at index 1.
            if (path.size() >= 2 && path[1] == ':')
            {
                return true;
            }
            std::size_t start = 0;
            // Walks the steps between separators. For "a/../b" the first step spans 0 to 1, the
            // next 2 to 4 and is "..", so the result is true. The last step sets end to size(),
            // which moves start to size() + 1 and ends the loop; a trailing separator merely adds
            // an empty step.
            while (start <= path.size())
            {
                std::size_t end = path.find_first_of("/\\", start);
                if (end == VQStd::string::npos)
                {
                    end = path.size();
                }
                // Testing the length first keeps both index reads inside the string. It also means
                // that a whole step must be two dots, so names such as "a..b" or "..." pass.
                if (end - start == 2 && path[start] == '.' && path[start + 1] == '.')
                {
                    return true;
                }
                start = end + 1;
            }
            return false;
        }

        //! Whether a relative path from the asset processor stops at a folder instead of a file: empty, ending in a
        //! separator or in a "." step. Joined to the root folder it would name that folder, or one below it, as the
        //! asset's stream.
        bool NamesNoFile(const VQStd::string& path)
        {
            // The empty test must stay in front, since back() on an empty string is undefined.
            if (path.empty() || path.back() == '/' || path.back() == '\\')
            {
                return true;
            }
            // Isolates the last step. In "textures/." the separator is at 8, so the comparison
            // starts at 9 and finds "."; in "textures/.a" it finds ".a", which counts as a file
            // name. Without a separator the whole path is the last step.
            const std::size_t last = path.find_last_of("/\\");
            const std::size_t start = last == VQStd::string::npos ? 0 : last + 1;
            return path.compare(start, VQStd::string::npos, ".") == 0;
        }
    } // namespace

    void ToolsAssetCatalogComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ToolsAssetCatalogComponent, VQ::Component>()->Version(1);
        }
    }

    void ToolsAssetCatalogComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32("assetcatalogservice"));
    }

    void ToolsAssetCatalogComponent::GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent)
    {
        dependent.push_back(VQ::Crc32("assetdatabaseservice"));
    }

    // Repeats the teardown of Deactivate, so that neither the bus nor the asset manager keeps a
    // pointer to a component destroyed while still active.
    ToolsAssetCatalogComponent::~ToolsAssetCatalogComponent()
    {
        VQ::Data::AssetCatalogRequestBus::Handler::BusDisconnect();
        DisableCatalog();
    }

    void ToolsAssetCatalogComponent::Activate()
    {
        VQ::Data::AssetCatalogRequestBus::Handler::BusConnect();
    }

    void ToolsAssetCatalogComponent::Deactivate()
    {
        VQ::Data::AssetCatalogRequestBus::Handler::BusDisconnect();
        DisableCatalog();
    }

    void ToolsAssetCatalogComponent::SetActivePlatform(const VQStd::string& platformName)
    {
        // Pairs with the lock in ActivePlatform, so a query on another thread never copies the
        // string while it is being assigned.
        std::lock_guard<std::mutex> lock(m_platformMutex);
        m_activePlatform = platformName;
    }

    VQStd::string ToolsAssetCatalogComponent::ActivePlatform() const
    {
        // Returns a copy, made before the lock is released, so callers can use the name without
        // holding the mutex.
        std::lock_guard<std::mutex> lock(m_platformMutex);
        return m_activePlatform;
    }

    void ToolsAssetCatalogComponent::EnableCatalogForAsset(const VQ::Data::AssetType& assetType)
    {
        if (!VQ::Data::AssetManager::IsReady())
        {
            // The return after the assert covers builds in which a failed assert does not stop
            // execution; Instance() is then not reached.
            VQ_Assert(false, "Asset manager is not ready.");
            return;
        }
        VQ::Data::AssetManager::Instance().RegisterCatalog(this, assetType);
    }

    void ToolsAssetCatalogComponent::DisableCatalog()
    {
        // During shutdown the asset manager may already be gone. There is then no registration
        // left to remove, and the call does nothing.
        if (VQ::Data::AssetManager::IsReady())
        {
            VQ::Data::AssetManager::Instance().UnregisterCatalog(this);
        }
    }

    VQ::Data::AssetStreamInfo ToolsAssetCatalogComponent::GetStreamInfoForLoad(
        const VQ::Data::AssetId& assetId, const VQ::Data::AssetType& assetType)
    {
        // Without a connection the default stream info is returned and no error is raised, unlike
        // a request that fails once connected.
        if (!IsConnected())
        {
            return {};
        }
        VqFramework::AssetSystem::AssetInfoRequest request(assetId);
        // Passes on the type the caller wants to load; GetAssetInfoById sends its request without
        // setting one.
        request.m_assetType = assetType;
        request.m_platformName = ActivePlatform();
        VqFramework::AssetSystem::AssetInfoResponse response;
        if (!VqFramework::AssetSystem::SendRequest(request, response))
        {
            VQ_Error(Window, false, "Failed to send GetAssetInfoById request for %s", assetId.ToString().c_str());
            return {};
        }
        // An asset unknown to the processor is a normal answer, so it yields empty stream info
        // without an error message.
        if (!response.m_found)
        {
            return {};
        }

        // Both path tests must run before the stream name is built, because they judge the
        // relative path alone and the root folder is joined to it further down.
        if (LeavesItsFolder(response.m_assetInfo.m_relativePath))
        {
            VQ_Error(Window, false, "The asset processor's path %s for %s leads out of its folder; the asset is not read from it",
                response.m_assetInfo.m_relativePath.c_str(), assetId.ToString().c_str());
            return {};
        }

        if (NamesNoFile(response.m_assetInfo.m_relativePath))
        {
            VQ_Error(Window, false, "The asset processor's path '%s' for %s names no file; the asset is not read from it",
                response.m_assetInfo.m_relativePath.c_str(), assetId.ToString().c_str());
            return {};
        }

        VQ::Data::AssetStreamInfo streamInfo;
        // With no root folder in the answer, the relative path becomes the stream name unchanged.
        if (response.m_rootFolder.empty())
        {
            streamInfo.m_streamName = response.m_assetInfo.m_relativePath;
        }
        else
        {
            VQ::StringFunc::Path::Join(
                response.m_rootFolder.c_str(), response.m_assetInfo.m_relativePath.c_str(), streamInfo.m_streamName, true, true);
        }
        // The reported size together with offset 0 makes the stream cover the file from its first
        // byte, opened for reading.
        streamInfo.m_dataLen = response.m_assetInfo.m_sizeBytes;
        streamInfo.m_streamFlags = static_cast<VQ::u32>(VQ::IO::OpenMode::Read);
        streamInfo.m_dataOffset = 0;
        return streamInfo;
    }

    VQ::Data::AssetInfo ToolsAssetCatalogComponent::GetAssetInfoById(const VQ::Data::AssetId& id)
    {
        if (!IsConnected())
        {
            return {};
        }
        VqFramework::AssetSystem::AssetInfoRequest request(id);
        request.m_platformName = ActivePlatform();
        VqFramework::AssetSystem::AssetInfoResponse response;
        if (!VqFramework::AssetSystem::SendRequest(request, response))
        {
            VQ_Error(Window, false, "Failed to send GetAssetInfoById request for %s", id.ToString().c_str());
            return {};
        }
        // Hands on the info as received, without consulting m_found; GetAssetPathById takes its
        // path from this same result.
        return response.m_assetInfo;
    }

    VQStd::string ToolsAssetCatalogComponent::GetAssetPathById(const VQ::Data::AssetId& id)
    {
        return GetAssetInfoById(id).m_relativePath;
    }

    VQ::Data::AssetId ToolsAssetCatalogComponent::GetAssetIdByPath(
        const char* path, const VQ::Data::AssetType& typeToRegister, bool autoRegisterIfNotFound)
    {
        // The asset processor owns the registry while it runs; this process only asks.
        VQ_UNUSED(typeToRegister);
        // The flag has no effect beyond this assert: where asserts do not stop execution, the
        // lookup goes on and nothing is registered.
        VQ_Assert(!autoRegisterIfNotFound, "Auto registration is invalid during asset processing.");
        if (!IsConnected())
        {
            return {};
        }
        // Looks the asset up by path instead of by id. A null path is sent as an empty string,
        // since building a string from a null pointer is undefined.
        VqFramework::AssetSystem::AssetInfoRequest request(path ? path : "");
        request.m_platformName = ActivePlatform();
        VqFramework::AssetSystem::AssetInfoResponse response;
        if (!VqFramework::AssetSystem::SendRequest(request, response))
        {
            VQ_Error(Window, false, "Failed to send GetAssetIdByPath request for %s", path ? path : "");
            return {};
        }
        return response.m_assetInfo.m_assetId;
    }

    // Shared by the three dependency queries, which differ in the dependency type. The response
    // belongs to the caller, so that lists other than the dependencies can still be read from it
    // afterwards. Without a connection it is left as passed in.
    VQ::Data::ProductDependencyOutcome ToolsAssetCatalogComponent::GetProductDependencies(const VQ::Data::AssetId& id,
        VqFramework::AssetSystem::AssetDependencyInfoRequest::DependencyType dependencyType,
        VqFramework::AssetSystem::AssetDependencyInfoResponse& response)
    {
        if (!IsConnected())
        {
            return VQ::Data::ProductDependencyOutcome::Failure("No tool connection present.");
        }
        VqFramework::AssetSystem::AssetDependencyInfoRequest request(id, dependencyType);
        if (!VqFramework::AssetSystem::SendRequest(request, response))
        {
            VQ_Error(Window, false, "Failed to send GetProductDependencies request for %s", id.ToString().c_str());
            // An answer that broke off while it was read has filled the response as far as it got, its "found"
            // flag and part of its lists perhaps: a failed exchange answers as one that brought nothing.
            response = VqFramework::AssetSystem::AssetDependencyInfoResponse();
        }
        if (response.m_found)
        {
            // Moves only the dependency list out; the no-load set and preload list stay intact for
            // GetLoadBehaviorProductDependencies. After this, m_dependencies in the caller's
            // response must not be relied on.
            return VQ::Data::ProductDependencyOutcome::Success(std::move(response.m_dependencies));
        }
        // Also reached after a failed exchange, where the reset response supplies the default
        // error string.
        return VQ::Data::ProductDependencyOutcome::Failure(response.m_errorString);
    }

    VQ::Data::ProductDependencyOutcome ToolsAssetCatalogComponent::GetDirectProductDependencies(const VQ::Data::AssetId& id)
    {
        VqFramework::AssetSystem::AssetDependencyInfoResponse response;
        return GetProductDependencies(id, DependencyType::DirectDependencies, response);
    }

    VQ::Data::ProductDependencyOutcome ToolsAssetCatalogComponent::GetAllProductDependencies(const VQ::Data::AssetId& id)
    {
        VqFramework::AssetSystem::AssetDependencyInfoResponse response;
        return GetProductDependencies(id, DependencyType::AllDependencies, response);
    }

    VQ::Data::ProductDependencyOutcome ToolsAssetCatalogComponent::GetLoadBehaviorProductDependencies(
        const VQ::Data::AssetId& id, VQStd::unordered_set<VQ::Data::AssetId>& noloadSet, VQ::Data::PreloadAssetListType& preloadList)
    {
        VqFramework::AssetSystem::AssetDependencyInfoResponse response;
        VQ::Data::ProductDependencyOutcome outcome = GetProductDependencies(id, DependencyType::LoadBehaviorDependencies, response);
        // Both outputs are overwritten whatever the outcome, so nothing from an earlier call
        // survives. With no connection or a failed exchange they receive the lists of a default
        // response.
        noloadSet = response.m_noloadSet;
        preloadList = response.m_preloadAssetList;
        return outcome;
    }
} // namespace DazazIredizire
