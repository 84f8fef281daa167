#pragma once
// The process's property handler registry. Constructing it also constructs the
// core property editor system (the node schema), registers it as the
// PropertyEditorToolsSystemInterface and registers the two button handlers.
// Handler ids are addresses of list elements, which never move, so they stay
// valid until unregistered. There is no duplicate check: registering equal data
// twice gives two handlers and lookups find the earlier one.

#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyEditorToolsSystemInterface.h>

#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystem.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/OSAllocator.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Name/NameHash.h>
#include <VqCore/std/containers.h>

#include <list>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace VqToolsFramework
{
    class PropertyEditorToolsSystem : public PropertyEditorToolsSystemInterface
    {
    public:
        VQ_RTTI(PropertyEditorToolsSystem, "{78954B5C-D147-411F-BBDA-A28D2CA50A3A}", PropertyEditorToolsSystemInterface)
        VQ_CLASS_ALLOCATOR(PropertyEditorToolsSystem, VQ::OSAllocator);

        PropertyEditorToolsSystem();
        ~PropertyEditorToolsSystem() override;
        PropertyEditorToolsSystem(const PropertyEditorToolsSystem&) = delete;
        PropertyEditorToolsSystem& operator=(const PropertyEditorToolsSystem&) = delete;

        PropertyHandlerId GetPropertyHandlerForNode(VQ::Dom::Value node) override;
        PropertyHandlerInstance CreateHandlerInstance(PropertyHandlerId handlerId) override;
        PropertyHandlerId RegisterHandler(HandlerData handlerData) override;
        void UnregisterHandler(PropertyHandlerId handlerId) override;

        //! The first handler of the name (the defaults for an empty name) that takes the type; a class
        //! template's specializations fall back to handlers of the template's generic type id.
        PropertyHandlerId GetPropertyHandlerForType(std::string_view handlerName, const VQ::Uuid& typeId);

        //! The "ContainerActionButton" and "GenericButton" handlers; they stay until the registry goes.
        void RegisterDefaultHandlers();

    private:
        std::unordered_map<VQ::Name, std::list<HandlerData>, VQ::NameHash> m_handlersByName;
        std::vector<PropertyHandlerId> m_defaultHandlers;
        //! Handlers unregistered, kept where they were: an id names one handler for the life of the process, so
        //! what is keyed by it (the editors' widget pools) never passes to a handler registered later at its address.
        std::list<HandlerData> m_retiredHandlers;
        VQ::DocumentPropertyEditor::PropertyEditorSystem m_propertyEditorSystem;
    };
} // namespace VqToolsFramework
