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

#include <deque>

namespace VQ
{
    namespace Serialize
    {
        class ClassElement;
    }

    class JsonBaseContext
    {
    public:
        using ResultCode = JsonSerializationResult::ResultCode;
        using Result = JsonSerializationResult::Result;

        JsonBaseContext(JsonSerializationMetadata& metadata, const JsonSerializationResult::JsonIssueCallback& reporter,
                        StackedString::Format pathFormat, SerializeContext* serializeContext, JsonRegistrationContext* registrationContext);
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
        JsonSerializationMetadata& GetMetadata() { return m_metadata; }
        const JsonSerializationMetadata& GetMetadata() const { return m_metadata; }

    private:
        std::deque<JsonSerializationResult::JsonIssueCallback> m_reporters;
        StackedString m_path;
        JsonSerializationMetadata& m_metadata;
        SerializeContext* m_serializeContext;
        JsonRegistrationContext* m_registrationContext;
    };

    //! Puts a callback on top of the context's reporters for its lifetime.
    class ScopedContextReporter
    {
    public:
        ScopedContextReporter(JsonBaseContext& context, JsonSerializationResult::JsonIssueCallback callback);
        ~ScopedContextReporter();
        ScopedContextReporter(const ScopedContextReporter&) = delete;
        ScopedContextReporter& operator=(const ScopedContextReporter&) = delete;

    private:
        JsonBaseContext& m_context;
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
        JsonSerializerContext(JsonSerializerSettings& settings, rapidjson::Document::AllocatorType& allocator);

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
        explicit JsonDeserializerContext(JsonDeserializerSettings& settings);

        bool ShouldClearContainers() const { return m_clearContainers; }

    private:
        bool m_clearContainers;
    };

    class BaseJsonSerializer
    {
    public:
        VQ_RTTI(BaseJsonSerializer, "{7291FFDC-D339-40B5-BB26-EA067A327B21}")

        // Each flag also has a second name; both are in use by serializers.
        enum class OperationsFlags : u32
        {
            Default = 0,
            //! Load is called for an explicit default (an empty object) too.
            HandlesExplicitDefault = 1 << 0,
            ExplicitDefaultAlways = HandlesExplicitDefault,
            //! Load is called for an explicit default when the target was created for this load.
            InitializesNewInstance = 1 << 1,
            ExplicitDefaultOnNewInstance = InitializesNewInstance,
        };

        enum class ContinuationFlags : u32
        {
            None = 0,
            ThroughPointer = 1 << 0,
            ResolvePointer = ThroughPointer,
            CreateDefaultToCompare = 1 << 1,
            FreshDefault = CreateDefaultToCompare,
            AsNewInstance = 1 << 2,
            NewInstance = AsNewInstance,
            SkipCustomSerializer = 1 << 3,
            NoTypeSerializer = SkipCustomSerializer,
        };

        virtual ~BaseJsonSerializer() = default;

        //! Without an override a value loads and stores through its reflected class data, never through this serializer.
        virtual JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                                     JsonDeserializerContext& context);
        virtual JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                                      const Uuid& valueTypeId, JsonSerializerContext& context);
        virtual OperationsFlags GetOperationsFlags() const { return OperationsFlags::Default; }

        //! Loads a nested value as a top-level load would: the type's serializer or its class data, or through a pointer.
        static JsonSerializationResult::ResultCode ContinueLoading(void* object, const Uuid& typeId, const rapidjson::Value& value,
                                                                   JsonDeserializerContext& context, ContinuationFlags flags = ContinuationFlags::None);
        //! Stores a nested value as a top-level store would; through a pointer, or against a fresh default when asked.
        static JsonSerializationResult::ResultCode ContinueStoring(rapidjson::Value& output, const void* object, const void* defaultObject,
                                                                   const Uuid& typeId, JsonSerializerContext& context,
                                                                   ContinuationFlags flags = ContinuationFlags::None);
        //! Loads the named member of an object; a missing member leaves the target as it is (defaults used, nothing reported).
        static JsonSerializationResult::ResultCode ContinueLoadingFromJsonObjectField(void* object, const Uuid& typeId, const rapidjson::Value& value,
                                                                                      rapidjson::Value::StringRefType memberName,
                                                                                      JsonDeserializerContext& context,
                                                                                      ContinuationFlags flags = ContinuationFlags::None);
        //! Stores into the named member of an object (null becomes one); a member at its default is left out unless defaults are kept.
        //! The name is referenced, not copied.
        static JsonSerializationResult::ResultCode ContinueStoringToJsonObjectField(rapidjson::Value& output, rapidjson::Value::StringRefType memberName,
                                                                                    const void* object, const void* defaultObject, const Uuid& typeId,
                                                                                    JsonSerializerContext& context,
                                                                                    ContinuationFlags flags = ContinuationFlags::None);
        //! Reads "$type" of an object or the text of a string against the optional base type.
        static JsonSerializationResult::Result LoadTypeId(Uuid& typeId, const rapidjson::Value& input, JsonDeserializerContext& context,
                                                          const Uuid* baseTypeId = nullptr, bool* isExplicit = nullptr);

        //! Writes the JSON form of a type id, as "$type" members carry it.
        static JsonSerializationResult::Result StoreTypeId(rapidjson::Value& output, const Uuid& typeId, JsonSerializerContext& context);

        static ContinuationFlags AddFlags(ContinuationFlags lhs, ContinuationFlags rhs)
        {
            return static_cast<ContinuationFlags>(static_cast<u32>(lhs) | static_cast<u32>(rhs));
        }
        //! The flags with ThroughPointer added when the described element is held through a pointer.
        static ContinuationFlags FlagsForElement(const Serialize::ClassElement* element, ContinuationFlags flags = ContinuationFlags::None);

        //! Hands back a code that was already reported, without reporting it again.
        static JsonSerializationResult::Result PassOn(JsonSerializationResult::ResultCode code);

        //! Asserts and reports a load handed no target; callers return what it gives.
        static JsonSerializationResult::Result ReportMissingOutput(JsonDeserializerContext& context);

        //! The explicit default: an object without members.
        static rapidjson::Value GetExplicitDefault() { return rapidjson::Value(rapidjson::kObjectType); }
        static bool IsExplicitDefault(const rapidjson::Value& value) { return value.IsObject() && value.MemberCount() == 0; }
    };
} // namespace VQ
