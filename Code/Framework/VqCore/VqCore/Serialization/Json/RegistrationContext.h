#pragma once
// The registry that answers which JSON serializer handles a type. It is a
// reflection context: Reflect functions register serializer classes and the
// types they handle, and the same code run in remove mode unregisters them.
// Lookups are by exact type id; callers try a type's generic id themselves.

#include <VqCore/RTTI/ReflectContext.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>
#include <VqCore/std/containers.h>

#include <memory>

namespace VQ
{
    class JsonRegistrationContext final : public ReflectContext
    {
    public:
        VQ_RTTI(JsonRegistrationContext, "{746D6AC0-F392-4505-B05E-134F0B1FBE61}", ReflectContext)

        using SerializerMap = VQStd::unordered_map<Uuid, std::unique_ptr<BaseJsonSerializer>>;
        using HandledTypesMap = VQStd::unordered_map<Uuid, BaseJsonSerializer*>;

        class SerializerBuilder
        {
        public:
            SerializerBuilder(JsonRegistrationContext* context, SerializerMap::const_iterator serializer);

            SerializerBuilder* HandlesTypeId(const Uuid& typeId, bool overwriteExisting = false);
            SerializerBuilder* operator->() { return this; }

        private:
            JsonRegistrationContext* m_context;
            SerializerMap::const_iterator m_serializer;
        };

        JsonRegistrationContext() = default;
        ~JsonRegistrationContext() override;

        template<class T>
        SerializerBuilder Serializer()
        {
            static_assert(std::is_base_of_v<BaseJsonSerializer, T>, "A JSON serializer derives from BaseJsonSerializer.");
            const Uuid typeId = T::RTTI_Type();
            if (IsRemovingReflection())
            {
                return RemoveSerializer(typeId);
            }
            return AddSerializer(typeId, [] { return std::unique_ptr<BaseJsonSerializer>(new T()); });
        }

        const SerializerMap& GetRegisteredSerializers() const { return m_jsonSerializers; }
        BaseJsonSerializer* GetSerializerForType(const Uuid& typeId) const;
        BaseJsonSerializer* GetSerializerForSerializerType(const Uuid& serializerTypeId) const;

    private:
        SerializerBuilder AddSerializer(const Uuid& typeId, std::unique_ptr<BaseJsonSerializer> (*create)());
        SerializerBuilder RemoveSerializer(const Uuid& typeId);

        SerializerMap m_jsonSerializers;
        HandledTypesMap m_handledTypesMap;
    };
} // namespace VQ
