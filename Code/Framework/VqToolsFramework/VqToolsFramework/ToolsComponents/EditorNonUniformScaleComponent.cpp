/*
 * Keeps one scale vector for an editor entity and offers two ways to change it: the inspector row,
 * which writes the member itself, and SetScale on the request bus. Both end by signalling the same
 * event with the stored value, so a subscriber need not know which was used. Activate opens the
 * request bus and the component mode, and Deactivate closes them. BuildGameEntity passes the scale
 * on to a runtime component, whose limits also bound the values here.
 */
#include <VqToolsFramework/ToolsComponents/EditorNonUniformScaleComponent.h>

#include <VqToolsFramework/ToolsComponents/NonUniformScaleComponentMode.h>

#include <VqFramework/Components/NonUniformScaleComponent.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::Components
{
    namespace
    {
        // Used for both the provided and the incompatible service. The two must stay the same
        // name, since that is what makes the component exclude a second provider on its entity.
        constexpr const char* NonUniformScaleService = "NonUniformScaleService";
        constexpr const char* Description = "Non-uniform scale for this entity only (does not propagate through hierarchy)";

        // Wraps the static type getter in a plain function that the script property in Reflect can
        // point to.
        VQ::Uuid EditorNonUniformScaleComponentTypeId() { return EditorNonUniformScaleComponent::RTTI_Type(); }
    } // namespace

    // Covers destruction without a Deactivate before it, so that the bus is not left with a
    // pointer to a dead handler.
    EditorNonUniformScaleComponent::~EditorNonUniformScaleComponent()
    {
        VQ::NonUniformScaleRequestBus::Handler::BusDisconnect();
    }

    void EditorNonUniformScaleComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The delegate is a serialized field of this class, so its type and the mode's are
            // reflected ahead of the class itself.
            ComponentModeFramework::ComponentModeDelegate::Reflect(context);
            NonUniformScaleComponentMode::Reflect(context);
            serialize->Class<EditorNonUniformScaleComponent, EditorComponentBase>()
                ->Version(1)
                ->Field("NonUniformScale", &EditorNonUniformScaleComponent::m_scale)
                ->Field("ComponentMode", &EditorNonUniformScaleComponent::m_componentModeDelegate);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                // The row edits m_scale directly and does not pass through SetScale. That is why
                // it carries its own Min and Max, taken from the runtime component, and why
                // ChangeNotify has to call OnScaleChanged: without it an inspector edit would
                // reach no subscriber.
                edit->Class<EditorNonUniformScaleComponent>("Non-uniform Scale", Description)
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->Attribute(VQ::Crc32("FixedComponentListIndex"), 1)
                    ->Attribute(VQ::Crc32("RemoveableByUser"), true)
                    ->Attribute(VQ::Crc32("Icon"), "Icons/Components/NonUniformScale.svg")
                    ->Attribute(VQ::Crc32("ViewportIcon"), "Icons/Components/Viewport/NonUniformScale.svg")
                    ->DataElement(0, &EditorNonUniformScaleComponent::m_scale, "Non-uniform Scale", Description)
                    ->Attribute(VQ::Crc32("Min"), VqFramework::NonUniformScaleComponent::MinScale)
                    ->Attribute(VQ::Crc32("Max"), VqFramework::NonUniformScaleComponent::MaxScale)
                    ->Attribute(VQ::Crc32("Step"), 0.1f)
                    ->Attribute(VQ::Crc32("ChangeNotify"), &EditorNonUniformScaleComponent::OnScaleChanged)
                    ->DataElement(0, &EditorNonUniformScaleComponent::m_componentModeDelegate, "Component Mode", "Non-uniform Scale Component Mode")
                    ->Attribute(VQ::Crc32("Visibility"), VQ::Crc32("PropertyVisibility_ShowChildrenOnly"));
            }
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            // The null setter makes the property read-only for scripts.
            behavior->Property("EditorNonUniformScaleComponentTypeId", &EditorNonUniformScaleComponentTypeId, nullptr)
                ->Attribute(VQ::Script::Attributes::Module, "editor")
                ->Attribute(VQ::Script::Attributes::Scope, VQ::Script::Attributes::ScopeFlags::Automation);
        }
    }

    void EditorNonUniformScaleComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(NonUniformScaleService));
    }

    void EditorNonUniformScaleComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        incompatible.push_back(VQ::Crc32(NonUniformScaleService));
    }

    void EditorNonUniformScaleComponent::GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent)
    {
        dependent.push_back(VQ::Crc32("TransformService"));
    }

    void EditorNonUniformScaleComponent::Activate()
    {
        // The bus is joined before the mode is offered, so the scale can already be read and set
        // by the time a mode could start.
        VQ::NonUniformScaleRequestBus::Handler::BusConnect(GetEntityId());
        m_componentModeDelegate.ConnectWithSingleComponentMode<NonUniformScaleComponentMode>(
            VQ::EntityComponentIdPair(GetEntityId(), GetId()), RTTI_Type(), nullptr);
    }

    void EditorNonUniformScaleComponent::Deactivate()
    {
        // Undoes Activate in reverse: the mode is withdrawn while requests for the scale are still
        // answered.
        m_componentModeDelegate.Disconnect();
        VQ::NonUniformScaleRequestBus::Handler::BusDisconnect();
    }

    void EditorNonUniformScaleComponent::BuildGameEntity(VQ::Entity* gameEntity)
    {
        if (!gameEntity)
        {
            return;
        }
        auto* runtime = new VqFramework::NonUniformScaleComponent();
        // The entity takes ownership only when it accepts the component. After a refusal the
        // pointer is still owned here and would leak without the delete.
        if (!gameEntity->AddComponent(runtime))
        {
            delete runtime;
            return;
        }
        // Reached only for an accepted component. The scale is handed over once, at build time;
        // nothing here carries later edits over to the runtime component.
        runtime->SetScale(m_scale);
    }

    void EditorNonUniformScaleComponent::SetScale(const VQ::Vector3& scale)
    {
        // Limits each axis by itself: with a lower bound of 0.0001, a request for (2, 0, 1) is
        // stored as (2, 0.0001, 1). The event below sends the stored vector, so subscribers see
        // the limited value and not the one asked for.
        m_scale = VqFramework::NonUniformScaleComponent::LimitScale(scale, "Editor Non-uniform Scale Component", GetEntity());
        m_scaleChangedEvent.Signal(m_scale);
    }

    void EditorNonUniformScaleComponent::RegisterScaleChangedEvent(VQ::EventHandler<const VQ::Vector3&>& handler)
    {
        // Nothing here sends the current scale to a new handler, so a subscriber that needs a
        // starting value has to ask GetScale.
        handler.Connect(m_scaleChangedEvent);
    }

    void EditorNonUniformScaleComponent::OnScaleChanged()
    {
        // The new value is already in m_scale when this runs, so only the signal is left to do.
        m_scaleChangedEvent.Signal(m_scale);
    }
} // namespace VqToolsFramework::Components
