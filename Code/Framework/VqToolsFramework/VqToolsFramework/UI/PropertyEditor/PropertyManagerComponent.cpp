/*
 * Keeps the registry of property handlers, finds the handler for a property, and groups the writes
 * of one edit into one undo batch. Registration files a handler under its name and, if it is a
 * default handler, under its type as well; ResolvePropertyHandler searches both, then base classes
 * and the generic type. Activate connects the buses and creates the tools system before the
 * built-in handlers register, and Deactivate takes this down in reverse. RequestWrite opens or
 * resumes the batch held in m_currentUndoBatch, and OnEditingFinished closes it.
 */
#include <VqToolsFramework/UI/PropertyEditor/PropertyManagerComponent.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Entity/EditorEntityIdContainer.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyEditorToolsSystem.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditorState.h>

#include <VqFramework/DocumentPropertyEditor/ExpanderSettings.h>
#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystemInterface.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <utility>

namespace VqToolsFramework::Components
{
    namespace
    {
        namespace Nodes = VQ::DocumentPropertyEditor::Nodes;

        //! Among the candidates the one of highest priority wins (negative ones never), the first registered among equals.
        template<class Range, class Accepts>
        PropertyHandlerBase* Best(Range range, const Accepts& accepts)
        {
            PropertyHandlerBase* best = nullptr;
            int bestPriority = -1;
            VQ::u64 bestOrder = 0;
            for (auto it = range.first; it != range.second; ++it)
            {
                PropertyHandlerBase* handler = it->second.m_handler;
                if (!accepts(handler))
                {
                    continue;
                }
                const int priority = handler->Priority();
                // The order is compared because an unordered multimap does not promise to list
                // equal keys by registration. Given priority 0 with order 5, 0 with order 2 and -1
                // with order 1, the handler with order 2 wins. The test on best keeps a priority
                // of -1 from matching the starting value.
                if (priority > bestPriority || (best && priority == bestPriority && it->second.m_order < bestOrder))
                {
                    best = handler;
                    bestPriority = priority;
                    bestOrder = it->second.m_order;
                }
            }
            return best;
        }
    } // namespace

    PropertyManagerComponent::PropertyManagerComponent() = default;

    PropertyManagerComponent::~PropertyManagerComponent()
    {
        // Destroyed while active, the handlers it owns would leak and an edit's batch stay open in the host for good.
        if (m_toolsSystem)
        {
            Deactivate();
        }
    }

    void PropertyManagerComponent::Reflect(VQ::ReflectContext* context)
    {
        BuiltInPropertyHandlers::Reflect(context);
        EditorEntityIdContainer::Reflect(context);
        VQ::DocumentPropertyEditor::ExpanderSettings::Reflect(context);
        ReflectedPropertyEditorState::Reflect(context);
        // The cast gives null for a context of another kind, which then skips the component's own
        // registration.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<PropertyManagerComponent, VQ::Component>();
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<PropertyManagerComponent>("Property Manager", "Provides services for registration of property editors")
                    ->ClassElement(VQ::Crc32(0xf44f1a1d), "")
                    ->Attribute(VQ::AttributeId(0x064c19c1), "Editor");
            }
        }
    }

    void PropertyManagerComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(PropertyManagerService));
    }

    void PropertyManagerComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        // This is the same service that the component provides, so it declares itself incompatible
        // with any other provider of it, a second property manager included.
        incompatible.push_back(VQ::Crc32(PropertyManagerService));
    }

    void PropertyManagerComponent::Activate()
    {
        // The tools system lives from here to Deactivate. Replacing it on an active manager would drop the
        // document records of every handler registered so far (their handles pointing into the freed system),
        // and the built-in handlers would be registered a second time.
        if (m_toolsSystem)
        {
            return;
        }
        // The registration bus is connected first, so that handlers registering over it from
        // CreateBuiltInHandlers find this component.
        PropertyTypeRegistrationMessageBus::Handler::BusConnect();
        PropertyEditorGUIMessagesBus::Handler::BusConnect();
        // This has to precede the built-in handlers, whose document records are kept in the tools
        // system.
        m_toolsSystem = std::make_unique<PropertyEditorToolsSystem>();
        CreateBuiltInHandlers();
    }

    void PropertyManagerComponent::Deactivate()
    {
        // An edit cut short here never reaches its finishing message: the host's batch would stay open for good.
        if (m_currentUndoBatch)
        {
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::EndUndoBatch);
            m_currentUndoBatch = nullptr;
        }
        // The document records of the handlers still registered live in the tools system that goes now. Left
        // with the handlers, they would name freed records: a handler registered again on the next activation
        // would be refused as registered twice and hand the old record to the new system.
        for (const auto& [name, entry] : m_handlers)
        {
            entry.m_handler->UnregisterDpeHandler();
        }
        // Taken out before any is deleted: a handler that unregisters from its destructor (a misuse that
        // UnregisterPropertyType reports) would change the list under the walk, skipping one and deleting another twice.
        const VQStd::vector<PropertyHandlerBase*> autoDeleted = std::exchange(m_autoDeleteHandlers, {});
        // Handlers without AutoDelete are not in this list; they stay with whoever registered
        // them, who may register them again after the next activation.
        for (PropertyHandlerBase* handler : autoDeleted)
        {
            delete handler;
        }
        m_handlers.clear();
        m_defaultHandlers.clear();
        m_toolsSystem.reset();
        // The buses stay connected until here, so a handler that wrongly unregisters from its
        // destructor above is still heard and reported.
        PropertyEditorGUIMessagesBus::Handler::BusDisconnect();
        PropertyTypeRegistrationMessageBus::Handler::BusDisconnect();
    }

    void PropertyManagerComponent::CreateBuiltInHandlers()
    {
        BuiltInPropertyHandlers::RegisterAll();
    }

    void PropertyManagerComponent::RegisterPropertyType(PropertyHandlerBase* handler)
    {
        // A second registration would leave an entry behind after the one unregistration its owner makes before deleting
        // the handler, and the registry would hand out the deleted handler. It changes nothing.
        const auto byName = m_handlers.equal_range(handler->GetHandlerName());
        // The name alone does not identify a handler: the integer spin box handlers all answer
        // with the same name and differ in the type they handle. Hence the comparison of pointers
        // within the name's range.
        if (std::any_of(byName.first, byName.second, [handler](const auto& entry) { return entry.second.m_handler == handler; }))
        {
            VQ_Warning("PropertyManager", false, "Handler 0x%08x is already registered", handler->GetHandlerName());
            return;
        }
        handler->RegisterDpeHandler();
        auto* system = VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Get();
        VQ_Assert(system, "PropertyEditorSystemInterface was nullptr when attempting to register property handler adapter elements");
        if (system)
        {
            handler->RegisterWithPropertySystem(system);
        }
        // The number is raised before it is used, so the first registration gets 1. Both maps
        // store the same entry, which makes ties resolve alike whether a handler is found by name
        // or by type.
        const Registered entry{ handler, ++m_registrations };
        m_handlers.emplace(handler->GetHandlerName(), entry);
        if (handler->IsDefaultHandler())
        {
            m_defaultHandlers.emplace(handler->GetHandledType(), entry);
        }
        if (handler->AutoDelete())
        {
            // From here on the component owns the handler and deletes it in Deactivate.
            m_autoDeleteHandlers.push_back(handler);
        }
    }

    void PropertyManagerComponent::UnregisterPropertyType(PropertyHandlerBase* handler)
    {
        // The document record is withdrawn before the lookup, so this happens even for a handler
        // that turns out not to be registered.
        handler->UnregisterDpeHandler();
        auto byName = m_handlers.equal_range(handler->GetHandlerName());
        auto named = std::find_if(byName.first, byName.second, [handler](const auto& entry) { return entry.second.m_handler == handler; });
        if (named == byName.second)
        {
            VQ_Error("PropertyManager", false, "Attempt to unregister handler 0x%08x which is not currently registered", handler->GetHandlerName());
        }
        else
        {
            m_handlers.erase(named);
        }
        auto byType = m_defaultHandlers.equal_range(handler->GetHandledType());
        auto typed = std::find_if(byType.first, byType.second, [handler](const auto& entry) { return entry.second.m_handler == handler; });
        // Handlers that are not defaults are simply not found here, so a miss is normal and not
        // reported.
        if (typed != byType.second)
        {
            m_defaultHandlers.erase(typed);
        }
        if (handler->AutoDelete())
        {
            // Off the list, the handler is not deleted a second time in Deactivate; deleting it
            // falls to the caller.
            m_autoDeleteHandlers.erase(
                std::remove(m_autoDeleteHandlers.begin(), m_autoDeleteHandlers.end(), handler), m_autoDeleteHandlers.end());
            VQ_Assert(false,
                "Handlers with AutoDelete set should not call UnregisterPropertyType.  To fix, do one of the following:\n"
                "  1. Set AutoDelete to false in the handler, call UnregisterPropertyType, and the caller should delete the handler.\n"
                "  2. Set AutoDelete to true in the handler and do NOT call UnregisterPropertyType");
        }
    }

    // The search goes from specific to general: a handler of the given name that accepts the type,
    // the default handler of exactly this type, the same search for the base classes, and last the
    // same search for the generic type. Null means that none of them matched.
    PropertyHandlerBase* PropertyManagerComponent::ResolvePropertyHandler(VQ::u32 handlerName, const VQ::Uuid& handledTypeId)
    {
        // With a null type the name alone decides. Otherwise HandlesType picks among handlers
        // sharing a name, so the spin box name asked with the id of int passes over the handler
        // for short.
        if (PropertyHandlerBase* named = Best(m_handlers.equal_range(handlerName),
                [&handledTypeId](PropertyHandlerBase* handler) { return handledTypeId.IsNull() || handler->HandlesType(handledTypeId); }))
        {
            return named;
        }
        if (PropertyHandlerBase* byDefault = Best(m_defaultHandlers.equal_range(handledTypeId), [](PropertyHandlerBase*) { return true; }))
        {
            return byDefault;
        }

        VQ::SerializeContext* context = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
        if (!context || handledTypeId.IsNull())
        {
            return nullptr;
        }
        // The callback merely collects the bases, and the recursive searches start once the
        // enumeration is over.
        VQStd::vector<VQ::Uuid> bases;
        context->EnumerateBase(
            [&bases, &handledTypeId](const VQ::Serialize::ClassData* classData, const VQ::Uuid& typeId)
            {
                const VQ::Uuid base = classData ? classData->m_typeId : typeId;
                // The type itself is left out of its own bases; kept in, it would make the
                // recursion below endless.
                if (base != handledTypeId)
                {
                    bases.push_back(base);
                }
                return true;
            },
            handledTypeId);
        // The first base that yields a handler wins, and a base's own ancestors are searched
        // before the next base in the list.
        for (const VQ::Uuid& base : bases)
        {
            if (PropertyHandlerBase* found = ResolvePropertyHandler(handlerName, base))
            {
                return found;
            }
        }
        if (VQ::GenericClassInfo* generic = context->FindGenericClassInfo(handledTypeId))
        {
            // A generic type that names itself as its generic id would recurse forever without
            // this check.
            if (generic->GetGenericTypeId() != handledTypeId)
            {
                return ResolvePropertyHandler(handlerName, generic->GetGenericTypeId());
            }
        }
        return nullptr;
    }

    // Called for a write while an edit is under way. A drag that writes 20 times begins one batch,
    // resumes it 19 times and ends it once in OnEditingFinished, which gives a single undo step.
    void PropertyManagerComponent::RequestWrite(QWidget* editorGUI)
    {
        if (!m_currentUndoBatch)
        {
            ToolsApplicationRequestBus::BroadcastResult(m_currentUndoBatch, &ToolsApplicationRequests::BeginUndoBatch, UndoBatchName);
        }
        else
        {
            UndoSystem::URSequencePoint* resumed = nullptr;
            ToolsApplicationRequestBus::BroadcastResult(resumed, &ToolsApplicationRequests::ResumeUndoBatch, m_currentUndoBatch, UndoBatchName);
            // The host's answer replaces the old pointer, which may no longer be the current
            // batch. If the answer is null, the next write begins a new batch.
            m_currentUndoBatch = resumed;
        }
        IndividualPropertyHandlerEditNotificationBus::Event(
            editorGUI, &IndividualPropertyHandlerEditNotifications::OnValueChanged, Nodes::ValueChangeType::InProgressEdit);
    }

    void PropertyManagerComponent::OnEditingFinished(QWidget* editorGUI)
    {
        // Listeners are told before the batch ends, so what they change in reply still belongs to
        // the same undo step.
        IndividualPropertyHandlerEditNotificationBus::Event(
            editorGUI, &IndividualPropertyHandlerEditNotifications::OnValueChanged, Nodes::ValueChangeType::FinishedEdit);
        // An edit that finishes without a write has opened no batch, and then there is none to
        // end.
        if (m_currentUndoBatch)
        {
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::EndUndoBatch);
            m_currentUndoBatch = nullptr;
        }
    }

    void PropertyManagerComponent::RequestPropertyNotify(QWidget* editorGUI)
    {
        IndividualPropertyHandlerEditNotificationBus::Event(editorGUI, &IndividualPropertyHandlerEditNotifications::RequestPropertyNotify);
    }
} // namespace VqToolsFramework::Components
