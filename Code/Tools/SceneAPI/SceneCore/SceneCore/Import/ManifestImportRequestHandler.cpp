/*
 * Answers a scene load request by finding and loading the manifest that goes with the source.
 * LoadAsset looks beside the source first, then at the path GeneratedManifestPath builds under the
 * cache root, and loads the first file it finds into the scene's manifest. With neither present it
 * answers Ignored, while a path the file IO cannot reach or a failed load is a ManifestFailure.
 * Requests arrive over the bus, which Activate joins and Deactivate leaves.
 */
#include <SceneCore/Import/ManifestImportRequestHandler.h>

#include <SceneCore/Containers/Scene.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/StringFunc/StringFuncPath.h>
#include <VqCore/Utils/EnginePaths.h>
#include <VqFramework/Application/ApplicationAPI.h>

namespace VQ::SceneAPI::Import
{
    namespace
    {
        constexpr const char* CacheRootFolderKey = "/ZENO/Runtime/FilePaths/CacheRootFolder";

        // Without a file IO nothing exists, while FileIOCanReach then answers yes, so LoadAsset
        // ends in Ignored and not in a failure.
        bool FileExists(const VQStd::string& path)
        {
            VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
            return fileIO && fileIO->Exists(path.c_str());
        }

        //! Whether the file IO can reach the path at all. One it cannot (longer than its paths) answers every
        //! question as for a file that is not there, which would pass a manifest beside the source over in silence.
        bool FileIOCanReach(const VQStd::string& path)
        {
            VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
            char resolved[VQ::IO::MaxPathLength];
            return !fileIO || fileIO->ResolvePath(path.c_str(), resolved, sizeof(resolved));
        }

        //! Whether the relative folder stays inside the folder it is relative to.
        bool IsInsideTheFolder(const VQStd::string& relative)
        {
            const VQ::IO::PathView view(relative);
            if (view.HasRootPath())
            {
                return false;
            }
            // Normalised first so that a climb hidden in the middle shows at the front:
            // "Objects/../../x" becomes "../x". A folder named "..data" does not climb, as its
            // third character is no slash. An empty folder, for a source directly in the project
            // folder, passes.
            const VQ::IO::FixedMaxPath normal = view.NormalizedCopy();
            const VQStd::string_view text(normal.Native().c_str(), normal.Native().size());
            const bool climbs = text.starts_with("..") && (text.size() == 2 || text[2] == '/');
            return !climbs;
        }

        //! Where the generated manifest would be in the cache, empty when there is no
        //! cache root folder or the project does not hold the source.
        VQStd::string GeneratedManifestPath(const VQStd::string& path)
        {
            VQ::SettingsRegistryInterface::FixedValueString cacheRoot;
            auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
            if (!registry || !registry->Get(cacheRoot, CacheRootFolderKey) || cacheRoot.empty())
            {
                return {};
            }

            // The full name keeps the source's own extension, so box.fbx and box.obj in one folder
            // get separate manifests.
            VQStd::string generatedName;
            VQ::StringFunc::Path::GetFullFileName(path.c_str(), generatedName);
            generatedName += ManifestImportRequestHandler::s_extension;
            generatedName += ManifestImportRequestHandler::s_generated;

            // Starts as the given path, so a broadcast nobody answers leaves an absolute path
            // absolute, and the folder check below turns it away.
            VQStd::string relative = path;
            const auto projectPath = VQ::Utils::GetProjectPath();
            VqFramework::ApplicationRequests::Bus::Broadcast(&VqFramework::ApplicationRequests::MakePathRelative, relative, projectPath.c_str());
            VQ::StringFunc::Path::GetFolderPath(relative.c_str(), relative);
            // A source the project folder does not hold has no folder in the cache: the
            // path stayed absolute, or it climbs out of the project.
            if (!IsInsideTheFolder(relative))
            {
                return {};
            }

            VQStd::string folder;
            VQ::StringFunc::Path::Join(cacheRoot.c_str(), relative.c_str(), folder, false, true);
            VQStd::string generated;
            VQ::StringFunc::Path::ConstructFull(folder.c_str(), generatedName.c_str(), generated, false);
            return generated;
        }

        // Answers a failure because LoadingResultCombiner would drop Ignored; it marks the
        // manifest result only and leaves the asset result as it was.
        Events::LoadingResult ReportUnreachable(const VQStd::string& manifestPath)
        {
            VQ_Error("SceneManifest", false, "The manifest %s cannot be looked for: its path is longer than the file IO takes.",
                manifestPath.c_str());
            return Events::LoadingResult::ManifestFailure;
        }
    } // namespace

    void ManifestImportRequestHandler::Activate()
    {
        BusConnect();
    }

    void ManifestImportRequestHandler::Deactivate()
    {
        if (BusIsConnected())
        {
            BusDisconnect();
        }
    }

    void ManifestImportRequestHandler::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ManifestImportRequestHandler, SceneCore::BehaviorComponent>()->Version(1);
        }
    }

    void ManifestImportRequestHandler::GetManifestExtension(VQStd::string& result)
    {
        result = s_extension;
    }

    // The suffix order must match the name built in GeneratedManifestPath, or the extension given
    // here would not fit the file LoadAsset looks for.
    void ManifestImportRequestHandler::GetGeneratedManifestExtension(VQStd::string& result)
    {
        result = s_extension;
        result += s_generated;
    }

    void ManifestImportRequestHandler::GetPolicyName(VQStd::string& result) const
    {
        // UpdateManifestScope asks for this name when a handler call starts and puts it on the
        // trace context.
        result = "ManifestImportRequestHandler";
    }

    Events::LoadingResult ManifestImportRequestHandler::LoadAsset(
        Containers::Scene& scene, const VQStd::string& path, const VQ::Uuid&, RequestingApplication)
    {
        VQStd::string manifestPath = path + s_extension;
        // Set before any check, so the scene keeps the name beside the source even when the answer
        // is Ignored or the path is unreachable; only a generated manifest that exists replaces
        // it.
        scene.SetManifestFilename(manifestPath);
        if (!FileIOCanReach(manifestPath))
        {
            return ReportUnreachable(manifestPath);
        }
        if (!FileExists(manifestPath))
        {
            manifestPath = GeneratedManifestPath(path);
            if (!manifestPath.empty() && !FileIOCanReach(manifestPath))
            {
                return ReportUnreachable(manifestPath);
            }
            if (manifestPath.empty() || !FileExists(manifestPath))
            {
                return Events::LoadingResult::Ignored;
            }
            scene.SetManifestFilename(manifestPath);
        }
        // A manifest beside the source that fails to load ends the search: the generated one is
        // not tried in its place.
        return scene.GetManifest().LoadFromFile(manifestPath) ? Events::LoadingResult::ManifestLoaded : Events::LoadingResult::ManifestFailure;
    }
} // namespace VQ::SceneAPI::Import
