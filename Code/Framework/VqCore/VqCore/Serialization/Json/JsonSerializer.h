#pragma once
// Stores objects in memory as RapidJSON values, driven by their reflection:
// a registered serializer first, then enums, then the class data field by
// field. Only what differs from a default instance is written unless the
// context keeps defaults; polymorphic pointees carry "$type" first.

#include <VqCore/Serialization/Json/BaseJsonSerializer.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ
{
    class JsonSerializer
    {
    public:
        using ResultCode = JsonSerializationResult::ResultCode;
        using ClassData = SerializeContext::ClassData;
        using ClassElement = SerializeContext::ClassElement;

        enum class StoreTypeId { No, Yes };
        enum class UseTypeSerializer { No, Yes };
        enum class PointerResolution { Handled, StoreNull, StoreObject };

        //! A default instance made by the serialize context inside an any, or else through the class's
        //! factory (types that cannot be copied have no any form); destroyed with the holder.
        class DefaultInstance
        {
        public:
            DefaultInstance() = default;
            ~DefaultInstance() { Reset(); }
            DefaultInstance(const DefaultInstance&) = delete;
            DefaultInstance& operator=(const DefaultInstance&) = delete;

            bool Create(SerializeContext* serializeContext, const ClassData& classData);
            void Reset();
            void* Get() const { return m_instance; }

        private:
            VQStd::any m_held;
            Serialize::IObjectFactory* m_factory = nullptr;
            void* m_instance = nullptr;
        };

        static ResultCode Store(rapidjson::Value& output, const void* object, const void* defaultObject, const Uuid& typeId,
                                UseTypeSerializer custom, JsonSerializerContext& context);
        static ResultCode StoreFromPointer(rapidjson::Value& output, const void* object, const void* defaultObject, const Uuid& typeId,
                                           UseTypeSerializer custom, JsonSerializerContext& context);
        static ResultCode StoreWithClassData(rapidjson::Value& output, const void* object, const void* defaultObject, const ClassData& classData,
                                             StoreTypeId storeTypeId, UseTypeSerializer custom, JsonSerializerContext& context);
        static ResultCode StoreWithClassDataFromPointer(rapidjson::Value& output, const void* object, const void* defaultObject,
                                                        const ClassData& classData, UseTypeSerializer custom, JsonSerializerContext& context);
        static ResultCode StoreWithClassElement(rapidjson::Value& parentValue, const void* object, const void* defaultObject,
                                                const ClassElement& classElement, JsonSerializerContext& context);
        //! viaBase: the object is a base class part of the object stored before it.
        static ResultCode StoreClass(rapidjson::Value& output, const void* object, const void* defaultObject, const ClassData& classData,
                                     JsonSerializerContext& context, bool viaBase = false);
        static ResultCode StoreEnum(rapidjson::Value& output, const void* object, const void* defaultObject, const ClassData& classData,
                                    JsonSerializerContext& context);
        template<class T>
        static JsonSerializationResult::Result StoreUnderlyingEnumType(rapidjson::Value& output, const T& value, const T* defaultValue,
                                                                       const ClassData& classData, JsonSerializerContext& context);

        static ResultCode StoreTypeName(rapidjson::Value& output, const Uuid& typeId, JsonSerializerContext& context);
        static rapidjson::Value StoreTypeName(const ClassData& classData, const Uuid& typeId, JsonSerializerContext& context);
        static ResultCode InsertTypeId(rapidjson::Value& output, const ClassData& classData, JsonSerializerContext& context);

        static PointerResolution ResolvePointer(ResultCode& status, StoreTypeId& storeTypeId, const void*& object, const void*& defaultObject,
                                                DefaultInstance& defaultStorage, const ClassData*& classData, const IRttiHelper& rtti,
                                                JsonSerializerContext& context);

        static rapidjson::Value GetExplicitDefault() { return rapidjson::Value(rapidjson::kObjectType); }
    };
} // namespace VQ
