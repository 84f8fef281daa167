#pragma once
// The editor's half of an editor component class's descriptor: comparing two
// components of the class and pasting one over another, reached at the class's
// type id. A class may declare static DoComponentsMatch(const T*, const T*)
// and PasteOverComponent(const T*, T*); without a comparison any two
// components of the class match, and without a paste-over a paste does nothing
// and CanPasteOver answers false.

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Memory/SystemAllocator.h>

namespace VqToolsFramework::Components
{
    //! One handler per component type id, like the component descriptor bus.
    class EditorComponentDescriptor : public VQ::ComponentDescriptorBusTraits
    {
    public:
        virtual bool DoComponentsMatch(const VQ::Component* first, const VQ::Component* other) const = 0;
        virtual void PasteOverComponent(const VQ::Component* source, VQ::Component* destination) = 0;
        //! Whether PasteOverComponent can change a destination at all.
        virtual bool CanPasteOver() const = 0;
        virtual EditorComponentDescriptor* GetEditorDescriptor() { return this; }

        virtual ~EditorComponentDescriptor() = default;
    };
    using EditorComponentDescriptorBus = VQ::EBus<EditorComponentDescriptor>;

    template<class T>
    class EditorComponentDescriptorDefault
        : public VQ::ComponentDescriptorDefault<T>
        , public EditorComponentDescriptorBus::Handler
    {
    public:
        VQ_CLASS_ALLOCATOR(EditorComponentDescriptorDefault, VQ::SystemAllocator)

        EditorComponentDescriptorDefault() { EditorComponentDescriptorBus::Handler::BusConnect(T::RTTI_Type()); }
        ~EditorComponentDescriptorDefault() override { EditorComponentDescriptorBus::Handler::BusDisconnect(); }

        //! The descriptor already registered for T, a new one, or null when another class holds T's type id.
        static VQ::ComponentDescriptor* CreateDescriptor() { return VQ::CreateComponentDescriptorOf<EditorComponentDescriptorDefault<T>, T>(); }

        bool DoComponentsMatch(const VQ::Component* first, const VQ::Component* other) const override
        {
            const T* firstOfClass = As(first);
            VQ_Assert(firstOfClass, "Used the wrong descriptor to check if components match");
            const T* otherOfClass = As(other);
            if (!otherOfClass)
            {
                return false;
            }
            if constexpr (HasOwnComparison)
            {
                return firstOfClass && T::DoComponentsMatch(firstOfClass, otherOfClass);
            }
            else
            {
                return true;
            }
        }

        void PasteOverComponent(const VQ::Component* source, VQ::Component* destination) override
        {
            const T* sourceOfClass = As(source);
            VQ_Assert(sourceOfClass, "Used the wrong descriptor to attempt a paste over operation");
            T* destinationOfClass = As(destination);
            if constexpr (HasOwnPasteOver)
            {
                if (sourceOfClass && destinationOfClass)
                {
                    T::PasteOverComponent(sourceOfClass, destinationOfClass);
                }
            }
        }

        bool CanPasteOver() const override { return HasOwnPasteOver; }

    private:
        static constexpr bool HasOwnComparison = requires(const T* a, const T* b) { T::DoComponentsMatch(a, b); };
        static constexpr bool HasOwnPasteOver = requires(const T* source, T* destination) { T::PasteOverComponent(source, destination); };

        static const T* As(const VQ::Component* component)
        {
            return component ? static_cast<const T*>(component->RTTI_AddressOf(T::RTTI_Type())) : nullptr;
        }
        static T* As(VQ::Component* component)
        {
            return component ? static_cast<T*>(component->RTTI_AddressOf(T::RTTI_Type())) : nullptr;
        }
    };
} // namespace VqToolsFramework::Components

//! Inside an editor component class body: VQ_COMPONENT with the editor's descriptor.
#define VQ_EDITOR_COMPONENT(ClassName, UuidString, ...)                                                     \
    VQ_RTTI(ClassName, UuidString __VA_OPT__(, ) __VA_ARGS__)                                               \
    VQ_CLASS_ALLOCATOR(ClassName, ::VQ::ComponentAllocator)                                                 \
    static ::VQ::ComponentDescriptor* CreateDescriptor()                                                    \
    {                                                                                                       \
        return ::VqToolsFramework::Components::EditorComponentDescriptorDefault<ClassName>::CreateDescriptor(); \
    }
