/*
 * Does the part of property handling that needs no knowledge of the value type: destroying
 * widgets, casting between stored and handled types, feeding attributes to a handler and
 * announcing the handler to the document property editor. Casts work on untyped pointers and type
 * ids and report failure as null. ConsumeAttributes binds each attribute to the object that owns
 * the field and hands it to a callback. A DpeRegistration carries the registration state:
 * RegisterDpeHandler fills its handle, and UnregisterDpeHandler or the destructor gives it back.
 * The handler has to outlive its record, which refers to it.
 */
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/UI/PropertyEditor/RpePropertyHandlerWrapper.h>

#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystemInterface.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <QApplication>

namespace VqToolsFramework
{
    void PropertyHandlerBase::DestroyGUI(QWidget* widget)
    {
        // Deletes at once, so no event function of the widget may still be on the call stack.
        // Handlers whose edit can end inside such an event use DestroyGUILater instead, as the
        // double spin boxes do.
        delete widget;
    }

    void PropertyHandlerBase::DestroyGUILater(QWidget* widget)
    {
        if (!widget)
        {
            return;
        }
        // Blocked before hiding, because hiding can take the focus away and make the widget emit a
        // last signal for an edit that is already over.
        widget->blockSignals(true);
        widget->hide();
        // The object lives on until control returns to the event loop, so an event function of the
        // widget that led here can still return into it.
        widget->deleteLater();
    }

    namespace PropertyHandlerDetail
    {
        VQ::SerializeContext* ApplicationSerializeContext()
        {
            // Stays null when nothing answers the broadcast, so callers test the result.
            VQ::SerializeContext* context = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
            return context;
        }

        QWidget* MessageBoxParent()
        {
            // The active window comes first, so that a message box opened from a dialog belongs to
            // that dialog and not to the main window behind it. The result is null when there is
            // neither.
            if (QWidget* active = QApplication::activeWindow())
            {
                return active;
            }
            QWidget* mainWindow = nullptr;
            EditorRequestBus::BroadcastResult(mainWindow, &EditorRequests::GetMainWindow);
            return mainWindow;
        }

        void EnsureReflected(VQ::GenericClassInfo* genericInfo, const VQ::Uuid& typeId)
        {
            VQ::SerializeContext* context = ApplicationSerializeContext();
            // The lookup makes repeated calls harmless: a type the context already knows is not
            // reflected again. A null genericInfo, or no context, leaves everything as it is.
            if (genericInfo && context && !context->FindClassData(typeId))
            {
                genericInfo->Reflect(context);
            }
        }

        void ReportCastFailure()
        {
            VQ_Assert(false, "Could not cast from the existing type ID to the actual typeid required by the editor.");
        }

        void ReportWrongWidget()
        {
            VQ_Assert(false, "Invalid class cast - this is not the right kind of widget!");
        }

        void* DownCast(void* instance, const InstanceDataNode* node, const VQ::Uuid& fromId, const VQ::Uuid& toId)
        {
            VQ::SerializeContext* context = node ? node->GetSerializeContext() : nullptr;
            if (!context)
            {
                // Without a context there is no class hierarchy to consult, so only identical ids
                // can pass.
                return fromId == toId ? instance : nullptr;
            }
            const VQ::Serialize::ClassData* classData = node->GetClassMetadata();
            return context->DownCast(instance, fromId, toId, classData ? classData->m_azRtti : nullptr);
        }

        void* CastInstanceForRead(const InstanceDataNode* node, std::size_t index, const VQ::Uuid& handledType, void* cast)
        {
            // A cast that already succeeded is handed back; conversion is tried only after a
            // failed one. In that case the node needs class metadata and the index must be in
            // range, as both are used directly below.
            if (cast)
            {
                return cast;
            }
            VQ::SerializeContext* context = ApplicationSerializeContext();
            const VQ::Serialize::ClassData* handledClass = context ? context->FindClassData(handledType) : nullptr;
            const VQ::Uuid& from = node->GetClassMetadata()->m_typeId;
            if (handledClass && handledClass->CanConvertFromType(from, *context))
            {
                void* converted = nullptr;
                // CanConvertFromType judges the types, while this call works on the actual value
                // and can still fail, which ends in null.
                if (handledClass->ConvertFromType(converted, from, node->GetInstance(index), *context))
                {
                    return converted;
                }
            }
            return nullptr;
        }

        void* CastTempValue(void* value, const VQ::Uuid& typeId, const VQ::Uuid& handledType, VQ::SerializeContext* context)
        {
            if (!context)
            {
                return typeId == handledType ? value : nullptr;
            }
            if (context->CanDowncast(typeId, handledType))
            {
                return context->DownCast(value, typeId, handledType);
            }
            // For a generic type not covered by the downcast: when its generic type id is the
            // handled one, the value is passed on at the same address, without conversion.
            if (VQ::GenericClassInfo* generic = context->FindGenericClassInfo(typeId))
            {
                if (generic->GetGenericTypeId() == handledType)
                {
                    return value;
                }
            }
            return nullptr;
        }

        void ConsumeAttributes(InstanceDataNode* node, const ConsumeCallback& consume, const ConsumeCallback& consumeParent)
        {
            // Attribute functions belong to the object that holds the field: for container elements the nearest enclosing object.
            InstanceDataNode* owner = nullptr;
            // For an int in a vector of vectors held by an object, both vectors are skipped and
            // the object becomes the owner. An ancestor without class metadata also ends the walk.
            for (InstanceDataNode* ancestor = node->GetParent(); ancestor; ancestor = ancestor->GetParent())
            {
                if (!ancestor->GetClassMetadata() || !ancestor->GetClassMetadata()->m_container)
                {
                    owner = ancestor;
                    break;
                }
            }
            if (!owner)
            {
                // A node with no such ancestor, such as a root, owns itself. This also switches
                // off the parent pass at the end, which requires a different owner.
                owner = node;
            }
            VQ_Assert(owner->GetNumInstances() > 0, "No parent instance - there is no parent instance in the parent data node.");
            // A branch besides the assert, so that GetInstance(0) is not reached without an
            // instance if execution continues past it.
            if (owner->GetNumInstances() == 0)
            {
                return;
            }
            // With several objects selected, attribute functions are evaluated on the first one
            // only.
            void* ownerInstance = owner->GetInstance(0);
            InstanceDataNode* ownerParent = owner->GetParent();
            void* ownerParentInstance = ownerParent && ownerParent->GetNumInstances() ? ownerParent->GetInstance(0) : nullptr;

            const VQ::Serialize::ClassElement* element = node->GetElementMetadata();
            if (!element)
            {
                // Ends the call for the edit attributes too, not just for the element's own.
                return;
            }
            for (const auto& [id, attribute] : element->m_attributes)
            {
                if (attribute)
                {
                    // The reader lives for this iteration only, so a callback must not keep its
                    // address.
                    PropertyAttributeReader reader(ownerInstance, attribute.get());
                    consume(VQ::u32(id), &reader, element->m_name);
                }
            }
            // Edit attributes come after the serialization ones, so where both lists hold the same
            // id the handler sees the edit one last.
            if (const VQ::Edit::ElementData* edit = node->GetElementEditMetadata())
            {
                for (const auto& [id, attribute] : edit->m_attributes)
                {
                    PropertyAttributeReader reader(ownerInstance, attribute);
                    consume(VQ::u32(id), &reader, edit->m_name);
                }
            }
            // Needs an owner above the node that itself has a parent with an instance. For a field
            // directly in a root object there is no such parent, and consumeParent is never
            // called.
            if (owner != node && ownerParentInstance)
            {
                for (const auto& [id, attribute] : element->m_attributes)
                {
                    if (attribute)
                    {
                        PropertyAttributeReader reader(ownerParentInstance, attribute.get());
                        consumeParent(VQ::u32(id), &reader, element->m_name);
                    }
                }
                if (const VQ::Edit::ElementData* ownerEdit = owner->GetElementEditMetadata())
                {
                    for (const auto& [id, attribute] : ownerEdit->m_attributes)
                    {
                        PropertyAttributeReader reader(ownerParentInstance, attribute);
                        consumeParent(VQ::u32(id), &reader, ownerEdit->m_name);
                    }
                }
            }
        }

        DpeRegistration::~DpeRegistration()
        {
            // UnregisterDpeHandler clears the handle, so a record already given back is not
            // released twice. If the system interface is gone by now, there is nothing left to
            // release it from.
            if (!m_handle)
            {
                return;
            }
            if (auto* tools = VQ::Interface<PropertyEditorToolsSystemInterface>::Get())
            {
                tools->UnregisterHandler(m_handle);
            }
        }

        void RegisterDpeHandler(DpeRegistration& registration, PropertyHandlerBase& handler, WrapperFactory factory, bool& warned)
        {
            VQ_Assert(!registration.m_handle, "RegisterDpeHandler called multiple times for the same handler");
            auto* tools = VQ::Interface<PropertyEditorToolsSystemInterface>::Get();
            if (!tools)
            {
                // The flag belongs to the caller, so the warning appears once for as long as the
                // caller keeps it. The registration is left without a handle.
                if (!warned)
                {
                    warned = true;
                    VQ_Warning("dpe", false, "RegisterDpeHandler failed, PropertyEditorToolsSystemInterface was not found");
                }
                return;
            }
            if (registration.m_handle)
            {
                // The new record replaces the old one: left in place, the old record would still answer for this
                // handler after its unregistration, and outlive it.
                tools->UnregisterHandler(registration.m_handle);
                registration.m_handle = nullptr;
            }
            // Kept with the registration so that the record's view of the name stays valid.
            registration.m_name = VQ::Name(RpePropertyHandlerWrapper::GetHandlerName(handler));
            PropertyEditorToolsSystemInterface::HandlerData data;
            data.m_name = registration.m_name.GetStringView();
            // Captures the handler by reference: the record must be unregistered before the
            // handler is destroyed.
            data.m_handlesType = [&handler](const VQ::Uuid& typeId) { return handler.HandlesType(typeId); };
            data.m_factory = std::move(factory);
            // Read once, at registration; a later change of the handler's answer does not reach
            // the record.
            data.m_isDefaultHandler = handler.IsDefaultHandler();
            registration.m_handle = tools->RegisterHandler(std::move(data));
        }

        void UnregisterDpeHandler(DpeRegistration& registration, bool& warned)
        {
            VQ_Assert(registration.m_handle, "UnregisterDpeHandler called for a handler that's not registered");
            auto* tools = VQ::Interface<PropertyEditorToolsSystemInterface>::Get();
            if (!tools)
            {
                if (!warned)
                {
                    warned = true;
                    VQ_Warning("dpe", false, "UnregisterDpeHandler failed, PropertyEditorToolsSystemInterface was not found");
                }
                // Leaves the handle set, so the registration's destructor makes another attempt.
                return;
            }
            if (registration.m_handle)
            {
                tools->UnregisterHandler(registration.m_handle);
            }
            // Without this the destructor would unregister the same record again, and a new
            // registration would trip the assert in RegisterDpeHandler.
            registration.m_handle = nullptr;
        }
    } // namespace PropertyHandlerDetail
} // namespace VqToolsFramework
