/*
 * Serves component requests for the level entity by filling in the level's id and passing them on
 * to the editor component API. The five request methods share one path: look up the level id,
 * return a fallback if it is invalid, otherwise broadcast on EditorComponentAPIBus into a result
 * that was preset before the call. The component has no fields, so nothing needs refreshing when
 * another level loads. Activate and Deactivate open and close the bus connection, and Reflect
 * offers the same five requests to automation scripts.
 */
#include <VqToolsFramework/Component/EditorLevelComponentAPIComponent.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::Components
{
    namespace
    {
        //! The invalid id when no level is loaded or nobody answers.
        VQ::EntityId LevelEntityId()
        {
            // A default-constructed id is invalid, and the broadcast writes to it only if a
            // handler answers, so the callers' single IsValid check covers both cases.
            VQ::EntityId levelEntityId;
            ToolsApplicationRequestBus::BroadcastResult(levelEntityId, &ToolsApplicationRequests::GetLevelEntityId);
            return levelEntityId;
        }
    } // namespace

    EditorLevelComponentAPIComponent::~EditorLevelComponentAPIComponent()
    {
        // After a normal Deactivate this is a second disconnect; it matters when the component is
        // destroyed while still active.
        EditorLevelComponentAPIBus::Handler::BusDisconnect();
    }

    void EditorLevelComponentAPIComponent::Reflect(VQ::ReflectContext* context)
    {
        // Each call brings one context, and the casts pick the branch; a context of any other kind
        // registers nothing.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EditorLevelComponentAPIComponent, VQ::Component>();
        }
        else if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            using Requests = EditorLevelComponentAPIRequests;
            // Scripts bind to the quoted names, so a C++ method can be renamed without breaking
            // them as long as its string stays the same.
            behavior->EBus<EditorLevelComponentAPIBus>("EditorLevelComponentAPIBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, static_cast<const char*>("Components"))
                ->Attribute(Attributes::Module, static_cast<const char*>("editor"))
                ->Attribute(Attributes::ExcludeFrom, Attributes::ExcludeFlags::ListAndDocumentation)
                ->Event("AddComponentsOfType", &Requests::AddComponentsOfType)
                ->Event("HasComponentOfType", &Requests::HasComponentOfType)
                ->Event("CountComponentsOfType", &Requests::CountComponentsOfType)
                ->Event("GetComponentOfType", &Requests::GetComponentOfType)
                ->Event("GetComponentsOfType", &Requests::GetComponentsOfType);
        }
    }

    void EditorLevelComponentAPIComponent::Activate()
    {
        // The bus takes a single handler, so only one instance of this component can be active at
        // a time.
        EditorLevelComponentAPIBus::Handler::BusConnect();
    }

    void EditorLevelComponentAPIComponent::Deactivate()
    {
        EditorLevelComponentAPIBus::Handler::BusDisconnect();
    }

    EditorLevelComponentAPIRequests::AddComponentsOutcome EditorLevelComponentAPIComponent::AddComponentsOfType(
        const VQ::ComponentTypeList& componentTypeIds)
    {
        const VQ::EntityId level = LevelEntityId();
        if (!level.IsValid())
        {
            return AddComponentsOutcome::Failure("Invalid Level EntityId. Most likely there's no level loaded in the Editor.");
        }
        // The preset is what the caller gets if no handler is connected: a failure with empty
        // text, which can be told apart from the missing-level text above.
        AddComponentsOutcome outcome = AddComponentsOutcome::Failure(VQStd::string());
        EditorComponentAPIBus::BroadcastResult(outcome, &EditorComponentAPIRequests::AddComponentsOfType, level, componentTypeIds);
        return outcome;
    }

    bool EditorLevelComponentAPIComponent::HasComponentOfType(VQ::Uuid componentTypeId)
    {
        const VQ::EntityId level = LevelEntityId();
        if (!level.IsValid())
        {
            return false;
        }
        // Asks for the component itself and requires both a success and a valid component id. With
        // no handler the preset failure remains, and the && then keeps GetValue from being called
        // on a failed outcome.
        GetComponentOutcome outcome = GetComponentOutcome::Failure(VQStd::string());
        EditorComponentAPIBus::BroadcastResult(outcome, &EditorComponentAPIRequests::GetComponentOfType, level, componentTypeId);
        return outcome.IsSuccess() && outcome.GetValue().GetComponentId() != VQ::InvalidComponentId;
    }

    size_t EditorLevelComponentAPIComponent::CountComponentsOfType(VQ::Uuid componentTypeId)
    {
        const VQ::EntityId level = LevelEntityId();
        if (!level.IsValid())
        {
            return 0;
        }
        // Zero can mean no level, no handler or no such component; a caller cannot tell these
        // apart from the count alone.
        size_t count = 0;
        EditorComponentAPIBus::BroadcastResult(count, &EditorComponentAPIRequests::CountComponentsOfType, level, componentTypeId);
        return count;
    }

    EditorLevelComponentAPIRequests::GetComponentOutcome EditorLevelComponentAPIComponent::GetComponentOfType(VQ::Uuid componentTypeId)
    {
        const VQ::EntityId level = LevelEntityId();
        if (!level.IsValid())
        {
            // Having no level is reported like a failed search: the text names the type id,
            // whereas AddComponentsOfType names the missing level.
            return GetComponentOutcome::Failure(
                "GetComponentOfType - Component type of id " + componentTypeId.ToString<VQStd::string>() + " not found on Level Entity");
        }
        GetComponentOutcome outcome = GetComponentOutcome::Failure(VQStd::string());
        EditorComponentAPIBus::BroadcastResult(outcome, &EditorComponentAPIRequests::GetComponentOfType, level, componentTypeId);
        return outcome;
    }

    EditorLevelComponentAPIRequests::AddComponentsOutcome EditorLevelComponentAPIComponent::GetComponentsOfType(VQ::Uuid componentTypeId)
    {
        const VQ::EntityId level = LevelEntityId();
        if (!level.IsValid())
        {
            return AddComponentsOutcome::Failure(
                "GetComponentsOfType - Component type of id " + componentTypeId.ToString<VQStd::string>() + " not found on Level Entity");
        }
        // The outcome type of adding also carries the result of this lookup; the preset again
        // stands when nobody answers.
        AddComponentsOutcome outcome = AddComponentsOutcome::Failure(VQStd::string());
        EditorComponentAPIBus::BroadcastResult(outcome, &EditorComponentAPIRequests::GetComponentsOfType, level, componentTypeId);
        return outcome;
    }
} // namespace VqToolsFramework::Components
