#pragma once
// Walks JSON documents for "$import" directives: a member of that exact name,
// whose value is the path of a JSON file, or an object with that path in
// "filename" and an optional merge patch in "patch". Relative paths are read
// from the directory of the file that holds the directive. The chain of files
// being resolved is kept on a stack so that a file importing itself, directly
// or not, ends the walk instead of recursing without end.
//
// Two styles: ResolveImports replaces the object holding the directive by the
// imported document; ResolveImportsInOrder rebuilds the object member by
// member, merging the file in where the directive stands, so that members
// after it override the file and members before it are overridden by it.
// The importer of the settings does the file work and keeps the records.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/StackedString.h>
#include <VqCore/std/containers.h>

#include <rapidjson/document.h>

#include <utility>

namespace VQ
{
    class JsonImportResolver
    {
    public:
        using ResultCode = JsonSerializationResult::ResultCode;
        using Allocator = rapidjson::Document::AllocatorType;
        //! The files being resolved, the outermost first.
        using ImportPathStack = VQStd::vector<IO::FixedMaxPath>;

        static constexpr VQStd::string_view ImportDirectiveKey = "$import";

        //! Replaces each object holding a directive by the imported document, then applies the directive's patch.
        //! Other members of such an object are not walked: the object is gone once replaced.
        static ResultCode ResolveImports(rapidjson::Value& jsonDoc, Allocator& allocator, ImportPathStack& importPathStack,
                                         JsonImportSettings& settings, StackedString& element);
        //! Resolves the imports inside content freshly imported from importPath; only the imported files are recorded.
        static ResultCode ResolveNestedImports(rapidjson::Value& jsonDoc, Allocator& allocator, ImportPathStack& importPathStack,
                                               JsonImportSettings& settings, const IO::FixedMaxPath& importPath, StackedString& element);

        //! Writes source with its imports merged in document order to output, which may be source itself; output is
        //! left as it was when the walk fails.
        static ResultCode ResolveImportsInOrder(rapidjson::Value& output, Allocator& allocator, const rapidjson::Value& source,
                                                ImportPathStack& importPathStack, JsonImportSettings& settings, StackedString& element);
        static ResultCode ResolveNestedImportsInOrder(rapidjson::Value& output, Allocator& allocator, const rapidjson::Value& source,
                                                      ImportPathStack& importPathStack, JsonImportSettings& settings, StackedString& element,
                                                      IO::PathView importPath);

        //! (resolved path, path as written with aliases replaced); both empty when the directive names no file.
        //! The stack must not be empty.
        static VQStd::pair<IO::FixedMaxPath, IO::FixedMaxPath> GetImportPaths(const rapidjson::Value& importDirective,
                                                                               const ImportPathStack& importPathStack);

        //! Puts one ordinary member (key) or element of source into target, the container being built.
        static ResultCode PatchField(rapidjson::Value& target, Allocator& allocator, const rapidjson::Value& source, VQStd::string_view key,
                                     const rapidjson::Value& field, ImportPathStack& importPathStack, JsonImportSettings& settings,
                                     StackedString& element);
        //! Reads one imported file, applies the directive's patch to it and merges it into target: as a JSON Patch
        //! when the file is a ".jsonpatch" or ".setregpatch", else as a JSON Merge Patch.
        static ResultCode LoadAndMergeImportFile(rapidjson::Value& target, Allocator& allocator, const rapidjson::Value& importDirective,
                                                 IO::PathView importPath, const StackedString& element,
                                                 const JsonSerializationResult::JsonIssueCallback& issueCallback);

        //! Records the directives and imported files of a document that still holds its directives; reads no file.
        static ResultCode StoreImports(const rapidjson::Value& jsonDoc, ImportPathStack& importPathStack, JsonImportSettings& settings,
                                       StackedString& element);
        //! Only checks importPath against the chain: the imports inside that file are in the file, which is not read.
        static ResultCode StoreNestedImports(const rapidjson::Value& jsonDoc, ImportPathStack& importPathStack, JsonImportSettings& settings,
                                             const IO::FixedMaxPath& importPath, StackedString& element);

        //! Turns the importer's recorded directives back into "$import" directives; records nothing itself.
        static ResultCode RestoreImports(rapidjson::Value& jsonDoc, Allocator& allocator, JsonImportSettings& settings);
    };
} // namespace VQ
