#pragma once
// The data container of VQStd::any: an any holds at most one element, the
// object in it, whose type is only known at run time. Reading an element
// makes an object of the stored type through the serialize context it was
// made for, so one adapter serves one context.

#include <VqCore/Serialization/ClassData.h>

namespace VQ::Serialize
{
    class VQStdAnyContainer : public IDataContainer
    {
    public:
        explicit VQStdAnyContainer(SerializeContext& context);

        //! Answers with an element of no particular type, since the element type of an any varies
        //! from one object to the next; the type of a stored element comes from its data element.
        const ClassElement* GetElementByNameCrc(u32 nameCrc) const override;
        bool GetElementFromDataElement(const DataElement& dataElement, ClassElement& classElement) const override;
        void EnumElements(void* instance, const ElementCB& callback) override;
        void EnumTypes(const ElementTypeCB&) override {}
        std::size_t Size(void* instance) const override;
        std::size_t Capacity(void*) const override { return 1; }
        bool IsStableElements() const override { return true; }
        bool IsFixedSize() const override { return false; }
        bool IsFixedCapacity() const override { return true; }
        bool IsSmartPointer() const override { return false; }
        bool CanAccessElementsByIndex() const override { return false; }
        //! Replaces the content with a new object of the element's type.
        void* ReserveElement(void* instance, const ClassElement* classElement) override;
        void* GetElementByIndex(void* instance, const ClassElement* classElement, std::size_t index) override;
        void StoreElement(void*, void*) override {}
        bool RemoveElement(void* instance, const void* element, SerializeContext* context) override;
        std::size_t RemoveElements(void* instance, const void** elements, std::size_t numElements, SerializeContext* context) override;
        void ClearElements(void* instance, SerializeContext* context) override;

    private:
        void Describe(ClassElement& element, const Uuid& typeId) const;

        SerializeContext& m_context;
        // Never written after construction: loads on several threads share the adapter of their context.
        ClassElement m_untypedElement;
    };

    //! Reflects VQStd::any with its factory and an adapter owned by the context, and its edit entry
    //! when the context has an edit context.
    void ReflectAny(SerializeContext& context);
} // namespace VQ::Serialize
