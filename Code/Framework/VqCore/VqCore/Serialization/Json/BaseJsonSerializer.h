#pragma once
// The context of one JSON load or store (its contexts, its element path and
// its stack of issue callbacks) and the base class of every per-type JSON
// serializer. Serializers report through the context and return its Result.

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/StackedString.h>

#include <rapidjson/document.h>

namespace VQ
{
    class JsonBaseContext
    {
    public:
        using ResultCode = JsonSerializationResult::ResultCode;
        using Result = JsonSerializationResult::Result;

        JsonBaseContext(SerializeContext* serializeContext, JsonRegistrationContext* registrationContext, StackedString::Format pathFormat,
                        const JsonSerializationResult::JsonIssueCallback& reporter);
        virtual ~JsonBaseContext() = default;
        JsonBaseContext(const JsonBaseContext&) = delete;
        JsonBaseContext& operator=(const JsonBaseContext&) = delete;

        //! Hands message, code and the current path to the innermost callback; keeps the code it returns.
        Result Report(JsonSerializationResult::Tasks task, JsonSerializationResult::Outcomes outcome, VQStd::string_view message) const;
        Result Report(ResultCode result, VQStd::string_view message) const;

        void PushReporter(JsonSerializationResult::JsonIssueCallback callback);
        void PopReporter();
        const JsonSerializationResult::JsonIssueCallback& GetReporter() const;

        void PushPath(VQStd::string_view piece) { m_path.Push(piece); }
        void PushPath(size_t index) { m_path.Push(index); }
        void PopPath() { m_path.Pop(); }
        const StackedString& GetPath() const { return m_path; }

        SerializeContext* GetSerializeContext() const { return m_serializeContext; }
        JsonRegistrationContext* GetRegistrationContext() const { return m_registrationContext; }

    private:
        VQStd::vector<JsonSerializationResult::JsonIssueCallback> m_reporters;
        StackedString m_path;
        SerializeContext* m_serializeContext;
        JsonRegistrationContext* m_registrationContext;
    };

    //! Pushes one piece onto the context's path for its lifetime.
    class ScopedContextPath
    {
    public:
        ScopedContextPath(JsonBaseContext& context, VQStd::string_view piece);
        ScopedContextPath(JsonBaseContext& context, size_t index);
        ~ScopedContextPath();
        ScopedContextPath(const ScopedContextPath&) = delete;
        ScopedContextPath& operator=(const ScopedContextPath&) = delete;

    private:
        JsonBaseContext& m_context;
    };

    //! The context of one store; its path is dotted.
    class JsonSerializerContext : public JsonBaseContext
    {
    public:
        JsonSerializerContext(const JsonSerializerSettings& settings, rapidjson::Document::AllocatorType& allocator);

        bool ShouldKeepDefaults() const { return m_keepDefaults; }
        rapidjson::Document::AllocatorType& GetJsonAllocator() const { return m_allocator; }

    private:
        rapidjson::Document::AllocatorType& m_allocator;
        bool m_keepDefaults;
    };

    //! The context of one load; its path is a JSON Pointer.
    class JsonDeserializerContext : public JsonBaseContext
    {
    public:
        explicit JsonDeserializerContext(const JsonDeserializerSettings& settings);

        bool ShouldClearContainers() const { return m_clearContainers; }

    private:
        bool m_clearContainers;
    };

    class BaseJsonSerializer
    {
    public:
        VQ_RTTI(BaseJsonSerializer, "{7291FFDC-D339-40B5-BB26-EA067A327B21}")

        enum class OperationsFlags : u32
        {
            Default = 0,
            //! Load is called for an explicit default (an empty object) too.
            HandlesExplicitDefault = 1 << 0,
            //! Load is called for an explicit default when the target was created for this load.
            InitializesNewInstance = 1 << 1,
        };

        enum class ContinuationFlags : u32
        {
            None = 0,
            ThroughPointer = 1 << 0,
            CreateDefaultToCompare = 1 << 1,
            AsNewInstance = 1 << 2,
            SkipCustomSerializer = 1 << 3,
        };

        virtual ~BaseJsonSerializer() = default;

        virtual JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                                     JsonDeserializerContext& context) = 0;
        virtual JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                                      const Uuid& valueTypeId, JsonSerializerContext& context) = 0;
        virtual OperationsFlags GetOperationsFlags() const { return OperationsFlags::Default; }

        //! Loads a nested value as a top-level load would: the type's serializer or its class data, or through a pointer.
        static JsonSerializationResult::ResultCode ContinueLoading(void* object, const Uuid& typeId, const rapidjson::Value& value,
                                                                   JsonDeserializerContext& context, ContinuationFlags flags = ContinuationFlags::None);
        //! Stores a nested value as a top-level store would; through a pointer, or against a fresh default when asked.
        static JsonSerializationResult::ResultCode ContinueStoring(rapidjson::Value& output, const void* object, const void* defaultObject,
                                                                   const Uuid& typeId, JsonSerializerContext& context,
                                                                   ContinuationFlags flags = ContinuationFlags::None);
        //! Reads "$type" of an object or the text of a string against the optional base type.
        static JsonSerializationResult::Result LoadTypeId(Uuid& typeId, const rapidjson::Value& input, JsonDeserializerContext& context,
                                                          const Uuid* baseTypeId = nullptr, bool* isExplicit = nullptr);

        //! Writes the JSON form of a type id, as "$type" members carry it.
        static JsonSerializationResult::Result StoreTypeId(rapidjson::Value& output, const Uuid& typeId, JsonSerializerContext& context);
        //! Stores a nested value as member `name` of the output object; a value equal to its default is left out unless defaults are kept.
        static JsonSerializationResult::ResultCode ContinueStoringToJsonObjectField(rapidjson::Value& output, VQStd::string_view name,
                                                                                    const void* object, const void* defaultObject,
                                                                                    const Uuid& typeId, JsonSerializerContext& context,
                                                                                    ContinuationFlags flags = ContinuationFlags::None);
        //! Loads member `name` of the input object into the object; a missing member leaves the object as it is (defaults used).
        static JsonSerializationResult::ResultCode ContinueLoadingFromJsonObjectField(void* object, const Uuid& typeId,
                                                                                      const rapidjson::Value& value, VQStd::string_view name,
                                                                                      JsonDeserializerContext& context,
                                                                                      ContinuationFlags flags = ContinuationFlags::None);

        //! Asserts and reports a load handed no target; callers return what it gives.
        static JsonSerializationResult::Result ReportMissingOutput(JsonDeserializerContext& context);

        //! The explicit default: an object without members.
        static rapidjson::Value GetExplicitDefault() { return rapidjson::Value(rapidjson::kObjectType); }
        static bool IsExplicitDefault(const rapidjson::Value& value) { return value.IsObject() && value.MemberCount() == 0; }
    };
} // namespace VQ
