#pragma once
// Loads objects from RapidJSON values, driven by their reflection: the
// serializer registered for the type, else the type's generic serializer,
// enums, or the class data field by field (names match case-insensitively).
// Fields held through a pointer are resolved from "$type" first, creating
// the object when needed and discarding a created one that did not load.

#include <VqCore/Serialization/Json/BaseJsonSerializer.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ
{
    namespace Serialize
    {
        struct BaseWalkStep;
    }

    class JsonDeserializer
    {
    public:
        using ResultCode = JsonSerializationResult::ResultCode;
        using ClassData = SerializeContext::ClassData;
        using ClassElement = SerializeContext::ClassElement;

        enum class UseTypeDeserializer { No, Yes };

        enum class TypeIdSource : u8
        {
            FromJson = 0,
            FromDeclaredType = 1,
            NotFound = 2,
            Ambiguous = 3,
        };

        struct TypeIdLookup
        {
            Uuid m_typeId;
            TypeIdSource m_source = TypeIdSource::NotFound;
        };

        struct ElementLookup
        {
            void* m_address = nullptr;
            const ClassElement* m_element = nullptr;
            bool m_found = false;
        };

        static ResultCode Load(void* object, const Uuid& typeId, const rapidjson::Value& value, bool isNewInstance, UseTypeDeserializer custom,
                               JsonDeserializerContext& context);
        static ResultCode LoadToPointer(void* pointerSlot, const Uuid& typeId, const rapidjson::Value& value, UseTypeDeserializer custom,
                                        JsonDeserializerContext& context);
        static ResultCode LoadWithClassElement(void* object, const rapidjson::Value& value, const ClassElement& classElement,
                                               JsonDeserializerContext& context);
        static ResultCode LoadClass(void* object, const ClassData& classData, const rapidjson::Value& value, JsonDeserializerContext& context);
        static ResultCode LoadEnum(void* object, const ClassData& classData, const rapidjson::Value& value, JsonDeserializerContext& context);

        //! True when the slot now points at the object the value is to be loaded into; otherwise status says why not.
        static bool ResolvePointer(void* pointerSlot, Uuid& objectType, ResultCode& status, const rapidjson::Value& value, const IRttiHelper& rtti,
                                   JsonDeserializerContext& context);
        static TypeIdLookup LoadTypeIdFromJsonObject(const rapidjson::Value& value, const IRttiHelper& rtti, JsonDeserializerContext& context);
        static TypeIdLookup LoadTypeIdFromJsonString(const rapidjson::Value& value, const IRttiHelper* baseRtti, JsonDeserializerContext& context);
        static JsonSerializationResult::Result LoadTypeId(Uuid& typeId, const rapidjson::Value& value, JsonDeserializerContext& context,
                                                          const Uuid* baseTypeId = nullptr, bool* isExplicit = nullptr);

        static bool IsExplicitDefault(const rapidjson::Value& value) { return BaseJsonSerializer::IsExplicitDefault(value); }
        static ResultCode DeserializerDefaultCheck(BaseJsonSerializer& serializer, void* object, const Uuid& typeId, const rapidjson::Value& value,
                                                   bool isNewInstance, JsonDeserializerContext& context);
        //! Both look through the bases as well; below is the way through the bases that led to classData.
        static ElementLookup FindElementByNameCrc(const SerializeContext& serializeContext, void* object, const ClassData& classData, u32 nameCrc,
                                                  const Serialize::BaseWalkStep* below = nullptr);
        static size_t CountElements(const SerializeContext& serializeContext, const ClassData& classData,
                                    const Serialize::BaseWalkStep* below = nullptr);
    };
} // namespace VQ
