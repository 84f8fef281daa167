#pragma once
// Public face of the JSON serialization: static functions that compare JSON
// values, patch them and resolve or restore their imports, with the settings
// records of those operations. Each entry point supplies a default issue
// callback when the caller gives none.

#include <VqCore/Serialization/Json/JsonSerializationMetadata.h>
#include <VqCore/Serialization/Json/JsonSerializationResult.h>

#include <VqCore/IO/Path/Path.h>
#include <VqCore/Math/Uuid.h>

#include <rapidjson/document.h>

namespace VQ
{
    enum class JsonMergeApproach
    {
        JsonPatch = 0,
        JsonMergePatch = 1,
    };

    class SerializeContext;
    class JsonRegistrationContext;

    //! Settings of one store; null contexts are filled in from the application when used.
    struct JsonSerializerSettings
    {
        JsonSerializationResult::JsonIssueCallback m_issueCallback;
        SerializeContext* m_serializeContext = nullptr;
        JsonRegistrationContext* m_registrationContext = nullptr;
        JsonSerializationMetadata m_metadata;
        bool m_keepDefaults = false;
    };

    //! Settings of one load; null contexts are filled in from the application when used.
    struct JsonDeserializerSettings
    {
        JsonSerializationResult::JsonIssueCallback m_issueCallback;
        SerializeContext* m_serializeContext = nullptr;
        JsonRegistrationContext* m_registrationContext = nullptr;
        JsonSerializationMetadata m_metadata;
        bool m_clearContainers = false;
    };

    struct JsonApplyPatchSettings
    {
        JsonSerializationResult::JsonIssueCallback m_issueCallback;
    };

    struct JsonCreatePatchSettings
    {
        JsonSerializationResult::JsonIssueCallback m_issueCallback;
    };

    class BaseJsonImporter;

    //! What a resolution records in the importer.
    enum class JsonImportTracking : u8
    {
        None = 0,
        ImportedFiles = 1 << 0,
        ImportDirectives = 1 << 1,
        All = ImportedFiles | ImportDirectives,
    };

    constexpr JsonImportTracking operator|(JsonImportTracking lhs, JsonImportTracking rhs)
    {
        return static_cast<JsonImportTracking>(static_cast<u8>(lhs) | static_cast<u8>(rhs));
    }

    constexpr JsonImportTracking operator&(JsonImportTracking lhs, JsonImportTracking rhs)
    {
        return static_cast<JsonImportTracking>(static_cast<u8>(lhs) & static_cast<u8>(rhs));
    }

    constexpr bool HasTracking(JsonImportTracking flags, JsonImportTracking wanted)
    {
        return (flags & wanted) == wanted;
    }

    struct JsonImportSettings
    {
        JsonSerializationResult::JsonIssueCallback m_issueCallback;
        //! Does the file work and keeps the records; every resolution needs one.
        BaseJsonImporter* m_jsonImporter = nullptr;
        JsonImportTracking m_trackingFlags = JsonImportTracking::All;
        //! Whether imports inside imported files are resolved too.
        bool m_resolveNested = true;
        //! The file the document was read from: the base of its relative imports.
        IO::FixedMaxPath m_sourceFilePath;
    };
} // namespace VQ

enum class JsonTypeSupport
{
    None = 0,
    Serializer = 1,
    ClassData = 2,
};

enum class JsonSerializerCompareResult
{
    Less = 0,
    Equal = 1,
    Greater = 2,
    Error = 3,
};

namespace VQ
{
    namespace JsonSerializationInternal
    {
        //! The settings' context, else the component application's, written back into the settings; a code with
        //! Outcomes::Catastrophic (reported to the settings' callback, or warned) when there is none.
        JsonSerializationResult::ResultCode GetContext(const JsonDeserializerSettings& settings, SerializeContext*& serializeContext);
        JsonSerializationResult::ResultCode GetContext(const JsonSerializerSettings& settings, SerializeContext*& serializeContext);
        JsonSerializationResult::ResultCode GetContext(const JsonDeserializerSettings& settings, JsonRegistrationContext*& registrationContext);
        JsonSerializationResult::ResultCode GetContext(const JsonSerializerSettings& settings, JsonRegistrationContext*& registrationContext);
    } // namespace JsonSerializationInternal

    class JsonSerialization
    {
    public:
        using ResultCode = JsonSerializationResult::ResultCode;
        using Allocator = rapidjson::Document::AllocatorType;

        //! Loads the value into the existing object through its serializer or its reflected class data.
        static ResultCode Load(void* object, const Uuid& objectType, const rapidjson::Value& root, JsonDeserializerSettings& settings);
        static ResultCode Load(void* object, const Uuid& objectType, const rapidjson::Value& root, const JsonDeserializerSettings& settings);

        //! Reads a type id from its JSON form, resolving class names against the optional base type.
        static ResultCode LoadTypeId(Uuid& typeId, const rapidjson::Value& input, const Uuid* baseClassTypeId, VQStd::string_view elementPath,
                                     JsonDeserializerSettings& settings);
        static ResultCode LoadTypeId(Uuid& typeId, const rapidjson::Value& input, const Uuid* baseClassTypeId, VQStd::string_view elementPath,
                                     const JsonDeserializerSettings& settings);

        //! Stores the object, leaving out what equals defaultObject (or a fresh default instance when null and defaults are not kept).
        static ResultCode Store(rapidjson::Value& output, Allocator& allocator, const void* object, const void* defaultObject, const Uuid& objectType,
                                JsonSerializerSettings& settings);
        static ResultCode Store(rapidjson::Value& output, Allocator& allocator, const void* object, const void* defaultObject, const Uuid& objectType,
                                const JsonSerializerSettings& settings);

        //! Writes the JSON form of a type id: its name, or the braced id and the name when names clash.
        static ResultCode StoreTypeId(rapidjson::Value& output, Allocator& allocator, const Uuid& typeId, VQStd::string_view elementPath,
                                      JsonSerializerSettings& settings);
        static ResultCode StoreTypeId(rapidjson::Value& output, Allocator& allocator, const Uuid& typeId, VQStd::string_view elementPath,
                                      const JsonSerializerSettings& settings);

        static JsonTypeSupport IsTypeSerializable(const Uuid& typeId, JsonSerializerSettings settings);

        //! Applies the patch to target in place; not transactional: a halted patch leaves earlier entries applied.
        static ResultCode ApplyPatch(rapidjson::Value& target, Allocator& allocator, const rapidjson::Value& patch, JsonMergeApproach approach,
                                     JsonApplyPatchSettings& settings);
        static ResultCode ApplyPatch(rapidjson::Value& target, Allocator& allocator, const rapidjson::Value& patch, JsonMergeApproach approach,
                                     const JsonApplyPatchSettings& settings);

        //! Output becomes a copy of source with the patch applied, or an empty object when the patch halts.
        static ResultCode ApplyPatch(rapidjson::Value& output, Allocator& allocator, const rapidjson::Value& source, const rapidjson::Value& patch,
                                     JsonMergeApproach approach, JsonApplyPatchSettings& settings);
        static ResultCode ApplyPatch(rapidjson::Value& output, Allocator& allocator, const rapidjson::Value& source, const rapidjson::Value& patch,
                                     JsonMergeApproach approach, const JsonApplyPatchSettings& settings);

        //! Writes into patch what turns source into target.
        static ResultCode CreatePatch(rapidjson::Value& patch, Allocator& allocator, const rapidjson::Value& source, const rapidjson::Value& target,
                                      JsonMergeApproach approach, JsonCreatePatchSettings& settings);
        static ResultCode CreatePatch(rapidjson::Value& patch, Allocator& allocator, const rapidjson::Value& source, const rapidjson::Value& target,
                                      JsonMergeApproach approach, const JsonCreatePatchSettings& settings);

        //! Replaces every "$import" directive of value by the file it names (see JsonImportResolver::ResolveImports).
        //! Settings without a callback come back unchanged.
        static ResultCode ResolveImports(rapidjson::Value& value, Allocator& allocator, JsonImportSettings& settings);

        //! Puts the directives the importer recorded back in place of the imported content, local edits carried as
        //! a patch in each; clears the settings' tracking flags, as restoring must not record.
        static ResultCode RestoreImports(rapidjson::Value& value, Allocator& allocator, JsonImportSettings& settings);

        //! Total order: null < false < true < object < array < string < number; objects ignore member order.
        static JsonSerializerCompareResult Compare(const rapidjson::Value& lhs, const rapidjson::Value& rhs);
        static JsonSerializerCompareResult CompareObject(const rapidjson::Value& lhs, const rapidjson::Value& rhs);
        static JsonSerializerCompareResult CompareArray(const rapidjson::Value& lhs, const rapidjson::Value& rhs);
        static JsonSerializerCompareResult CompareString(const rapidjson::Value& lhs, const rapidjson::Value& rhs);

        //! The issue callback used when a caller supplies none: warns about steps that did not simply complete.
        static ResultCode DefaultIssueReporter(VQStd::string& scratchBuffer, VQStd::string_view message, ResultCode result, VQStd::string_view path);
    };
} // namespace VQ
