/*
 * Does the file work behind "$import" and keeps the records of it. On resolving, ResolveImport
 * overwrites the value holding the directive with the file's content and hands the directive's
 * patch back, so that the caller can pass it to ApplyPatch afterwards. The way back runs in the
 * other order: CreatePatch compares imported and current content, then RestoreImport packs the
 * result into a new directive. Resolving and restoring record nothing here; StoreImport and the
 * Add methods fill the two member containers.
 */
#include <VqCore/Serialization/Json/JsonImporter.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/Serialization/Json/JsonDeepCopy.h>
#include <VqCore/Serialization/Json/JsonUtils.h>

#include <limits>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace
    {
        // Only null (no patch given) and an empty object leave an imported object as it is. Anything else is an edit
        // that must survive a restore and be applied again on the next resolve: a scalar or an empty array replaces
        // the imported content under merge-patch rules.
        bool IsEffectivePatch(const rapidjson::Value& patch)
        {
            // {"a": null} counts as an edit because it has one member: merging it removes "a".
            return !patch.IsNull() && !(patch.IsObject() && patch.MemberCount() == 0);
        }
    } // namespace

    IO::FixedMaxPath JsonImportInternal::ReplaceAliases(IO::PathView path)
    {
        IO::FixedMaxPath result(path);
        if (const IO::FileIOBase* fileIO = IO::FileIOBase::GetInstance())
        {
            // Alias replacement writes to a separate path, so when it fails the result is still
            // the input path.
            IO::FixedMaxPath replaced(path.PreferredSeparator());
            if (fileIO->ReplaceAlias(replaced, path))
            {
                result = std::move(replaced);
            }
        }
        return result;
    }

    ResultCode BaseJsonImporter::ResolveImport(rapidjson::Value* importPtr, rapidjson::Value& patch, const rapidjson::Value& importDirective,
                                               const IO::FixedMaxPath& importedFilePath, Allocator& allocator, JsonImportSettings& settings)
    {
        if (!importPtr)
        {
            VQ_Assert(false, "ResolveImport needs the value that holds the import directive.");
            return ResultCode(Tasks::Import, Outcomes::Catastrophic);
        }
        const IO::FixedMaxPath filePath = JsonImportInternal::ReplaceAliases(importedFilePath);
        const JsonSerializationUtils::ReadOutcome read = JsonSerializationUtils::ReadJsonFile(filePath.Native(), std::numeric_limits<size_t>::max());
        if (!read)
        {
            const VQStd::string message =
                VQStd::string::format("Failed to import file '%s'. Reason: '%s'", importedFilePath.c_str(), read.GetError().c_str());
            // Returns before anything is written, so importPtr and patch are as the caller passed
            // them.
            return Result(settings.m_issueCallback, message, Tasks::Import, Outcomes::Catastrophic, importedFilePath.Native());
        }
        // The directive lives inside the value that is overwritten below: take its patch out first.
        if (importDirective.IsObject())
        {
            // A directive that is just a path string skips this, leaving patch unchanged; pass in
            // a null value to mean "no patch".
            const auto patchMember = importDirective.FindMember("patch");
            if (patchMember != importDirective.MemberEnd())
            {
                JsonDeepCopy(patch, patchMember->value, allocator);
            }
        }
        // The file's document ends with this call, hence the deep copy into the caller's
        // allocator. Don't read importDirective after this line.
        JsonDeepCopy(*importPtr, read.GetValue(), allocator);
        return ResultCode(Tasks::Import, Outcomes::Success);
    }

    ResultCode BaseJsonImporter::StoreImport(IO::PathView importedFilePath)
    {
        m_importedFiles.insert(IO::Path(JsonImportInternal::ReplaceAliases(importedFilePath)));
        return ResultCode(Tasks::Import, Outcomes::Success);
    }

    ResultCode BaseJsonImporter::RestoreImport(rapidjson::Value* importPtr, rapidjson::Value& patch, Allocator& allocator, IO::PathView importFilename)
    {
        if (!importPtr)
        {
            VQ_Assert(false, "RestoreImport needs the value to put the import directive in.");
            return ResultCode(Tasks::Import, Outcomes::Catastrophic);
        }
        const VQStd::string_view name = importFilename.Native();
        // Passing the allocator makes RapidJSON copy the characters, so the value does not depend
        // on the caller's path buffer.
        rapidjson::Value filename(name.data(), static_cast<rapidjson::SizeType>(name.size()), allocator);
        // Drops the current content; any patch derived from it has to be created before this call.
        importPtr->SetObject();
        if (IsEffectivePatch(patch))
        {
            rapidjson::Value directive(rapidjson::kObjectType);
            directive.AddMember("filename", filename, allocator);
            // AddMember moves its arguments, so the caller's patch is null afterwards. The result
            // looks like {"$import": {"filename": "a.json", "patch": {"x": 1}}}, against
            // {"$import": "a.json"} without a patch.
            directive.AddMember("patch", patch, allocator);
            importPtr->AddMember("$import", directive, allocator);
        }
        else
        {
            importPtr->AddMember("$import", filename, allocator);
        }
        return ResultCode(Tasks::Import, Outcomes::Success);
    }

    ResultCode BaseJsonImporter::ApplyPatch(rapidjson::Value& target, const rapidjson::Value& patch, Allocator& allocator)
    {
        if (!IsEffectivePatch(patch))
        {
            // Needed for correctness, not just speed: under merge-patch rules a null patch would
            // replace the whole target with null.
            return ResultCode(Tasks::Import, Outcomes::Success);
        }
        return JsonSerialization::ApplyPatch(target, allocator, patch, JsonMergeApproach::JsonMergePatch, JsonApplyPatchSettings{});
    }

    ResultCode BaseJsonImporter::CreatePatch(rapidjson::Value& patch, const rapidjson::Value& source, const rapidjson::Value& target,
                                             Allocator& allocator)
    {
        // With source {"a": 1, "b": 2} and target {"a": 1, "b": 3} the patch is {"b": 3}.
        return JsonSerialization::CreatePatch(patch, allocator, source, target, JsonMergeApproach::JsonMergePatch, JsonCreatePatchSettings{});
    }

    void BaseJsonImporter::AddImportDirective(const rapidjson::Pointer& jsonPtr, IO::Path importPath, IO::Path resolvedPath)
    {
        for (const JsonImportDirective& directive : m_importDirectives)
        {
            // The resolved path is not compared: on a match the first record stays, while another
            // import path at the same place gets its own.
            if (directive.m_jsonPointer == jsonPtr && directive.m_importPath == importPath)
            {
                return;
            }
        }
        m_importDirectives.push_back(JsonImportDirective{jsonPtr, std::move(importPath), std::move(resolvedPath)});
    }

    void BaseJsonImporter::AddImportedFile(IO::Path importedFilePath)
    {
        m_importedFiles.insert(std::move(importedFilePath));
    }
} // namespace VQ
