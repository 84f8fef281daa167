#pragma once
// The attribute a script component's property carries when the script gave
// an instance of a registered class: it owns a copy of that instance as a
// dynamic serializable field, and shows it to the document property editor in
// its JSON form.

#include <VqCore/RTTI/Attribute.h>
#include <VqCore/Serialization/DynamicSerializableField.h>

namespace VQ::Edit
{
    class AttributeDynamicScriptValue : public Attribute
    {
    public:
        VQ_RTTI(AttributeDynamicScriptValue, "{534A5EA0-18EC-4B21-BAF4-6E982C2F3BE4}", Attribute)
        VQ_CLASS_ALLOCATOR(AttributeDynamicScriptValue, SystemAllocator)

        //! Copies the field's object through the application's serialize context.
        explicit AttributeDynamicScriptValue(const DynamicSerializableField& value);
        //! Destroys the copy.
        ~AttributeDynamicScriptValue() override;

        const DynamicSerializableField& GetValue() const { return m_value; }
        template<class T>
        const T* Get() const
        {
            return m_value.Get<T>();
        }

        //! The held object's JSON form; the default form when it has none or nothing is held.
        Dom::Value GetAsDomValue(const PointerObject& instance) override;

    private:
        DynamicSerializableField m_value;
    };
} // namespace VQ::Edit
