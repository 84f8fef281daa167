#pragma once
// The hidden component that remembers the order in which the user arranged an
// editor entity's components in the inspector. At run time the order is a
// list of component ids; it is saved as (component id, sort index) entries,
// and an order equal to the default order is not kept at all. Older data kept
// a plain id list under "ComponentOrderArray"; the version converter upgrades it.

#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>
#include <VqToolsFramework/ToolsComponents/EditorInspectorComponentBus.h>

namespace VQ::Serialize
{
    class DataElementNode;
}

namespace VqToolsFramework::Components
{
    class EditorInspectorComponent
        : public EditorComponentBase
        , public EditorInspectorComponentRequestBus::Handler
    {
    public:
        VQ_COMPONENT(EditorInspectorComponent, "{47DE3DDA-50C5-4F50-B1DB-BA4AE66AB056}", EditorComponentBase)

        //! One component's place in the saved order.
        struct ComponentOrderEntry
        {
            VQ_TYPE_INFO(ComponentOrderEntry, "{335C5861-5197-4DD5-A766-EF2B551B0D9D}")

            VQ::u64 m_componentId = 0;
            VQ::u64 m_sortIndex = 0;
        };
        using ComponentOrderEntryArray = VQStd::vector<ComponentOrderEntry>;

        ~EditorInspectorComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services);

        void Init() override;

        ComponentOrderArray GetComponentOrderArray() override { return m_componentOrderArray; }
        //! Keeps the order unless it is the default one, then marks the entity dirty and announces the change.
        void SetComponentOrderArray(const ComponentOrderArray& componentOrderArray) override;

        //! Rebuilds the saved entries from the order.
        void PrepareSave();
        //! Rebuilds the order from the saved entries, by sort index and then component id.
        void PostLoad();

        const ComponentOrderEntryArray& GetComponentOrderEntries() const { return m_componentOrderEntryArray; }

        //! Turns loaded entries into the order.
        class ComponentOrderSerializationEvents;

    private:
        static bool SerializationConverter(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& classElement);
        ComponentOrderArray DefaultOrder() const;

        ComponentOrderEntryArray m_componentOrderEntryArray;
        ComponentOrderArray m_componentOrderArray; //!< empty means the default order; not saved
    };
} // namespace VqToolsFramework::Components
