/*
 * Checks names, loads the JSON sources of materials, material types and material pipelines, and
 * finds the images and generated material type files they refer to. A loader reads the file unless
 * the caller passes a document; material types then get their imports resolved, and the object is
 * filled while a helper notes errors and warnings. The path functions build on one another: a
 * predicted intermediate path is tested on disk, and that decides which file becomes the final
 * path and asset id. Failures come back as a false, empty, fallback or failed result, so callers
 * have to look at what they get.
 */
#include <Lumora/RPI.Edit/Common/AssetUtils.h>
#include <VqCore/StringFunc/AsciiCase.h>
#include <Lumora/RPI.Edit/Common/JsonReportingHelper.h>
#include <Lumora/RPI.Edit/Material/MaterialUtils.h>
#include <Lumora/RPI.Reflect/Image/AttachmentImageAsset.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAsset.h>

#include <VqCore/IO/Path/Path.h>
#include <VqCore/Serialization/Json/JsonImporter.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonUtils.h>
#include <VqCore/StringFunc/StringFunc.h>
#include <VqCore/Utils/EnginePaths.h>

#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>

#include <algorithm>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

namespace VQ::RPI::MaterialUtils
{
    namespace
    {
        // Compares against the ASCII ranges directly, so the process locale has no say and the
        // bytes of a multi-byte UTF-8 character are refused.
        bool IsAsciiLetter(char c)
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        }

        // Adds an error report to IsValidName. kind opens the message and must be null-terminated;
        // name need not be, as it is printed with its length.
        bool CheckIsValidName(std::string_view name, const char* kind)
        {
            if (IsValidName(name))
            {
                return true;
            }
            const std::string_view kindText(kind);
            VQ_Error("MaterialUtils", false, "%.*s '%.*s' is not a valid identifier", static_cast<int>(kindText.size()), kindText.data(),
                static_cast<int>(name.size()), name.data());
            return false;
        }
    } // namespace

    // Accepts a letter or underscore first, then letters, digits or underscores. "_tint2" passes,
    // while "2ndLayer" fails on its first character, "base color" on the space, and an empty name
    // before front() could be called on it.
    bool IsValidName(std::string_view name)
    {
        if (name.empty() || !(IsAsciiLetter(name.front()) || name.front() == '_'))
        {
            return false;
        }
        for (const char c : name.substr(1))
        {
            if (!(IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_'))
            {
                return false;
            }
        }
        return true;
    }

    bool IsValidName(const VQ::Name& name)
    {
        return IsValidName(name.GetStringView());
    }

    bool CheckIsValidPropertyName(std::string_view name)
    {
        return CheckIsValidName(name, "Property name");
    }

    bool CheckIsValidGroupName(std::string_view name)
    {
        return CheckIsValidName(name, "Group name");
    }

    // Reports the members of object whose names are not in the accepted list and folds those
    // reports into result, which therefore has to come in holding the caller's outcome so far.
    // Names are compared exactly, so case counts.
    void CheckForUnrecognizedJsonFields(const std::string_view* acceptedFieldNames, uint32_t acceptedFieldNameCount,
        const rapidjson::Value& object, VQ::JsonDeserializerContext& context, VQ::JsonSerializationResult::ResultCode& result)
    {
        namespace JSR = VQ::JsonSerializationResult;
        if (!object.IsObject())
        {
            return;
        }
        for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member)
        {
            const std::string_view name(member->name.GetString(), member->name.GetStringLength());
            bool accepted = false;
            for (uint32_t i = 0; i < acceptedFieldNameCount && !accepted; ++i)
            {
                accepted = acceptedFieldNames[i] == name;
            }
            if (!accepted)
            {
                // Adds the field name to the context path for this block, so the report points at
                // the field and not at its parent.
                VQ::ScopedContextPath subPath(context, name);
                result.Combine(context.Report(JSR::Tasks::ReadField, JSR::Outcomes::Skipped, "Skipping unrecognized field"));
            }
        }
    }

    // Reads "name" first and turns to "id" when that read says DefaultsUsed, as for an absent
    // field. With {"id": "tint"} the second read fills in tint. An error on "name" is returned as
    // it is, without trying "id".
    VQ::JsonSerializationResult::ResultCode LoadNameOrLegacyId(
        VQStd::string& name, const rapidjson::Value& object, VQ::JsonDeserializerContext& context)
    {
        namespace JSR = VQ::JsonSerializationResult;
        const VQ::Uuid stringType = VQ::VqTypeInfo<VQStd::string>::Uuid();
        const JSR::ResultCode result = VQ::BaseJsonSerializer::ContinueLoadingFromJsonObjectField(&name, stringType, object, "name", context);
        if (result.GetOutcome() == JSR::Outcomes::DefaultsUsed)
        {
            return VQ::BaseJsonSerializer::ContinueLoadingFromJsonObjectField(&name, stringType, object, "id", context);
        }
        return result;
    }

    namespace
    {
        //! The image product of a streaming image source.
        constexpr uint32_t StreamingImageProductSubId = 1000;
    } // namespace

    // Turns an image path written in a material into an asset reference. An empty path gives Empty
    // and a cleared reference, and an unresolved one gives Missing with a placeholder id, so the
    // return value has to be checked, not just the reference.
    GetImageAssetResult GetImageAssetReference(
        VQ::Data::Asset<ImageAsset>& imageAsset, std::string_view materialSourceFilePath, const VQStd::string imageFilePath)
    {
        imageAsset = VQ::Data::Asset<ImageAsset>();
        if (imageFilePath.empty())
        {
            return GetImageAssetResult::Empty;
        }
        constexpr std::string_view AttachmentSuffix = "attimage";
        // The size test comes first because a shorter path would make the unsigned subtraction
        // wrap. For "shadow.attimage" the tail from 15 - 8 = 7 matches, giving sub id 0 and the
        // attachment type; "brick.png" gives 1000 and the streaming type.
        const bool isAttachment = imageFilePath.size() >= AttachmentSuffix.size() &&
            std::string_view(imageFilePath).substr(imageFilePath.size() - AttachmentSuffix.size()) == AttachmentSuffix;
        const uint32_t subId = isAttachment ? 0 : StreamingImageProductSubId;
        const VQ::Uuid assetType = isAttachment ? VQ::VqTypeInfo<AttachmentImageAsset>::Uuid() : VQ::VqTypeInfo<StreamingImageAsset>::Uuid();

        const VQStd::string sourcePath(materialSourceFilePath);
        const auto assetId = AssetUtils::MakeAssetId(
            AssetUtils::ResolvePathReference(sourcePath, imageFilePath), subId, AssetUtils::TraceLevel::None);
        if (assetId)
        {
            imageAsset = VQ::Data::Asset<ImageAsset>(assetId.GetValue(), assetType, imageFilePath);
            imageAsset.SetAutoLoadBehavior(VQ::Data::AssetLoadBehavior::PreLoad);
            return GetImageAssetResult::Found;
        }

        // The placeholder has a fixed id and carries the image path. It is typed as a streaming
        // image even when the path ends in attimage.
        const VQ::Data::AssetId missing(VQ::Uuid::CreateString("{00000BAD-0BAD-0BAD-0BAD-000000000BAD}"), 0);
        imageAsset = VQ::Data::Asset<ImageAsset>(missing, VQ::VqTypeInfo<StreamingImageAsset>::Uuid(), imageFilePath);
        imageAsset.SetAutoLoadBehavior(VQ::Data::AssetLoadBehavior::QueueLoad);
        const VQStd::string guid = missing.m_guid.ToString<VQStd::string>();
        VQ_Error("MaterialUtils", false,
            "Material at path %.*s could not resolve image %.*s, using invalid UUID %.*s. To resolve this, verify the image exists at the "
            "relative path to a scan folder matching this reference. Verify a portion of the scan folder is not in the relative path, which "
            "is a common cause of this issue.",
            static_cast<int>(materialSourceFilePath.size()), materialSourceFilePath.data(), static_cast<int>(imageFilePath.size()),
            imageFilePath.data(), static_cast<int>(guid.size()), guid.data());
        return GetImageAssetResult::Missing;
    }

    // Looks up enumName in the property and stores its number. outResolvedValue is written on
    // success only, so after false it still holds the caller's value; propertyDescriptor must not
    // be null.
    bool ResolveMaterialPropertyEnumValue(
        const MaterialPropertyDescriptor* propertyDescriptor, const VQ::Name& enumName, MaterialPropertyValue& outResolvedValue)
    {
        const uint32_t enumValue = propertyDescriptor->GetEnumValue(enumName);
        if (enumValue == 0xFFFFFFFFu)
        {
            VQ_Error("MaterialUtils", false, "Enum name \"%s\" can't be found in property \"%s\".", enumName.GetCStr(),
                propertyDescriptor->GetName().GetCStr());
            return false;
        }
        outResolvedValue = enumValue;
        return true;
    }

    // Judges by the text alone and looks up no file: "textures/brick.png" passes, "Opaque" does
    // not. The type test has to stay first, because GetValue is asked for a string.
    bool LooksLikeImageFileReference(const MaterialPropertyValue& value)
    {
        return value.Is<VQStd::string>() && value.GetValue<VQStd::string>().find('.') != VQStd::string::npos;
    }

    // Goes from a generated material type back to the file it came from. A relative path
    // "materials/skin_generated.materialtype" becomes "materials/skin.materialtype", which is
    // looked up and joined to its watch folder. A step that fails returns the input unchanged, so
    // the result alone does not tell whether an original was found.
    VQStd::string PredictOriginalMaterialTypeSourcePath(const VQStd::string& materialTypeSourcePath)
    {
        constexpr std::string_view GeneratedSuffix = "_generated.materialtype";
        const std::string_view path(materialTypeSourcePath);
        if (path.size() < GeneratedSuffix.size() || path.substr(path.size() - GeneratedSuffix.size()) != GeneratedSuffix)
        {
            return materialTypeSourcePath;
        }
        VQStd::string relativePath;
        VQStd::string rootFolder;
        bool made = false;
        VqToolsFramework::AssetSystem::AssetSystemRequestBus::BroadcastResult(made,
            &VqToolsFramework::AssetSystem::AssetSystemRequest::GenerateRelativeSourcePath, materialTypeSourcePath, relativePath, rootFolder);
        if (!made)
        {
            return materialTypeSourcePath;
        }
        VQ::StringFunc::Replace(relativePath, GeneratedSuffix.data(), ".materialtype", false);

        VQ::Data::AssetInfo info;
        VQStd::string watchFolder;
        bool found = false;
        VqToolsFramework::AssetSystem::AssetSystemRequestBus::BroadcastResult(found,
            &VqToolsFramework::AssetSystem::AssetSystemRequest::GetSourceInfoBySourcePath, relativePath.c_str(), info, watchFolder);
        if (found)
        {
            VQ::IO::FixedMaxPath joined(VQStd::string_view(watchFolder), VQ::IO::PosixPathSeparator);
            joined /= VQStd::string_view(info.m_relativePath);
            if (!joined.empty())
            {
                return VQStd::string(joined.NormalizedCopy().Native().c_str());
            }
        }
        return materialTypeSourcePath;
    }

    // Works out where the generated counterpart would be, without testing that it exists. The
    // relative path "Materials/Skin.materialtype" gives "materials/skin_generated.materialtype"
    // below "Intermediate Assets" in the project cache. If the source lookup finds nothing, the
    // result is empty.
    VQStd::string PredictIntermediateMaterialTypeSourcePath(const VQStd::string& materialTypeSourcePath)
    {
        VQ::Data::AssetInfo info;
        VQStd::string watchFolder;
        bool found = false;
        VqToolsFramework::AssetSystem::AssetSystemRequestBus::BroadcastResult(found,
            &VqToolsFramework::AssetSystem::AssetSystemRequest::GetSourceInfoBySourcePath, materialTypeSourcePath.c_str(), info, watchFolder);
        if (!found)
        {
            return {};
        }
        VQ::IO::FixedMaxPath relativePath(VQStd::string_view(info.m_relativePath), VQ::IO::PosixPathSeparator);
        VQStd::string generatedName(relativePath.Stem().Native());
        generatedName += "_generated.materialtype";
        relativePath.ReplaceFilename(VQ::IO::PathView(VQStd::string_view(generatedName)));
        VQStd::string lowered(relativePath.Native().c_str());
        // ASCII case only: the process locale's rules (a Turkish one keeps 'I') would name another file.
        std::transform(lowered.begin(), lowered.end(), lowered.begin(), VQ::StringFunc::Ascii::ToLower);

        // The cache root keeps its case; just the relative part was lowered.
        VQ::IO::FixedMaxPath intermediate(VQStd::string_view(VQ::Utils::GetProjectProjectCachePath()), VQ::IO::PosixPathSeparator);
        intermediate /= "Intermediate Assets";
        intermediate /= VQStd::string_view(lowered);
        return VQStd::string(intermediate.NormalizedCopy().Native().c_str());
    }

    VQStd::string PredictIntermediateMaterialTypeSourcePath(const VQStd::string& referencingFilePath, const VQStd::string& materialTypePath)
    {
        return PredictIntermediateMaterialTypeSourcePath(AssetUtils::ResolvePathReference(referencingFilePath, materialTypePath));
    }

    // Returns the predicted path if the file exists at this moment, and an empty string if there
    // is no prediction, no file system instance or no file. The same input can give another answer
    // once the file has been generated.
    VQStd::string GetIntermediateMaterialTypeSourcePath(const VQStd::string& materialTypeSourcePath)
    {
        const VQStd::string predicted = PredictIntermediateMaterialTypeSourcePath(materialTypeSourcePath);
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        if (!predicted.empty() && fileIO && fileIO->Exists(predicted.c_str()))
        {
            return predicted;
        }
        return {};
    }

    // Prefers the generated file when it exists and otherwise falls back to the resolved source.
    // That fallback is not tested on disk, so a non-empty result does not prove that a file is
    // there.
    VQStd::string GetFinalMaterialTypeSourcePath(const VQStd::string& referencingFilePath, const VQStd::string& materialTypePath)
    {
        const VQStd::string resolved = AssetUtils::ResolvePathReference(referencingFilePath, materialTypePath);
        const VQStd::string intermediate = GetIntermediateMaterialTypeSourcePath(resolved);
        return intermediate.empty() ? resolved : intermediate;
    }

    // Asks for sub id 0 of the chosen file. Unlike the image lookup it passes the Error trace
    // level, and a failed outcome goes straight to the caller.
    VQ::Outcome<VQ::Data::AssetId, void> GetFinalMaterialTypeAssetId(
        const VQStd::string& referencingFilePath, const VQStd::string& materialTypePath)
    {
        return AssetUtils::MakeAssetId(GetFinalMaterialTypeSourcePath(referencingFilePath, materialTypePath), 0, AssetUtils::TraceLevel::Error);
    }

    namespace Internal
    {
        // Passes MaxSourceFileSize to the reader as its limit. On failure the error is reported
        // here and document stays as it was.
        bool ReadSourceDocument(const VQStd::string& filePath, rapidjson::Document& document)
        {
            const auto read = VQ::JsonSerializationUtils::ReadJsonFile(filePath, MaxSourceFileSize);
            if (!read)
            {
                VQ_Error("MaterialUtils", false, "%s", read.GetError().c_str());
                return false;
            }
            // Copies into the target's own allocator, because the document held by read is gone
            // when this function returns.
            document.CopyFrom(read.GetValue(), document.GetAllocator());
            return true;
        }

        // Expands the imports inside document itself, so a document owned by the caller is
        // changed. importedFiles may be null and is written after success only.
        bool ResolveSourceImports(const VQStd::string& filePath, rapidjson::Document& document, ImportedJsonFiles* importedFiles)
        {
            // Has to outlive the ResolveImports call, since settings holds a bare pointer to it
            // and the file list is read from it afterwards.
            VQ::BaseJsonImporter importer;
            VQ::JsonImportSettings settings;
            settings.m_jsonImporter = &importer;
            settings.m_sourceFilePath = VQ::IO::FixedMaxPath(VQStd::string_view(filePath), VQ::IO::PosixPathSeparator);
            const VQ::JsonSerializationResult::ResultCode result =
                VQ::JsonSerialization::ResolveImports(document, document.GetAllocator(), settings);
            if (result.GetProcessing() != VQ::JsonSerializationResult::Processing::Completed)
            {
                VQ_Error("MaterialUtils", false, "%s", result.ToString(filePath).c_str());
                return false;
            }
            if (importedFiles)
            {
                *importedFiles = importer.GetImportedFiles();
            }
            return true;
        }

        // Fills object, which must be of the type typeId names, as nothing checks the void
        // pointer. Success is judged by what the reporting helper saw, not by the code Load
        // returns. warningsReported may be null, and it is left unwritten when the document is not
        // an object.
        bool LoadReported(const VQStd::string& filePath, void* object, const VQ::Uuid& typeId, const rapidjson::Value& document,
            bool* warningsReported)
        {
            // Each member of a source is read on its own and a bad one only warns; a document that is not an object
            // has no members at all, and the empty source it would give must not pass for the file's content.
            if (!document.IsObject())
            {
                VQ_Error("MaterialUtils", false, "'%s' does not hold a JSON object.", filePath.c_str());
                return false;
            }
            JsonReportingHelper reporting;
            VQ::JsonDeserializerSettings settings;
            // Has to come before Load, or the issues raised there would go unnoticed.
            reporting.Attach(settings);
            VQ::JsonSerialization::Load(object, typeId, document, settings);
            if (warningsReported)
            {
                *warningsReported = reporting.WarningsReported();
            }
            return !reporting.ErrorsReported();
        }
    } // namespace Internal

    namespace
    {
        //! A null entry in a list of property groups or properties reads as an empty slot in the tree, which every
        //! walk of the source (the upgrade, the UV enums, the build) would follow into nothing.
        bool HoldsEmptyEntry(const MaterialTypeSourceData::PropertyGroup::GroupList& groups)
        {
            for (const auto& group : groups)
            {
                // The null test shields the recursive call through short-circuiting. Recursion
                // covers nested groups, and a group without children ends it.
                if (!group || HoldsEmptyEntry(group->GetPropertyGroups()))
                {
                    return true;
                }
                for (const auto& property : group->GetProperties())
                {
                    if (!property)
                    {
                        return true;
                    }
                }
            }
            return false;
        }
    } // namespace

    VQ::Outcome<MaterialTypeSourceData, void> LoadMaterialTypeSourceData(
        const VQStd::string& filePath, rapidjson::Document* document, ImportedJsonFiles* importedFiles)
    {
        // The steps of LoadJsonSourceDataWithImports, with the upgrade before the model is handed over.
        rapidjson::Document ownDocument;
        // A document passed in is used as it stands and gets its imports expanded in place;
        // otherwise ownDocument holds the file until the function returns.
        if (!document)
        {
            if (!Internal::ReadSourceDocument(filePath, ownDocument))
            {
                return VQ::Outcome<MaterialTypeSourceData, void>::Failure();
            }
            document = &ownDocument;
        }
        MaterialTypeSourceData materialType;
        // The load has to see the document with the imported content already in it. If resolving
        // fails, the load is not run.
        if (!Internal::ResolveSourceImports(filePath, *document, importedFiles) ||
            !Internal::LoadReported(filePath, &materialType, VQ::VqTypeInfo<MaterialTypeSourceData>::Uuid(), *document))
        {
            return VQ::Outcome<MaterialTypeSourceData, void>::Failure();
        }
        // A null list entry can get through a load that reported no error, so it is caught before
        // the two calls below walk the tree.
        if (HoldsEmptyEntry(materialType.GetPropertyLayout().m_propertyGroups))
        {
            VQ_Error("MaterialUtils", false, "'%s' lists a property group or a property that is null.", filePath.c_str());
            return VQ::Outcome<MaterialTypeSourceData, void>::Failure();
        }
        materialType.UpgradeLegacyFormat();
        materialType.ResolveUvEnums();
        return VQ::Outcome<MaterialTypeSourceData, void>::Success(std::move(materialType));
    }

    // No step of its own follows the shared load, unlike in the other two loaders.
    VQ::Outcome<MaterialPipelineSourceData, void> LoadMaterialPipelineSourceData(
        const VQStd::string& filePath, rapidjson::Document* document, ImportedJsonFiles* importedFiles)
    {
        return LoadJsonSourceDataWithImports<MaterialPipelineSourceData>(filePath, document, importedFiles);
    }

    // Resolves no imports and leaves the caller's document untouched, unlike the material type
    // loader. Load errors fail the call; warnings do so when warningsAsErrors is set.
    VQ::Outcome<MaterialSourceData, void> LoadMaterialSourceData(
        const VQStd::string& filePath, const rapidjson::Value* document, bool warningsAsErrors)
    {
        rapidjson::Document ownDocument;
        if (!document)
        {
            if (!Internal::ReadSourceDocument(filePath, ownDocument))
            {
                return VQ::Outcome<MaterialSourceData, void>::Failure();
            }
            document = &ownDocument;
        }
        MaterialSourceData material;
        // Needs a starting value, since LoadReported returns before writing it when the document
        // is not an object.
        bool warnings = false;
        const bool loaded = Internal::LoadReported(filePath, &material, VQ::VqTypeInfo<MaterialSourceData>::Uuid(), *document, &warnings);
        material.UpgradeLegacyFormat();
        if (!loaded)
        {
            return VQ::Outcome<MaterialSourceData, void>::Failure();
        }
        if (warningsAsErrors && warnings)
        {
            VQ_Error("MaterialUtils", false, "Warnings reported while loading '%s'", filePath.c_str());
            return VQ::Outcome<MaterialSourceData, void>::Failure();
        }
        return VQ::Outcome<MaterialSourceData, void>::Success(std::move(material));
    }
} // namespace VQ::RPI::MaterialUtils
