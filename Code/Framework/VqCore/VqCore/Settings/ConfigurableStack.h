#pragma once
// An ordered list of named entries, each a shared pointer to one polymorphic
// element type, read from JSON only. Settings describe a stack as an array
// (entries named "0", "1", ...) or as an object whose members are appended,
// or placed in front of or behind an entry named by "$stack_before" or
// "$stack_after"; later settings layers add to what earlier ones loaded.
// Names need not be unique: look-ups take the first match.

#include <VqCore/RTTI/ContainerTypeInfo.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ConfigurableStackInterface
    {
    public:
        enum class InsertPosition
        {
            Before = 0,
            After = 1,
        };

        virtual ~ConfigurableStackInterface() = default;

        //! The type id of an entry's value: a shared pointer to the element type.
        virtual Uuid GetEntryType() = 0;
        //! Appends an entry with an empty pointer; the address stays valid until the next change.
        virtual void* AddEntry(VQStd::string name) = 0;
        //! Inserts next to the first entry named target; null, and no change, when there is none.
        virtual void* InsertEntry(VQStd::string name, VQStd::string_view target, InsertPosition position) = 0;
    };

    template<class StackBaseType>
    class ConfigurableStack final : public ConfigurableStackInterface
    {
    public:
        VQ_TYPE_INFO_TEMPLATE(ConfigurableStack, "{0A3D2038-6E6A-4EFD-A1B4-F30D947E21B1}", StackBaseType)

        using NodeValue = VQStd::shared_ptr<StackBaseType>;
        using Node = VQStd::pair<VQStd::string, NodeValue>;
        using NodeContainer = VQStd::vector<Node>;

        Uuid GetEntryType() override { return VqTypeInfo<NodeValue>::Uuid(); }

        void* AddEntry(VQStd::string name) override
        {
            Grow();
            return &m_nodes.emplace_back(std::move(name), NodeValue{}).second;
        }

        void* InsertEntry(VQStd::string name, VQStd::string_view target, InsertPosition position) override
        {
            for (auto it = m_nodes.begin(); it != m_nodes.end(); ++it)
            {
                if (VQStd::string_view(it->first) == target)
                {
                    const std::size_t index = static_cast<std::size_t>(it - m_nodes.begin()) + (position == InsertPosition::After ? 1 : 0);
                    Grow();
                    return &m_nodes.emplace(m_nodes.begin() + static_cast<std::ptrdiff_t>(index), std::move(name), NodeValue{})->second;
                }
            }
            return nullptr;
        }

        auto begin() { return m_nodes.begin(); }
        auto end() { return m_nodes.end(); }
        auto begin() const { return m_nodes.begin(); }
        auto end() const { return m_nodes.end(); }
        std::size_t size() const { return m_nodes.size(); }
        bool empty() const { return m_nodes.empty(); }

    private:
        //! Grows by half the size, at least by one, when full.
        void Grow()
        {
            if (m_nodes.size() == m_nodes.capacity())
            {
                m_nodes.reserve(m_nodes.size() + std::max<std::size_t>(m_nodes.size() / 2, 1));
            }
        }

        NodeContainer m_nodes;
    };

    //! Reads every configurable stack through its interface; stacks are never written out.
    class JsonConfigurableStackSerializer : public BaseJsonSerializer
    {
    public:
        VQ_RTTI(JsonConfigurableStackSerializer, "{45A31805-9058-41A9-B1A3-71E2CB4D9237}", BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonConfigurableStackSerializer, SystemAllocator)

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override;
        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override;

    private:
        JsonSerializationResult::Result LoadFromArray(ConfigurableStackInterface& stack, const rapidjson::Value& inputValue,
                                                      JsonDeserializerContext& context);
        JsonSerializationResult::Result LoadFromObject(ConfigurableStackInterface& stack, const rapidjson::Value& inputValue,
                                                       JsonDeserializerContext& context);
    };
} // namespace VQ
