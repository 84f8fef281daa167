/*
 * Lets another component sit on an editor entity by owning one instance of it, the template, and
 * answering for it. Display texts, validation, export and, through the descriptor, services are
 * taken from the template, and a game entity receives a clone of it. m_hooks points into the
 * template if that implements RuntimeComponentEditorHooks; it owns nothing, so whatever changes
 * m_template must look it up again or clear it. Init does the lookup before the first use, and
 * activation, deactivation, drawing and the primary asset then go through the hooks.
 */
#include <VqToolsFramework/ToolsComponents/GenericComponentWrapper.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/ClassData.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::Components
{
    namespace
    {
        VQ::SerializeContext* ApplicationSerializeContext()
        {
            // Starts as null because a broadcast that nobody answers leaves the result untouched;
            // callers have to check for it.
            VQ::SerializeContext* serializeContext = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
            return serializeContext;
        }

        //! A copy of the template; null (after an error) when there is nothing to clone with.
        VQ::Component* CloneTemplate(const VQ::Component* source)
        {
            if (!source)
            {
                return nullptr;
            }
            VQ::SerializeContext* serializeContext = ApplicationSerializeContext();
            if (!serializeContext)
            {
                VQ_Error("GenericComponentWrapper", false, "Can't get serialize context from component application.");
                return nullptr;
            }
            // Cloned by its run-time type: the static type is only the base, and the whole derived
            // component is wanted. The clone belongs to the caller.
            return static_cast<VQ::Component*>(serializeContext->CloneObject(source, source->RTTI_GetType()));
        }

        // Doubles as a type test: the RTTI lookup gives null for a component that is not a
        // wrapper.
        const GenericComponentWrapper* AsWrapper(const VQ::Component* instance)
        {
            return instance ? static_cast<const GenericComponentWrapper*>(instance->RTTI_AddressOf(GenericComponentWrapper::RTTI_Type())) : nullptr;
        }

        //! The descriptor of the wrapped type of a wrapper with a template; null otherwise. The instance to ask it
        //! about stays the wrapper, except for a template that is a wrapper itself: its descriptor is this one,
        //! which, asked about the same wrapper again, would never come back. It is asked about the inner one.
        VQ::ComponentDescriptor* TemplateDescriptor(const VQ::Component*& instance)
        {
            const GenericComponentWrapper* wrapper = AsWrapper(instance);
            if (!wrapper || !wrapper->GetTemplate())
            {
                return nullptr;
            }
            // Say wrapper A holds wrapper B, which holds component C. Asked about A, this moves
            // the instance to B; the descriptor is then asked about B and finds that of C. Each
            // round goes one level inward, so the calls come to an end.
            if (AsWrapper(wrapper->GetTemplate()))
            {
                instance = wrapper->GetTemplate();
            }
            return VQ::FindComponentDescriptor(wrapper->GetTemplate()->RTTI_GetType());
        }
    } // namespace

    GenericComponentWrapper::GenericComponentWrapper(const VQ::Serialize::ClassData* templateClassData)
    {
        if (templateClassData)
        {
            // Addressed by type id, so the descriptor of that very class creates the component.
            // The wrapper owns it from here on.
            VQ::ComponentDescriptorBus::EventResult(m_template, templateClassData->m_typeId, &VQ::ComponentDescriptor::CreateComponent);
        }
    }

    GenericComponentWrapper::GenericComponentWrapper(VQ::Component* templateComponent)
    {
        if (!templateComponent)
        {
            return;
        }
        // A component still on an entity would end up with two owners. It is refused before
        // anything is stored, so ownership stays where it was.
        if (templateComponent->GetEntity())
        {
            VQ_Error("GenericComponentWrapper", false, "Component must be detached from entity before placing inside GenericComponentWrapper.");
            return;
        }
        m_template = templateComponent;
        // The wrapper takes over the template's identifier, so the component is found on the
        // entity under the same one as before.
        SetId(templateComponent->GetId());
    }

    // Copies the template by cloning it, so each wrapper deletes its own. The base starts fresh:
    // identifier and entity are not carried over, and the copy is not connected to the debug
    // display bus.
    GenericComponentWrapper::GenericComponentWrapper(const GenericComponentWrapper& other)
        : EditorComponentBase()
        , VqFramework::EntityDebugDisplayEventBus::Handler()
        , m_template(CloneTemplate(other.m_template))
        , m_displayName(other.m_displayName)
        , m_displayDescription(other.m_displayDescription)
    {
        // Looked up in the clone; the source's hooks point into the source's template and would
        // dangle once that is deleted.
        FindHooks();
    }

    GenericComponentWrapper& GenericComponentWrapper::operator=(const GenericComponentWrapper& other)
    {
        if (this == &other)
        {
            return *this;
        }
        // The hooks of an active wrapper have had EditorActivate; replacing the template now would
        // delete it without its EditorDeactivate.
        AssertNotActivated();
        // The source may be the wrapper this one holds (one level of a wrapper around a wrapper taken off): it is
        // read whole before the template it is goes.
        VQ::Component* const copied = CloneTemplate(other.m_template);
        VQStd::string displayName = other.m_displayName;
        VQStd::string displayDescription = other.m_displayDescription;
        delete m_template;
        m_template = copied;
        FindHooks();
        m_displayName = std::move(displayName);
        m_displayDescription = std::move(displayDescription);
        return *this;
    }

    GenericComponentWrapper::GenericComponentWrapper(GenericComponentWrapper&& other) noexcept
        : EditorComponentBase()
        , VqFramework::EntityDebugDisplayEventBus::Handler()
        , m_template(other.m_template)
        , m_displayName(std::move(other.m_displayName))
        , m_displayDescription(std::move(other.m_displayDescription))
    {
        // Emptied so that only one of the two destructors deletes the template.
        other.m_template = nullptr;
        other.m_hooks = nullptr;
        // Searched for rather than taken from the source, which may not have looked its hooks up
        // yet.
        FindHooks();
    }

    GenericComponentWrapper& GenericComponentWrapper::operator=(GenericComponentWrapper&& other) noexcept
    {
        if (this == &other)
        {
            return *this;
        }
        AssertNotActivated();
        // Taken from the source before the old template goes, for the reason the copy gives.
        VQ::Component* const taken = other.m_template;
        VQStd::string displayName = std::move(other.m_displayName);
        VQStd::string displayDescription = std::move(other.m_displayDescription);
        // If the source is the wrapper held here, the delete below destroys it too. Emptied first,
        // it cannot take the template just taken from it along, and nothing reads the source after
        // that.
        other.m_template = nullptr;
        other.m_hooks = nullptr;
        delete m_template;
        m_template = taken;
        FindHooks();
        m_displayName = std::move(displayName);
        m_displayDescription = std::move(displayDescription);
        return *this;
    }

    GenericComponentWrapper::~GenericComponentWrapper()
    {
        // Disconnected first, so that no draw request can arrive while the template is being
        // destroyed.
        VqFramework::EntityDebugDisplayEventBus::Handler::BusDisconnect();
        delete m_template;
    }

    VQ::ComponentDescriptor* GenericComponentWrapper::CreateDescriptor()
    {
        // Uses a descriptor class of its own because the services depend on the template of each
        // instance, not on the wrapper class.
        return VQ::CreateComponentDescriptorOf<GenericComponentWrapperDescriptor, GenericComponentWrapper>();
    }

    void GenericComponentWrapper::Reflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        serialize->Class<GenericComponentWrapper, EditorComponentBase>()->Field("m_template", &GenericComponentWrapper::m_template);
        if (VQ::EditContext* edit = serialize->GetEditContext())
        {
            // Name and description come from methods because this one class stands for many
            // component types. Showing only the children leaves out the row of the template
            // pointer itself and puts the template's properties directly under the wrapper.
            edit->Class<GenericComponentWrapper>("GenericComponentWrapper", "This should be hidden!")
                ->ClassElement(VQ::Crc32("EditorData"), "")
                ->Attribute(VQ::Crc32("NameLabelOverride"), &GenericComponentWrapper::GetDisplayName)
                ->Attribute(VQ::Crc32("DescriptionTextOverride"), &GenericComponentWrapper::GetDisplayDescription)
                ->Attribute(VQ::Crc32("AutoExpand"), true)
                ->Attribute(VQ::Crc32("RuntimeExportCallback"), &GenericComponentWrapper::ExportComponent)
                ->DataElement(0, &GenericComponentWrapper::m_template, "m_template", "")
                ->Attribute(VQ::Crc32("Visibility"), VQ::Crc32("PropertyVisibility_ShowChildrenOnly"));
        }
    }

    // The caller becomes the owner. The hooks go too, since they point into the released
    // component; the debug display bus stays connected until Deactivate or the destructor, and
    // drawing does nothing meanwhile.
    VQ::Component* GenericComponentWrapper::ReleaseTemplate()
    {
        VQ::Component* released = m_template;
        m_template = nullptr;
        m_hooks = nullptr;
        return released;
    }

    const char* GenericComponentWrapper::GetDisplayName()
    {
        // Filled on first use, so it also works before Init, and kept even after the template is
        // released. The returned pointer is valid only until the string changes.
        if (m_displayName.empty() && m_template)
        {
            m_displayName = GetFriendlyComponentName(m_template);
        }
        return m_displayName.c_str();
    }

    const char* GenericComponentWrapper::GetDisplayDescription()
    {
        if (m_displayDescription.empty() && m_template)
        {
            m_displayDescription = GetFriendlyComponentDescription(m_template);
        }
        return m_displayDescription.c_str();
    }

    VQ::Uuid GenericComponentWrapper::GetUnderlyingComponentType() const
    {
        // A wrapper without a template reports its own type. Only one level is unwrapped.
        return m_template ? m_template->RTTI_GetType() : RTTI_GetType();
    }

    VQ::Component::ValidationOutcome GenericComponentWrapper::ValidateComponentRequirements(
        const VQStd::vector<VQ::Entity*>& entities, const VQStd::unordered_set<VQ::Crc32>& platformTags) const
    {
        return m_template ? m_template->ValidateComponentRequirements(entities, platformTags) : ValidationOutcome::Success();
    }

    void GenericComponentWrapper::Init()
    {
        EditorComponentBase::Init();
        if (!m_template)
        {
            return;
        }
        // Set unconditionally, so texts copied or cached earlier give way to those of the current
        // template.
        m_displayName = GetFriendlyComponentName(m_template);
        m_displayDescription = GetFriendlyComponentDescription(m_template);
        if (m_displayDescription.empty())
        {
            m_displayDescription = m_displayName;
        }
        // Needed here because neither the constructors that receive or create a template nor
        // loading one through the reflected field looks the hooks up.
        FindHooks();
        if (m_hooks)
        {
            // The template is not on the entity itself, so its hooks are told the identifier.
            m_hooks->EditorInit(GetEntityId());
        }
    }

    void GenericComponentWrapper::Activate()
    {
        EditorComponentBase::Activate();
        if (m_hooks)
        {
            m_hooks->EditorActivate(GetEntityId());
            // Connected last, so that the template is active before it is asked to draw. Without
            // hooks there is nothing to draw, and the wrapper stays off the bus.
            VqFramework::EntityDebugDisplayEventBus::Handler::BusConnect(GetEntityId());
        }
    }

    void GenericComponentWrapper::Deactivate()
    {
        EditorComponentBase::Deactivate();
        // Left whatever the hooks are now: the template that connected may have been released or replaced
        // since, and an inactive wrapper still connected would hand viewport draws to a later template.
        VqFramework::EntityDebugDisplayEventBus::Handler::BusDisconnect();
        // Runs after the disconnect, so a deactivated template gets no more draw calls.
        if (m_hooks)
        {
            m_hooks->EditorDeactivate(GetEntityId());
        }
    }

    void GenericComponentWrapper::BuildGameEntity(VQ::Entity* gameEntity)
    {
        if (!m_template || !gameEntity)
        {
            return;
        }
        // A clone, because the template stays with the editor entity. If cloning fails, the game
        // entity is simply left without the component.
        if (VQ::Component* clone = CloneTemplate(m_template))
        {
            gameEntity->AddComponent(clone);
        }
    }

    void GenericComponentWrapper::SetPrimaryAsset(const VQ::Data::AssetId& assetId)
    {
        if (m_hooks)
        {
            m_hooks->EditorSetPrimaryAsset(assetId);
        }
    }

    void GenericComponentWrapper::DisplayEntityViewport(const VqFramework::ViewportInfo& /*viewportInfo*/, VqFramework::DebugDisplayRequests& debugDisplay)
    {
        // Can be null while still connected, after ReleaseTemplate on an active wrapper.
        if (m_hooks)
        {
            m_hooks->EditorDisplay(GetEntityId(), debugDisplay, GetWorldTM());
        }
    }

    VQ::ExportedComponent GenericComponentWrapper::ExportComponent(VQ::Component* wrapper, const VQStd::unordered_set<VQ::Crc32>& /*platformTags*/)
    {
        const GenericComponentWrapper* self = AsWrapper(wrapper);
        // Hands out the template itself, not a clone; the wrapper still holds it and deletes it in
        // its destructor.
        return VQ::ExportedComponent(self ? self->m_template : nullptr, false, true);
    }

    void GenericComponentWrapper::FindHooks()
    {
        // The hooks may be a second base at another address than the component, so RTTI supplies
        // the adjusted pointer, or null if the template has none.
        m_hooks = m_template ? static_cast<RuntimeComponentEditorHooks*>(m_template->RTTI_AddressOf(RuntimeComponentEditorHooks::RTTI_Type())) : nullptr;
    }

    void GenericComponentWrapper::AssertNotActivated() const
    {
        const VQ::Entity* entity = GetEntity();
        // Relies on the order of the states: everything before Activating passes, as does a
        // wrapper on no entity.
        VQ_Assert(!entity || entity->GetState() < VQ::Entity::State::Activating, "Entity should not be activated when copying components");
    }

    void GenericComponentWrapperDescriptor::GetProvidedServices(DependencyArrayType& provided, const VQ::Component* instance) const
    {
        // A separate variable, since TemplateDescriptor may redirect it to an inner wrapper.
        const VQ::Component* asked = instance;
        if (VQ::ComponentDescriptor* descriptor = TemplateDescriptor(asked))
        {
            descriptor->GetProvidedServices(provided, asked);
        }
    }

    void GenericComponentWrapperDescriptor::GetDependentServices(DependencyArrayType& dependent, const VQ::Component* instance) const
    {
        const VQ::Component* asked = instance;
        // Without a template the array is left as it came in.
        if (VQ::ComponentDescriptor* descriptor = TemplateDescriptor(asked))
        {
            descriptor->GetDependentServices(dependent, asked);
        }
    }

    void GenericComponentWrapperDescriptor::GetRequiredServices(DependencyArrayType& required, const VQ::Component* instance) const
    {
        const VQ::Component* asked = instance;
        if (VQ::ComponentDescriptor* descriptor = TemplateDescriptor(asked))
        {
            descriptor->GetRequiredServices(required, asked);
        }
    }

    void GenericComponentWrapperDescriptor::GetIncompatibleServices(DependencyArrayType& incompatible, const VQ::Component* instance) const
    {
        const VQ::Component* asked = instance;
        if (VQ::ComponentDescriptor* descriptor = TemplateDescriptor(asked))
        {
            // The wrapper adds no entry of its own, so several wrappers can share an entity unless
            // their templates exclude each other.
            descriptor->GetIncompatibleServices(incompatible, asked);
        }
    }
} // namespace VqToolsFramework::Components

namespace VqToolsFramework
{
    VQ::Uuid GetUnderlyingComponentType(const VQ::Component& component)
    {
        return component.GetUnderlyingComponentType();
    }

    const VQ::Component& GetUnderlyingComponent(const VQ::Component& component)
    {
        // Null for a component that is no wrapper, which is then returned as it is, like a wrapper
        // without a template. Otherwise the reference points into the wrapper and ends with its
        // template.
        const auto* wrapper = VQ::RttiCast<const Components::GenericComponentWrapper>(&component);
        return wrapper && wrapper->GetTemplate() ? *wrapper->GetTemplate() : component;
    }
} // namespace VqToolsFramework
