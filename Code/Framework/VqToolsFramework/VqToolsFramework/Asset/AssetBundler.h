#pragma once
// How one bundle is made: from which asset list, into which bundle file, in
// which format version and up to what size. Settings are kept in
// ".bundlesettings" files (XML object streams); bundles end in ".pak". The
// platform of a settings record is not stored: it is the platform identifier
// that ends the asset list's file name ("levels_linux.assetlist" is linux).

#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework
{
    //! When the file name without its extension ends, ignoring case, in "_" and a platform name (pc, linux, android, ios,
    //! mac, provo, salem, jasper, server, tried in that order), gives the name before it and the platform; else changes nothing.
    void SplitFilename(const VQStd::string& fullPath, VQStd::string& fileName, VQStd::string& platform);
    //! Drops the platform identifier and its underscore from the path's file name, keeping the extension.
    void RemovePlatformIdentifier(VQStd::string& filePath);
    //! The platform identifier that ends the file's name; empty when there is none.
    VQStd::string GetPlatformIdentifier(const VQStd::string& filePath);

    class AssetBundleSettings
    {
    public:
        VQ_TYPE_INFO(AssetBundleSettings, "{B9597C91-540E-41A9-9572-80A629061914}");

        static constexpr int DefaultBundleVersion = 3;
        static constexpr VQ::u64 MaxBundleSizeInMB = 51200;

        static void Reflect(VQ::ReflectContext* context);

        //! Refuses a wrong extension and any file that does not load; the platform comes from the asset list's name.
        static VQ::Outcome<AssetBundleSettings, VQStd::string> Load(const VQStd::string& filePath);
        //! Refuses a wrong extension and a read-only file with an error in window "AssetBundler".
        static bool Save(const AssetBundleSettings& settings, const VQStd::string& destinationFilePath);

        static VQ::Outcome<void, VQStd::string> ValidateBundleSettingsFileExtension(const VQStd::string& path);
        static bool IsBundleSettingsFile(const VQStd::string& path);
        static const char* GetBundleSettingsFileExtension() { return "bundlesettings"; }
        static VQ::Outcome<void, VQStd::string> ValidateBundleFileExtension(const VQStd::string& path);
        static const char* GetBundleFileExtension() { return "pak"; }
        static VQ::u64 GetMaxBundleSizeInMB() { return MaxBundleSizeInMB; }
        //! Read afresh from the asset list path; the stored platform is not used.
        static VQStd::string GetPlatformFromAssetInfoFilePath(const AssetBundleSettings& settings);

        VQStd::string m_platform; //!< not serialized
        VQStd::string m_assetFileInfoListPath;
        VQStd::string m_bundleFilePath;
        int m_bundleVersion = DefaultBundleVersion;
        VQ::u64 m_maxBundleSizeInMB = MaxBundleSizeInMB;
        VQStd::string m_comment;
    };
} // namespace VqToolsFramework
