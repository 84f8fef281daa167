/*
 * Keeps a list of components that wait outside the entity's own set, and answers requests to list,
 * add, remove and look them up by entity id. The list is handled through the HeldComponents
 * helpers, and what is still in it is destroyed together with this component. Saved data fills the
 * list directly, either through the reflected field or through the JSON serializer defined here.
 * Init therefore has to run after loading, to give the loaded components their entity.
 */
#include <VqToolsFramework/ToolsComponents/EditorPendingCompositionComponent.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ToolsComponents/EditorHeldComponentsSerializer.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

namespace VqToolsFramework::Components
{
    // Loads the component from JSON. The shared base does the work in LoadHeld; this class
    // supplies only the message texts, the expected type and the addresses of the two members to
    // fill.
    class EditorPendingCompositionComponentSerializer : public EditorHeldComponentsSerializer
    {
    public:
        VQ_RTTI(EditorPendingCompositionComponentSerializer, "{9084611C-7011-4906-9EE6-EF10019ABADD}", EditorHeldComponentsSerializer)
        VQ_CLASS_ALLOCATOR(EditorPendingCompositionComponentSerializer, VQ::SystemAllocator)

        VQ::JsonSerializationResult::Result Load(void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                                 VQ::JsonDeserializerContext& context) override
        {
            // Built on the first load and reused by later ones. Its first text is the name under
            // which Reflect registers the list, so the two have to be changed together.
            static const Form s_form{"PendingComponents",
                                     "Unable to deserialize EditorPendingCompositionComponent from JSON because the provided type is %s.",
                                     "Output value for EditorPendingCompositionComponentSerializer can't be null.",
                                     "Failed to load EditorPendingCompositionComponent information.",
                                     "Successfully loaded EditorPendingCompositionComponent information."};
            auto* component = static_cast<EditorPendingCompositionComponent*>(outputValue);
            // A null output is passed on as null member pointers instead of being dereferenced
            // here, which leaves it to LoadHeld to report. The expected type and the type actually
            // given both go along, so that they can be compared there.
            return LoadHeld(s_form, EditorPendingCompositionComponent::RTTI_Type(), component ? &component->m_pendingComponents : nullptr,
                            component ? &component->m_id : nullptr, outputValueTypeId, inputValue, context);
        }
    };

    EditorPendingCompositionComponent::~EditorPendingCompositionComponent()
    {
        // Components still on the list belong to this one and would leak if they were not
        // destroyed here.
        HeldComponents::DestroyAll(m_pendingComponents);
        EditorPendingCompositionRequestBus::Handler::BusDisconnect();
    }

    void EditorPendingCompositionComponent::Reflect(VQ::ReflectContext* context)
    {
        // Each call brings one context, so either the serialize branch or the JSON branch runs. A
        // context of another kind registers nothing.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The older array form loads through a list of components.
            VQ::SerializeGenericTypeInfo<VQStd::vector<VQ::Component*>>::GetGenericInfo()->Reflect(serialize);
            // The field name is part of the saved form: data stored under "PendingComponents" is
            // matched by it.
            serialize->Class<EditorPendingCompositionComponent, EditorComponentBase>()->Version(1)->Field(
                "PendingComponents", &EditorPendingCompositionComponent::m_pendingComponents);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<EditorPendingCompositionComponent>("Pending Components", "")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->Attribute(VQ::Crc32("Visibility"), VQ::Crc32("PropertyVisibility_Hide"))
                    ->Attribute(VQ::Crc32("HideIcon"), true)
                    ->Attribute(VQ::Crc32("SliceFlags"), 48);
            }
        }
        else if (auto* json = VQ::RttiCast<VQ::JsonRegistrationContext>(context))
        {
            // Sends JSON loading of this type to the serializer above. That class overrides Load
            // only, so storing stays with what it inherits.
            json->Serializer<EditorPendingCompositionComponentSerializer>()->HandlesTypeId(EditorPendingCompositionComponent::RTTI_Type());
        }
    }

    void EditorPendingCompositionComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32("EditorPendingCompositionService"));
    }

    void EditorPendingCompositionComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        // The same service as the one provided, so an entity cannot have two of these lists, which
        // would leave it unclear which one answers its requests.
        services.push_back(VQ::Crc32("EditorPendingCompositionService"));
    }

    void EditorPendingCompositionComponent::Init()
    {
        EditorComponentBase::Init();
        EditorPendingCompositionRequestBus::Handler::BusConnect(GetEntityId());
        // Loaded components were put into the list without passing through AddPendingComponent, so
        // this is where they learn which entity they belong to.
        HeldComponents::GiveEntity(m_pendingComponents, GetEntity());
    }

    void EditorPendingCompositionComponent::GetPendingComponents(VQStd::vector<VQ::Component*>& components)
    {
        // Adds to whatever the caller's list already contains, so results from several sources can
        // be gathered in one list. The pointers are still owned here, and the caller must not
        // delete them.
        HeldComponents::AppendTo(m_pendingComponents, components);
    }

    void EditorPendingCompositionComponent::AddPendingComponent(VQ::Component* component)
    {
        // A null pointer is a caller's error: it is asserted, and where execution continues the
        // list is left as it was.
        if (!component)
        {
            VQ_Assert(false, "Unable to add a pending component that is nullptr.");
            return;
        }
        if (HeldComponents::Add(m_pendingComponents, component) && UndoRedoOperationInProgress())
        {
            SetDirty();
        }
    }

    // Takes the component off the list but does not delete it here. From then on the destructor no
    // longer covers it, so whoever removes it has to see to its lifetime.
    void EditorPendingCompositionComponent::RemovePendingComponent(VQ::Component* component)
    {
        if (!component)
        {
            VQ_Assert(false, "Unable to remove a pending component that is nullptr.");
            return;
        }
        if (HeldComponents::Remove(m_pendingComponents, component) && UndoRedoOperationInProgress())
        {
            SetDirty();
        }
    }

    // Looks for this very object in the list, not for one of the same type. A null pointer asserts
    // and then gets the same answer as a component that is not held, so a caller has no separate
    // error result to handle.
    bool EditorPendingCompositionComponent::IsComponentPending(const VQ::Component* component)
    {
        if (!component)
        {
            VQ_Assert(false, "Unable to check a component that is nullptr.");
            return false;
        }
        return HeldComponents::Holds(m_pendingComponents, component);
    }
} // namespace VqToolsFramework::Components
