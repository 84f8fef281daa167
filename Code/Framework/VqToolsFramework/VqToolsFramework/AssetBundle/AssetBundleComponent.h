#pragma once
// Builds asset bundles through the archive commands: the products of one
// platform that an asset list names go into a ".pak" archive until it would
// pass the size limit, then into numbered companions beside it ("%s__%d%s").
// Every bundle gets a delta catalog of exactly its products (written by the
// platform's catalog) and a manifest (written by the process-wide catalog)
// that names the catalog and, in the first bundle, the companions. Bundles
// are built under "_temp" names and renamed at the end, so an interrupted
// build never leaves a half-written bundle under its final name.
//
// Reports go to window "AssetBundle"; every failure ends the request with
// false and nothing written is rolled back.

#include <VqToolsFramework/AssetBundle/AssetBundleCommandsBus.h>

#include <VqFramework/Asset/AssetBundleManifest.h>

#include <VqCore/Component/Component.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/PlatformId/PlatformDefaults.h>
#include <VqCore/std/containers.h>

#include <memory>
#include <utility>

namespace VqToolsFramework
{
    //! True when the path exists or could be created; an error otherwise.
    bool MakePath(const VQStd::string& path);

    class AssetBundleComponent
        : public VQ::Component
        , public AssetBundleCommandsBus::Handler
    {
    public:
        VQ_COMPONENT(AssetBundleComponent, "{4DF6D9CF-2393-4C86-8A35-8F85543E8B8A}", VQ::Component);

        static constexpr const char* DeltaCatalogName = "DeltaCatalog.xml";

        static void Reflect(VQ::ReflectContext* context);

        void Activate() override;
        void Deactivate() override;

        bool CreateDeltaCatalog(const VQStd::string& sourceBundlePath, bool regenerate) override;
        bool CreateAssetBundle(const AssetBundleSettings& settings) override;
        bool CreateAssetBundleFromList(const AssetBundleSettings& settings, const AssetFileInfoList& assetFileInfoList) override;

        //! Adds one file, stored relative to the working directory; four attempts.
        static bool InjectFile(const VQStd::string& filePath, const VQStd::string& bundlePath, const char* workingDirectory);
        //! Adds the file under its own name, from its own folder.
        static bool InjectFile(const VQStd::string& filePath, const VQStd::string& bundlePath);
        //! Adds many files, relative to the working directory, in one archive call through a list file.
        static bool InjectFiles(const VQStd::vector<VQStd::string>& fileEntries, const VQStd::string& bundlePath, const char* workingDirectory);
        static std::unique_ptr<VqFramework::AssetBundleManifest> GetManifestFromBundle(const VQStd::string& bundlePath);
        //! Removes the bundle and the companions its manifest names.
        static bool DeleteBundleFiles(const VQStd::string& bundleFilePath);
        //! The file name of companion n ("name__n.ext"), or of the bundle itself for 0.
        static VQStd::string CreateAssetBundleFileName(const VQStd::string& bundleFilePath, int bundleIndex);
        static bool AddCatalogAndFilesToBundle(const VQStd::vector<VQStd::string>& deltaCatalogEntries, const VQStd::vector<VQStd::string>& fileEntries,
            const VQStd::string& bundlePath, const char* assetRoot, VQ::PlatformDefaults::PlatformId platformId);
        static bool AddManifestFileToBundles(const VQStd::vector<std::pair<VQStd::string, VQStd::string>>& bundlePairs,
            const VQStd::vector<VQStd::string>& dependentBundleNames, const VQStd::string& bundleFolder, const AssetBundleSettings& settings,
            const VQStd::vector<VQ::IO::Path>& levelFolders);

        static bool HasManifest(const VQStd::vector<VQStd::string>& fileEntries);
        static bool RemoveNonAssetFileEntries(VQStd::vector<VQStd::string>& fileEntries, const VQStd::string& normalizedSourceBundlePath,
            const VqFramework::AssetBundleManifest* manifest);
    };
} // namespace VqToolsFramework
