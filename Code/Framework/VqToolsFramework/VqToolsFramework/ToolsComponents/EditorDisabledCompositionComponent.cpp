#include <VqToolsFramework/ToolsComponents/EditorDisabledCompositionComponent.h>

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
    class EditorDisabledCompositionComponentSerializer : public EditorHeldComponentsSerializer
    {
    public:
        VQ_RTTI(EditorDisabledCompositionComponentSerializer, "{D6A44ED5-2B3B-422C-A4F2-DDDAE48ED04C}", EditorHeldComponentsSerializer)
        VQ_CLASS_ALLOCATOR(EditorDisabledCompositionComponentSerializer, VQ::SystemAllocator)

        VQ::JsonSerializationResult::Result Load(void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                                 VQ::JsonDeserializerContext& context) override
        {
            static const Form s_form{"DisabledComponents",
                                     "Unable to deserialize EditorDisabledCompositionComponent from JSON because the provided type is %s.",
                                     "Output value for EditorDisabledCompositionComponentSerializer can't be null.",
                                     "Failed to load EditorDisabledCompositionComponent information.",
                                     "Successfully loaded EditorDisabledCompositionComponent information."};
            auto* component = static_cast<EditorDisabledCompositionComponent*>(outputValue);
            return LoadHeld(s_form, EditorDisabledCompositionComponent::RTTI_Type(), component ? &component->m_disabledComponents : nullptr,
                            component ? &component->m_id : nullptr, outputValueTypeId, inputValue, context);
        }
    };

    EditorDisabledCompositionComponent::~EditorDisabledCompositionComponent()
    {
        HeldComponents::DestroyAll(m_disabledComponents);
        EditorDisabledCompositionRequestBus::Handler::BusDisconnect();
    }

    void EditorDisabledCompositionComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The older array form loads through a list of components.
            VQ::SerializeGenericTypeInfo<VQStd::vector<VQ::Component*>>::GetGenericInfo()->Reflect(serialize);
            serialize->Class<EditorDisabledCompositionComponent, EditorComponentBase>()->Version(1)->Field(
                "DisabledComponents", &EditorDisabledCompositionComponent::m_disabledComponents);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<EditorDisabledCompositionComponent>("Disabled Components", "")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->Attribute(VQ::Crc32("Visibility"), VQ::Crc32("PropertyVisibility_Hide"))
                    ->Attribute(VQ::Crc32("HideIcon"), true)
                    ->Attribute(VQ::Crc32("SliceFlags"), 48);
            }
        }
        else if (auto* json = VQ::RttiCast<VQ::JsonRegistrationContext>(context))
        {
            json->Serializer<EditorDisabledCompositionComponentSerializer>()->HandlesTypeId(EditorDisabledCompositionComponent::RTTI_Type());
        }
    }

    void EditorDisabledCompositionComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32("EditorDisabledCompositionService"));
    }

    void EditorDisabledCompositionComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32("EditorDisabledCompositionService"));
    }

    void EditorDisabledCompositionComponent::Init()
    {
        EditorComponentBase::Init();
        EditorDisabledCompositionRequestBus::Handler::BusConnect(GetEntityId());
        HeldComponents::GiveEntity(m_disabledComponents, GetEntity());
    }

    void EditorDisabledCompositionComponent::GetDisabledComponents(VQStd::vector<VQ::Component*>& components)
    {
        HeldComponents::AppendTo(m_disabledComponents, components);
    }

    void EditorDisabledCompositionComponent::AddDisabledComponent(VQ::Component* component)
    {
        if (!component)
        {
            VQ_Assert(false, "Unable to add a disabled component that is nullptr.");
            return;
        }
        HeldComponents::Add(m_disabledComponents, component);
    }

    void EditorDisabledCompositionComponent::RemoveDisabledComponent(VQ::Component* component)
    {
        if (!component)
        {
            VQ_Assert(false, "Unable to remove a disabled component that is nullptr.");
            return;
        }
        HeldComponents::Remove(m_disabledComponents, component);
    }

    bool EditorDisabledCompositionComponent::IsComponentDisabled(const VQ::Component* component)
    {
        if (!component)
        {
            VQ_Assert(false, "Unable to check a component that is nullptr.");
            return false;
        }
        return HeldComponents::Holds(m_disabledComponents, component);
    }
} // namespace VqToolsFramework::Components
