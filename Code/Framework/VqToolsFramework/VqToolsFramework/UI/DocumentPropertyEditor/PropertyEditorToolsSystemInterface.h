#pragma once
// The registry of property handlers: which handler widget edits which
// PropertyEditor node, and the factory that makes one. A node names its handler
// in its Type attribute; a node without one is served by the default handlers.
// Within a name (or among the defaults) the first registered handler whose type
// predicate accepts the node's value type wins. Reached through
// VQ::Interface<PropertyEditorToolsSystemInterface>. GUI thread only.

#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyHandlerWidget.h>

#include <VqCore/DOM/DomValue.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <memory>
#include <string_view>

namespace VqToolsFramework
{
    class PropertyEditorToolsSystemInterface
    {
    public:
        VQ_RTTI(PropertyEditorToolsSystemInterface, "{4E45141B-D612-4DCB-A644-A874EE9A7A52}")

        using PropertyHandlerInstance = std::unique_ptr<PropertyHandlerWidgetInterface>;

        struct HandlerData
        {
            //! Kept as a view: the characters must outlive the registration (names are static strings).
            std::string_view m_name;
            VQStd::function<PropertyHandlerInstance()> m_factory;
            VQStd::function<bool(const VQ::Uuid&)> m_handlesType;
            //! Also serves nodes that name no handler.
            bool m_isDefaultHandler = false;
        };

        //! The address of a registered HandlerData, valid until it is unregistered; null is no handler.
        using PropertyHandlerId = const HandlerData*;

        virtual ~PropertyEditorToolsSystemInterface() = default;

        //! Null, with an assertion, for a value that is not a PropertyEditor node.
        virtual PropertyHandlerId GetPropertyHandlerForNode(VQ::Dom::Value node) = 0;
        //! A new handler widget each call; empty, with an assertion, for a null id.
        virtual PropertyHandlerInstance CreateHandlerInstance(PropertyHandlerId handlerId) = 0;
        virtual PropertyHandlerId RegisterHandler(HandlerData handlerData) = 0;
        virtual void UnregisterHandler(PropertyHandlerId handlerId) = 0;
    };

    using PropertyHandlerId = PropertyEditorToolsSystemInterface::PropertyHandlerId;
    using PropertyHandlerInstance = PropertyEditorToolsSystemInterface::PropertyHandlerInstance;
} // namespace VqToolsFramework
