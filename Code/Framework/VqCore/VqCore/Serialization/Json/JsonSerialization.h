#pragma once
// Public face of the JSON serialization: static functions that compare JSON
// values and patch them, with the settings records of those operations. Each
// entry point supplies a default issue callback when the caller gives none.

#include <VqCore/Serialization/Json/JsonSerializationMetadata.h>
#include <VqCore/Serialization/Json/JsonSerializationResult.h>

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

        //! Total order: null < false < true < object < array < string < number; objects ignore member order.
        static JsonSerializerCompareResult Compare(const rapidjson::Value& lhs, const rapidjson::Value& rhs);
        static JsonSerializerCompareResult CompareObject(const rapidjson::Value& lhs, const rapidjson::Value& rhs);
        static JsonSerializerCompareResult CompareArray(const rapidjson::Value& lhs, const rapidjson::Value& rhs);
        static JsonSerializerCompareResult CompareString(const rapidjson::Value& lhs, const rapidjson::Value& rhs);

        //! The issue callback used when a caller supplies none: warns about steps that did not simply complete.
        static ResultCode DefaultIssueReporter(VQStd::string& scratchBuffer, VQStd::string_view message, ResultCode result, VQStd::string_view path);
    };
} // namespace VQ
