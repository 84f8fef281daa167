#pragma once
// The file work of "$import" resolution (reading an imported file, patching
// it, putting a directive back) and the records a resolution leaves: each
// imported file, for dependency tracking, and where each directive stood, so
// that an edited document can later be turned back into one with directives.
// Derive from it to read imports from elsewhere or to patch them differently;
// the walking itself is JsonImportResolver's.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/std/containers.h>

#include <rapidjson/document.h>
#include <rapidjson/pointer.h>

namespace VQ
{
    namespace JsonImportInternal
    {
        //! The path with its aliases replaced through the installed file IO, or unchanged when there is none.
        IO::FixedMaxPath ReplaceAliases(IO::PathView path);
    } // namespace JsonImportInternal

    struct JsonImportDirective
    {
        //! Where the directive stood in the outermost document.
        rapidjson::Pointer m_jsonPointer;
        //! The path as written in the directive, aliases replaced.
        IO::Path m_importPath;
        //! The path the file was read from.
        IO::Path m_resolvedPath;
    };

    class BaseJsonImporter
    {
    public:
        VQ_RTTI(BaseJsonImporter, "{7B225807-7B43-430F-8B11-C794DCF5ACA5}")

        using ResultCode = JsonSerializationResult::ResultCode;
        using Allocator = rapidjson::Document::AllocatorType;
        using ImportDirectives = VQStd::vector<JsonImportDirective>;
        using ImportedFiles = VQStd::unordered_set<IO::Path>;

        //! Reads the file and copies it over importPtr, the value that holds the directive; the directive's "patch",
        //! if any, goes into patch first, as the directive is gone afterwards. A code whose outcome is not
        //! Outcomes::Success means nothing was imported.
        virtual ResultCode ResolveImport(rapidjson::Value* importPtr, rapidjson::Value& patch, const rapidjson::Value& importDirective,
                                         const IO::FixedMaxPath& importedFilePath, Allocator& allocator, JsonImportSettings& settings);
        //! Records a file that a document imports, without reading it.
        virtual ResultCode StoreImport(IO::PathView importedFilePath);
        //! Replaces importPtr by a directive naming importFilename, in its object form when there is a patch to carry.
        virtual ResultCode RestoreImport(rapidjson::Value* importPtr, rapidjson::Value& patch, Allocator& allocator, IO::PathView importFilename);
        //! Applies a directive's merge patch to the imported content.
        virtual ResultCode ApplyPatch(rapidjson::Value& target, const rapidjson::Value& patch, Allocator& allocator);
        //! The merge patch that turns the imported content (source) into what the document holds now (target).
        virtual ResultCode CreatePatch(rapidjson::Value& patch, const rapidjson::Value& source, const rapidjson::Value& target, Allocator& allocator);

        virtual ~BaseJsonImporter() = default;

        //! A directive recorded before at the same place with the same path is not recorded twice.
        void AddImportDirective(const rapidjson::Pointer& jsonPtr, IO::Path importPath, IO::Path resolvedPath);
        void AddImportedFile(IO::Path importedFilePath);

        const ImportDirectives& GetImportDirectives() const { return m_importDirectives; }
        const ImportedFiles& GetImportedFiles() const { return m_importedFiles; }

    protected:
        ImportDirectives m_importDirectives;
        ImportedFiles m_importedFiles;
    };
} // namespace VQ
