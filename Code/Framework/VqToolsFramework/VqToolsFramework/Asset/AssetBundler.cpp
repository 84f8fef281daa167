/*
 * Splits platform identifiers off file names, and loads, saves and checks the settings of one
 * bundle. SplitFilename does the matching; the two functions after it build on it and take an
 * empty platform as the sign that nothing matched. Load and Save test the path first and reach the
 * object stream last. Reflect must have run on the application's serialize context before either
 * can read or write a settings record.
 */
#include <VqToolsFramework/Asset/AssetBundler.h>

#include <VqToolsFramework/Asset/AssetFileRules.h>

#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/PlatformId/PlatformDefaults.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/StringFunc/StringFunc.h>
#include <VqCore/StringFunc/StringFuncPath.h>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* Window = "AssetBundler";
        // The nine lowest bits, passed as platform flags: they decide which names SplitFilename
        // tries as identifiers.
        constexpr VQ::u32 AllPlatforms = 0x1FF;
    } // namespace

    void SplitFilename(const VQStd::string& fullPath, VQStd::string& fileName, VQStd::string& platform)
    {
        VQStd::string stem;
        VQ::StringFunc::Path::GetFileName(fullPath.c_str(), stem);
        using VQ::PlatformDefaults::PlatformHelper;
        for (const VQStd::string_view name :
            PlatformHelper::GetPlatformsInterpreted(static_cast<VQ::PlatformDefaults::PlatformFlags>(AllPlatforms)))
        {
            // The underscore belongs to the suffix, so "levelspc" does not match "_pc". The length
            // goes in explicitly because a string_view need not end in a null.
            const VQStd::string suffix = VQStd::string::format("_%.*s", static_cast<int>(name.size()), name.data());
            if (VQ::StringFunc::EndsWith(stem, suffix))
            {
                // With "levels_linux" the suffix "_linux" takes 6 of 12 characters and leaves
                // "levels". A stem that is only the suffix, such as "_pc", leaves an empty name
                // with a platform set, so callers test the platform and not the name.
                fileName = stem.substr(0, stem.size() - suffix.size());
                platform = VQStd::string(name);
                // One identifier is taken per call: "a_pc_linux" gives "a_pc" and "linux".
                return;
            }
        }
    }

    void RemovePlatformIdentifier(VQStd::string& filePath)
    {
        VQStd::string fileName;
        VQStd::string platform;
        SplitFilename(filePath, fileName, platform);
        // SplitFilename leaves both strings untouched without a match, so they are still empty
        // here and the path stays as it was.
        if (platform.empty())
        {
            return;
        }
        VQStd::string extension;
        VQ::StringFunc::Path::GetExtension(filePath.c_str(), extension, true);
        // The file name is replaced as a whole: a dot inside the base name ("my.list") is part of
        // the name, and read as an extension it would be cut away with the identifier.
        // The name read is the last one the path holds, also when separators trail it ("lists/levels_pc/"): the
        // same one is replaced, and the separators after it stay.
        const std::size_t nameEnd = filePath.find_last_not_of("/\\") + 1;
        // For "lists/levels_pc/" nameEnd is 15 and the search starts at 14, finds the separator at
        // 5 and sets nameStart to 6; the 9 characters replaced give "lists/levels/". When the path
        // has nothing but separators, npos + 1 wraps to 0, and the test for 0 keeps the
        // subtraction from wrapping back.
        const std::size_t separator = filePath.find_last_of("/\\", nameEnd == 0 ? 0 : nameEnd - 1);
        const std::size_t nameStart = separator == VQStd::string::npos ? 0 : separator + 1;
        filePath.replace(nameStart, nameEnd - nameStart, fileName + extension);
    }

    VQStd::string GetPlatformIdentifier(const VQStd::string& filePath)
    {
        VQStd::string fileName;
        VQStd::string platform;
        SplitFilename(filePath, fileName, platform);
        return platform;
    }

    void AssetBundleSettings::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The platform is left out, as Load derives it. The names given here identify the
            // values in saved files, so renaming one breaks the match with files already written.
            serialize->Class<AssetBundleSettings>()
                ->Version(3)
                ->Field("AssetFileInfoListPath", &AssetBundleSettings::m_assetFileInfoListPath)
                ->Field("BundleFilePath", &AssetBundleSettings::m_bundleFilePath)
                ->Field("BundleVersion", &AssetBundleSettings::m_bundleVersion)
                ->Field("maxBundleSize", &AssetBundleSettings::m_maxBundleSizeInMB)
                ->Field("comment", &AssetBundleSettings::m_comment);
        }
    }

    VQ::Outcome<AssetBundleSettings, VQStd::string> AssetBundleSettings::Load(const VQStd::string& filePath)
    {
        using Result = VQ::Outcome<AssetBundleSettings, VQStd::string>;
        if (auto valid = ValidateBundleSettingsFileExtension(filePath); !valid)
        {
            return Result::Failure(valid.GetError());
        }
        AssetBundleSettings settings;
        // The loader runs only if the path passes the first test; either failure gives the same
        // message.
        if (!IsRegularFileOrNothing(filePath) || !VQ::Utils::LoadObjectFromFileInPlace(
                filePath.c_str(), VQ::VqTypeInfo<AssetBundleSettings>::Uuid(), &settings, VQ::EntityUtils::GetApplicationSerializeContext()))
        {
            return Result::Failure(VQStd::string::format("Failed to load AssetBundleSettings file (%s) from disk.\n", filePath.c_str()));
        }
        // Must follow the load, which fills in the asset list path. A list name without an
        // identifier leaves the platform empty, and the load still succeeds.
        settings.m_platform = GetPlatformIdentifier(settings.m_assetFileInfoListPath);
        return Result::Success(std::move(settings));
    }

    bool AssetBundleSettings::Save(const AssetBundleSettings& settings, const VQStd::string& destinationFilePath)
    {
        if (auto valid = ValidateBundleSettingsFileExtension(destinationFilePath); !valid)
        {
            // The message contains the path, so it is passed as an argument: used as the format
            // itself, a percent sign in the path would be read as a conversion.
            VQ_Error(Window, false, "%s", valid.GetError().c_str());
            return false;
        }
        if (IsExistingReadOnlyFile(destinationFilePath))
        {
            VQ_Error(Window, false, "Unable to save bundle settings file (%s): file is marked Read-Only.\n", destinationFilePath.c_str());
            return false;
        }
        if (!IsRegularFileOrNothing(destinationFilePath) || !VQ::Utils::SaveObjectToFile(destinationFilePath.c_str(), VQ::DataStream::StreamXml, &settings,
                VQ::VqTypeInfo<AssetBundleSettings>::Uuid(), VQ::EntityUtils::GetApplicationSerializeContext()))
        {
            VQ_Error(Window, false, "Failed to save file (%s) to disk.", destinationFilePath.c_str());
            return false;
        }
        return true;
    }

    VQ::Outcome<void, VQStd::string> AssetBundleSettings::ValidateBundleSettingsFileExtension(const VQStd::string& path)
    {
        return ValidateFileExtension(path, GetBundleSettingsFileExtension(),
            "Invalid Bundle Settings file path ( %s ). Invalid file extension, Bundle Settings files can only have ( .%s ) extension.\n");
    }

    // Judges by the extension check; the file's contents are not loaded.
    bool AssetBundleSettings::IsBundleSettingsFile(const VQStd::string& path) { return ValidateBundleSettingsFileExtension(path).IsSuccess(); }

    VQ::Outcome<void, VQStd::string> AssetBundleSettings::ValidateBundleFileExtension(const VQStd::string& path)
    {
        return ValidateFileExtension(
            path, GetBundleFileExtension(), "Invalid Bundle file path ( %s ). Invalid file extension, Bundles can only have ( .%s ) extension.\n");
    }

    // Still correct when the asset list path was changed after Load, whereas m_platform keeps the
    // value from loading.
    VQStd::string AssetBundleSettings::GetPlatformFromAssetInfoFilePath(const AssetBundleSettings& settings)
    {
        return GetPlatformIdentifier(settings.m_assetFileInfoListPath);
    }
} // namespace VqToolsFramework
