#include <VqCore/Serialization/Json/RegistrationContext.h>

#include <VqCore/Debug/Report.h>

#include <iterator>

namespace VQ
{
    JsonRegistrationContext::SerializerBuilder::SerializerBuilder(JsonRegistrationContext* context, SerializerMap::const_iterator serializer)
        : m_context(context)
        , m_serializer(serializer)
    {
    }

    JsonRegistrationContext::SerializerBuilder* JsonRegistrationContext::SerializerBuilder::HandlesTypeId(const Uuid& typeId, bool overwriteExisting)
    {
        if (m_context->IsRemovingReflection())
        {
            // Removing the serializer took every type mapped to it along. Whatever this type maps to now belongs to
            // another serializer, the one that kept it when this one's claim was refused: its mapping stays.
            return this;
        }
        if (m_serializer == m_context->m_jsonSerializers.end())
        {
            return this;
        }
        BaseJsonSerializer* serializer = m_serializer->second.get();
        if (typeId.IsNull())
        {
            VQ_Assert(false, "Could not register Json serializer %s. Its Uuid is null.", serializer->RTTI_GetTypeName());
            return this;
        }
        if (overwriteExisting)
        {
            m_context->m_handledTypesMap[typeId] = serializer;
            return this;
        }
        const auto [existing, inserted] = m_context->m_handledTypesMap.try_emplace(typeId, serializer);
        if (!inserted)
        {
            VQ_Assert(false, "Couldn't register Json serializer %s. Another serializer (%s) has already been registered for the same Uuid (%s).",
                      serializer->RTTI_GetTypeName(), existing->second->RTTI_GetTypeName(), typeId.ToFixedString().c_str());
        }
        return this;
    }

    JsonRegistrationContext::~JsonRegistrationContext()
    {
        VQ_Assert(m_jsonSerializers.empty(),
                  "JsonRegistrationContext is being destroyed without unreflecting all serializers. Check your reflection functions.");
        VQ_Assert(m_handledTypesMap.empty(),
                  "JsonRegistrationContext is being destroyed without unreflecting all serializers. Check your reflection functions.");
        // The borrowed pointers go before the serializers they point to.
        m_handledTypesMap.clear();
        m_jsonSerializers.clear();
    }

    JsonRegistrationContext::SerializerBuilder JsonRegistrationContext::AddSerializer(const Uuid& typeId,
                                                                                      std::unique_ptr<BaseJsonSerializer> (*create)())
    {
        if (m_jsonSerializers.contains(typeId))
        {
            VQ_Assert(false, "Duplicate Serializer registered with typeid %s", typeId.ToFixedString().c_str());
        }
        // On a duplicate the map keeps the first instance and the new one is destroyed.
        const auto [entry, inserted] = m_jsonSerializers.emplace(typeId, create());
        (void)inserted;
        return SerializerBuilder(this, entry);
    }

    JsonRegistrationContext::SerializerBuilder JsonRegistrationContext::RemoveSerializer(const Uuid& typeId)
    {
        const auto found = m_jsonSerializers.find(typeId);
        if (found == m_jsonSerializers.end())
        {
            VQ_Assert(false, "Attempting to unregister a serializer that has not been registered yet with typeid %s", typeId.ToFixedString().c_str());
            return SerializerBuilder(this, m_jsonSerializers.end());
        }
        // The types it handled borrow the instance destroyed here: a removal that does not name them all (a
        // Reflect function whose remove pass skips a HandlesTypeId) must not leave them pointing at freed memory.
        const BaseJsonSerializer* removed = found->second.get();
        for (auto handled = m_handledTypesMap.begin(); handled != m_handledTypesMap.end();)
        {
            handled = handled->second == removed ? m_handledTypesMap.erase(handled) : std::next(handled);
        }
        m_jsonSerializers.erase(found);
        return SerializerBuilder(this, m_jsonSerializers.end());
    }

    BaseJsonSerializer* JsonRegistrationContext::GetSerializerForType(const Uuid& typeId) const
    {
        const auto found = m_handledTypesMap.find(typeId);
        return found == m_handledTypesMap.end() ? nullptr : found->second;
    }

    BaseJsonSerializer* JsonRegistrationContext::GetSerializerForSerializerType(const Uuid& serializerTypeId) const
    {
        const auto found = m_jsonSerializers.find(serializerTypeId);
        return found == m_jsonSerializers.end() ? nullptr : found->second.get();
    }
} // namespace VQ
