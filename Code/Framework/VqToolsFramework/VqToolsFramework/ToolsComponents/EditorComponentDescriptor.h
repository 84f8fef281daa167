#pragma once
// The editor's half of an editor component class's descriptor: comparing two
// components of the class and pasting one over another, reached at the class's
// type id. Classes that declare static DoComponentsMatch or PasteOverComponent
// get them called; a class without them never matches and ignores a paste.

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/EBus/EBus.h>

#include <cstring>

namespace VqToolsFramework::Components
{
    class EditorComponentDescriptor : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::Uuid;

        virtual bool DoComponentsMatch(const VQ::Component* first, const VQ::Component* second) const = 0;
        virtual void PasteOverComponent(const VQ::Component* source, VQ::Component* destination) = 0;
        virtual bool SupportsPasteOver() const { return false; }

        virtual ~EditorComponentDescriptor() = default;
    };
    using EditorComponentDescriptorBus = VQ::EBus<EditorComponentDescriptor>;

    template<class T>
    class EditorComponentDescriptorDefault
        : public VQ::ComponentDescriptorDefault<T>
        , public EditorComponentDescriptorBus::Handler
    {
    public:
        EditorComponentDescriptorDefault() { EditorComponentDescriptorBus::Handler::BusConnect(T::RTTI_Type()); }
        ~EditorComponentDescriptorDefault() override { EditorComponentDescriptorBus::Handler::BusDisconnect(); }

        //! The descriptor already registered for T, a new one, or null when another class holds T's type id.
        static VQ::ComponentDescriptor* CreateDescriptor()
        {
            if (VQ::ComponentDescriptor* registered = VQ::FindComponentDescriptor(T::RTTI_Type()))
            {
                const char* registeredName = registered->GetName() ? registered->GetName() : "";
                if (std::strcmp(registeredName, T::RTTI_TypeName()) == 0)
                {
                    return registered;
                }
                VQ::Internal::ReportDuplicateComponentUuid(T::RTTI_Type(), registeredName, T::RTTI_TypeName());
                return nullptr;
            }
            return new EditorComponentDescriptorDefault<T>();
        }

        bool DoComponentsMatch(const VQ::Component* first, const VQ::Component* second) const override
        {
            const T* firstOfClass = As(first);
            if (!firstOfClass)
            {
                VQ_Assert(false, "Used the wrong descriptor to check if components match");
                return false;
            }
            const T* secondOfClass = As(second);
            if (!secondOfClass)
            {
                return false;
            }
            if constexpr (requires { T::DoComponentsMatch(firstOfClass, secondOfClass); })
            {
                return T::DoComponentsMatch(firstOfClass, secondOfClass);
            }
            else
            {
                return false;
            }
        }

        void PasteOverComponent(const VQ::Component* source, VQ::Component* destination) override
        {
            const T* sourceOfClass = As(source);
            if (!sourceOfClass)
            {
                VQ_Assert(false, "Used the wrong descriptor to attempt a paste over operation");
                return;
            }
            T* destinationOfClass = As(destination);
            if (!destinationOfClass)
            {
                return;
            }
            if constexpr (requires { T::PasteOverComponent(sourceOfClass, destinationOfClass); })
            {
                T::PasteOverComponent(sourceOfClass, destinationOfClass);
            }
        }

    private:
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
