#pragma once
// The descriptor of a component type: the one object per type, connected to
// ComponentDescriptorBus at the type's id, that creates components of the
// type, reflects it and declares the services it provides, depends on,
// requires and excludes. Finding a type's descriptor is asking the bus at the
// type id for GetDescriptor; a null answer means that the type has none.
//
// Service lists are appended to, never cleared: callers clear them first. The
// instance argument lets a descriptor answer for one component (a wrapper
// answers for the type it wraps); it may be null.

#include <VqCore/Component/Component.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/EBus/EBus.h>

#include <cstring>
#include <mutex>

namespace VQ
{
    struct ComponentDescriptorBusTraits : EBusTraits
    {
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Single;
        using BusIdType = Uuid;
        using MutexType = std::recursive_mutex;
    };

    class ComponentDescriptor
    {
    public:
        using DependencyArrayType = VQStd::vector<ComponentServiceType>;
        using StringWarningArray = VQStd::vector<VQStd::string>;

        //! Leaves no module holding the descriptor once it is gone (see Module).
        virtual ~ComponentDescriptor();

        virtual Component* CreateComponent() = 0;
        virtual const char* GetName() const = 0;
        virtual Uuid GetUuid() const = 0;
        virtual void Reflect(ReflectContext* context) const = 0;

        virtual void GetProvidedServices(DependencyArrayType& provided, const Component* instance) const;
        virtual void GetDependentServices(DependencyArrayType& dependent, const Component* instance) const;
        virtual void GetRequiredServices(DependencyArrayType& required, const Component* instance) const;
        virtual void GetIncompatibleServices(DependencyArrayType& incompatible, const Component* instance) const;

        //! Appends what users should be told about this instance, e.g. why it cannot work as configured.
        virtual void CollectWarnings(StringWarningArray& /*warnings*/, const Component* /*instance*/) const {}

        virtual ComponentDescriptor* GetDescriptor() { return this; }
        //! Gives back one use; the last unregisters from the component application when there is one, then
        //! destroys the descriptor.
        virtual void ReleaseDescriptor();

        //! A class's CreateDescriptor hands out the registered descriptor again (two modules listing the same
        //! component type share it); each holder releases it once, so it counts its holders.
        void AddUse() { ++m_uses; }
        //! The component application's last word on a descriptor: every use ends at once.
        void ReleaseEveryUse();

    protected:
        //! True when this release gave back the last use.
        bool ReleaseUse() { return --m_uses == 0; }

    private:
        unsigned m_uses = 1;
    };

    using ComponentDescriptorBus = EBus<ComponentDescriptor, ComponentDescriptorBusTraits>;

    //! The descriptor registered for the type, or null.
    ComponentDescriptor* FindComponentDescriptor(const Uuid& typeId);

    namespace Internal
    {
        //! Reports two component classes that share a type id.
        void ReportDuplicateComponentUuid(const Uuid& typeId, const char* registeredName, const char* ownName);
    } // namespace Internal

    //! The descriptor already registered for component class T, a new
    //! DescriptorKind (which connects itself at T's type id), or null, with
    //! the duplicate-id error, when a class of another name holds T's type id.
    template<class DescriptorKind, class T>
    ComponentDescriptor* CreateComponentDescriptorOf()
    {
        static const char* const s_typeName = T::RTTI_TypeName();
        static const Uuid s_typeId = T::RTTI_Type();
        // Under the descriptor bus's own (recursive) lock, which a release takes too: two threads that both found
        // none made a descriptor each for one type id, and the holders were counted racing.
        const std::lock_guard<ComponentDescriptorBus::MutexType> lock(ComponentDescriptorBus::GetOrCreateContext().m_mutex);
        if (ComponentDescriptor* registered = FindComponentDescriptor(s_typeId))
        {
            const char* registeredName = registered->GetName() ? registered->GetName() : "";
            if (std::strcmp(registeredName, s_typeName) == 0)
            {
                registered->AddUse();
                return registered;
            }
            Internal::ReportDuplicateComponentUuid(s_typeId, registeredName, s_typeName);
            return nullptr;
        }
        return new DescriptorKind();
    }

    //! The bus-handler half of the generic descriptor of component class T.
    template<class T>
    class ComponentDescriptorHelper : public ComponentDescriptorBus::Handler
    {
    public:
        ComponentDescriptorHelper() { ComponentDescriptorBus::Handler::BusConnect(T::RTTI_Type()); }
        ~ComponentDescriptorHelper() override { ComponentDescriptorBus::Handler::BusDisconnect(); }

        Component* CreateComponent() override { return new T(); }
        const char* GetName() const override { return T::RTTI_TypeName(); }
        Uuid GetUuid() const override { return T::RTTI_Type(); }
        void Reflect(ReflectContext* context) const override { T::Reflect(context); }
    };

    //! The generic descriptor of T: the service operations call T's static
    //! functions of the same names when T declares them.
    template<class T>
    class ComponentDescriptorDefault : public ComponentDescriptorHelper<T>
    {
    public:
        using DependencyArrayType = ComponentDescriptor::DependencyArrayType;

        //! The descriptor already registered for T, a new one, or null when
        //! another class holds T's type id.
        static ComponentDescriptor* CreateDescriptor() { return CreateComponentDescriptorOf<ComponentDescriptorDefault<T>, T>(); }

        void GetProvidedServices(DependencyArrayType& provided, const Component*) const override
        {
            if constexpr (requires { T::GetProvidedServices(provided); })
            {
                T::GetProvidedServices(provided);
            }
        }
        void GetDependentServices(DependencyArrayType& dependent, const Component*) const override
        {
            if constexpr (requires { T::GetDependentServices(dependent); })
            {
                T::GetDependentServices(dependent);
            }
        }
        void GetRequiredServices(DependencyArrayType& required, const Component*) const override
        {
            if constexpr (requires { T::GetRequiredServices(required); })
            {
                T::GetRequiredServices(required);
            }
        }
        void GetIncompatibleServices(DependencyArrayType& incompatible, const Component*) const override
        {
            if constexpr (requires { T::GetIncompatibleServices(incompatible); })
            {
                T::GetIncompatibleServices(incompatible);
            }
        }
    };
} // namespace VQ
