/*
 * Runs the import of one source scene file from start to finish and supplies the do-nothing
 * defaults of the request bus. LoadSceneFromVerifiedPath opens an import scope and hands over to
 * LoadScene, which builds the loader entity and then sends prepare, load, finalize and manifest
 * update to the handlers in that order. Each step's combined answer decides whether the next one
 * runs, and the scene is returned only when none of the checks fails. The two extension tests ask
 * the connected handlers on every call and keep nothing between calls.
 */
#include <SceneCore/Events/AssetImportRequest.h>

#include <SceneCore/Components/EntityConstructor.h>
#include <SceneCore/Containers/Scene.h>
#include <SceneCore/Events/ImportScope.h>
#include <SceneCore/Events/UpdateManifestScope.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/StringFunc/StringFuncPath.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>

namespace VQ::SceneAPI::Events
{
    namespace
    {
        // Prints only at trace log level 3 or above. The text goes through "%s", so a percent sign
        // in it is not read as a format.
        void PrintError(const char* message)
        {
            if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
            {
                VQ_Printf("Error", "%s", message);
            }
        }

        //! The file name without its extension, every byte but ASCII letters and digits made '_'.
        VQStd::string SceneNameOf(const VQStd::string& path)
        {
            // A file named "my-car 01.fbx" gives "my_car_01". A letter stored as two UTF-8 bytes
            // becomes two underscores, since the loop works on bytes.
            VQStd::string name;
            VQ::StringFunc::Path::GetFileName(path.c_str(), name);
            for (char& c : name)
            {
                // Spelled-out ranges keep the outcome independent of the C locale, unlike isalnum.
                const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                if (!alphanumeric)
                {
                    c = '_';
                }
            }
            return name;
        }

        VQStd::shared_ptr<Containers::Scene> LoadScene(const VQStd::string& assetFilePath, const VQ::Uuid& sourceGuid,
            AssetImportRequest::RequestingApplication requester, const VQ::Uuid& loadingComponentUuid, const VQStd::string& watchFolderFallback)
        {
            // Declared in the order they begin; they end in the reverse order.
            VQStd::shared_ptr<Containers::Scene> scene = std::make_shared<Containers::Scene>(SceneNameOf(assetFilePath));
            if (!scene)
            {
                VQ_Assert(false, "Unable to create new scene for asset importing.");
                return {};
            }

            VQ::Data::AssetInfo info;
            VQStd::string watchFolder;
            bool found = false;
            // If nothing answers the request, found stays false and the caller's fallback folder
            // is used below.
            VqToolsFramework::AssetSystem::AssetSystemRequestBus::BroadcastResult(
                found, &VqToolsFramework::AssetSystem::AssetSystemRequest::GetSourceInfoBySourceUUID, sourceGuid, info, watchFolder);
            scene->SetWatchFolder(found ? watchFolder : watchFolderFallback);

            // The loaders must exist before the first dispatch, because their components are the
            // handlers that answer it. This local keeps the entity until the function returns, so
            // it must not be narrowed to a smaller scope.
            SceneCore::EntityConstructor::EntityPointer loaders =
                SceneCore::EntityConstructor::BuildEntity("Scene Loading", loadingComponentUuid);

            ProcessingResultCombiner prepared;
            AssetImportRequest::DispatchResult(prepared, &AssetImportRequest::PrepareForAssetLoading, *scene, requester);
            // Only Failure stops the import here. Ignored passes, as a loader may have nothing to
            // prepare.
            if (prepared.GetResult() == ProcessingResult::Failure)
            {
                PrintError("Not all asset loaders could initialize.\n");
                return {};
            }

            LoadingResultCombiner loaded;
            AssetImportRequest::DispatchResult(loaded, &AssetImportRequest::LoadAsset, *scene, assetFilePath, sourceGuid, requester);
            // Sent before the load result is examined, so loaders get their finalize call after a
            // failed load too. Moving it below the check would skip it on that path.
            AssetImportRequest::Dispatch(&AssetImportRequest::FinalizeAssetLoading, *scene, requester);
            // Stricter than the prepare check: Ignored also ends the import, because it means that
            // no loader took the file.
            if (loaded.GetAssetResult() != ProcessingResult::Success)
            {
                PrintError("Failed to load requested scene file.\n");
                return {};
            }

            AssetImportRequest::ManifestAction action = AssetImportRequest::ManifestAction::Update;
            // The manifest result cannot fail the import; it only picks the action. A manifest
            // that loaded with 0 entries leads to CreateNew, and so does one that failed after
            // reading 3 entries, which are cleared first so that handlers start from an empty
            // manifest.
            if (loaded.GetManifestResult() != ProcessingResult::Success || scene->GetManifest().GetEntryCount() == 0)
            {
                scene->GetManifest().Clear();
                action = AssetImportRequest::ManifestAction::CreateNew;
            }

            // Begins only now, so that it covers the manifest update and not the earlier
            // dispatches.
            UpdateManifestScope manifestScope(scene);
            ProcessingResultCombiner updated;
            AssetImportRequest::DispatchResult(updated, &AssetImportRequest::UpdateManifest, *scene, action, requester);
            // As with prepare, Ignored is accepted, so a scene whose manifest no handler touched
            // is still returned.
            if (updated.GetResult() == ProcessingResult::Failure)
            {
                if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
                {
                    VQ_Printf("Error", "Unable to %s manifest.\n", action == AssetImportRequest::ManifestAction::CreateNew ? "create new" : "update");
                }
                return {};
            }
            return scene;
        }

        // A null path matches no extension.
        bool HasExtension(const char* filePath, const VQStd::string& extension)
        {
            return filePath && VQ::StringFunc::Path::IsExtension(filePath, extension.c_str(), true);
        }
    } // namespace

    // The empty bodies here and below leave the argument as it was, so a handler that doesn't
    // override them keeps what earlier handlers wrote.
    void AssetImportRequest::GetSupportedFileExtensions(std::unordered_set<VQStd::string>&)
    {
    }

    void AssetImportRequest::GetManifestExtension(VQStd::string&)
    {
    }

    void AssetImportRequest::GetGeneratedManifestExtension(VQStd::string&)
    {
    }

    void AssetImportRequest::GetPolicyName(VQStd::string& result) const
    {
        result = "AssetImportRequest Base";
    }

    // Ignored is the neutral answer: a handler without an override neither fails the step nor
    // counts as having done it.
    ProcessingResult AssetImportRequest::PrepareForAssetLoading(Containers::Scene&, RequestingApplication)
    {
        return ProcessingResult::Ignored;
    }

    LoadingResult AssetImportRequest::LoadAsset(Containers::Scene&, const VQStd::string&, const VQ::Uuid&, RequestingApplication)
    {
        return LoadingResult::Ignored;
    }

    void AssetImportRequest::FinalizeAssetLoading(Containers::Scene&, RequestingApplication)
    {
    }

    ProcessingResult AssetImportRequest::UpdateManifest(Containers::Scene&, ManifestAction, RequestingApplication)
    {
        return ProcessingResult::Ignored;
    }

    void AssetImportRequest::AreCustomNormalsUsed(bool&)
    {
    }

    void AssetImportRequest::GetManifestDependencyPaths(VQStd::vector<VQStd::string>&)
    {
    }

    VQStd::shared_ptr<Containers::Scene> AssetImportRequest::LoadSceneFromVerifiedPath(const VQStd::string& assetFilePath,
        const VQ::Uuid& sourceGuid, RequestingApplication requester, const VQ::Uuid& loadingComponentUuid,
        const VQStd::string& watchFolderFallback)
    {
        // The scope outlives everything the loading builds, so queued calls run last.
        ImportScope importScope;
        return LoadScene(assetFilePath, sourceGuid, requester, loadingComponentUuid, watchFolderFallback);
    }

    bool AssetImportRequest::IsManifestExtension(const char* filePath)
    {
        VQStd::string extension;
        // One string is passed to every handler in turn, so when several assign it the last one
        // connected decides.
        Dispatch(&AssetImportRequest::GetManifestExtension, extension);
        VQ_Assert(!extension.empty(), "Manifest extension was not declared.");
        return !extension.empty() && HasExtension(filePath, extension);
    }

    bool AssetImportRequest::IsSceneFileExtension(const char* filePath)
    {
        std::unordered_set<VQStd::string> extensions;
        // Handlers add to one shared set, so an extension declared twice is tested once.
        Dispatch(&AssetImportRequest::GetSupportedFileExtensions, extensions);
        VQ_Assert(!extensions.empty(), "No extensions found for source files.");
        for (const VQStd::string& extension : extensions)
        {
            if (HasExtension(filePath, extension))
            {
                return true;
            }
        }
        return false;
    }
} // namespace VQ::SceneAPI::Events
