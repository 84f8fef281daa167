/*
 * Drives the life of the scene core module through C entry points that work on one process-wide
 * state object. InitializeDynamicModule connects the manifest loader, ReflectTypes declares the
 * serialized types, and Activate builds the behaviour entity with a monitor beside it; Deactivate
 * and UninitializeDynamicModule undo these steps. The entity and the loader have separate
 * lifetimes, so uninitialising does not tear down the entity: Deactivate has to be called for
 * that. Type removal runs through the same declarations as registration, with the context switched
 * to removal.
 */
#include <SceneCore/SceneCoreModule.h>

#include <SceneCore/Components/BehaviorComponent.h>
#include <SceneCore/Components/EntityConstructor.h>
#include <SceneCore/Components/EntityMonitor.h>
#include <SceneCore/Components/ExportingComponent.h>
#include <SceneCore/Components/GenerationComponent.h>
#include <SceneCore/Components/LoadingComponent.h>
#include <SceneCore/Components/SceneSystemComponent.h>
#include <SceneCore/Containers/RuleContainer.h>
#include <SceneCore/Containers/Scene.h>
#include <SceneCore/Containers/SceneGraph.h>
#include <SceneCore/Containers/SceneManifest.h>
#include <SceneCore/DataTypes/SceneDataInterfaces.h>
#include <SceneCore/Events/CallProcessorBinder.h>
#include <SceneCore/Import/ManifestImportRequestHandler.h>
#include <SceneCore/Import/SceneImportSettings.h>
#include <SceneCore/Utilities/DebugSceneGraph.h>
#include <SceneCore/Utilities/PatternMatcher.h>

#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/GlobalGenericClassInfo.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <utility>

namespace VQ::SceneAPI::SceneCore
{
    // Disconnects the handler before freeing it, so that the import request bus is not left with a
    // pointer to a deleted object. Being a named type, it also lets the header hold the pointer
    // with the handler only forward declared.
    void ManifestHandlerDeleter::operator()(Import::ManifestImportRequestHandler* handler) const
    {
        if (handler)
        {
            handler->Deactivate();
            delete handler;
        }
    }

    SceneCoreModuleState& GetSceneCoreModuleState()
    {
        // Built on the first call, whichever entry point makes it, so it does not depend on the
        // order in which static objects are initialised.
        static SceneCoreModuleState state;
        return state;
    }

    namespace
    {
        // Version 1 of the mesh group had another base class; version 2 stands on ISceneNodeGroup.
        bool MeshGroupVersionConverter(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& node)
        {
            if (node.GetVersion() != 1)
            {
                return true;
            }
            if (node.GetNumSubElements() < 1)
            {
                // Nothing to re-base: the element is taken as it stands.
                return true;
            }
            // The first sub-element is taken to be the serialized base class, so only its type is
            // changed and the other sub-elements stay as they are.
            VQ::Serialize::DataElementNode& base = node.GetSubElement(0);
            const VQ::Uuid sceneNodeGroup = DataTypes::ISceneNodeGroup::RTTI_Type();
            if (base.GetId() == sceneNodeGroup)
            {
                return true;
            }
            if (!base.Convert(context, sceneNodeGroup))
            {
                // The trace level decides only whether the failure is printed; the element is
                // rejected either way.
                if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
                {
                    VQ_Printf("Error", "Failed to upgrade IMeshGroup from version 1.");
                }
                return false;
            }
            return true;
        }

        // Lists base types ahead of the types derived from them, for instance IManifestObject,
        // IGroup, ISceneNodeGroup and then IMeshGroup. It serves registration and removal alike,
        // so a type added here is also removed when the module is uninitialised.
        void DeclareTypes(VQ::SerializeContext* serialize)
        {
            using namespace DataTypes;
            IManifestObject::Reflect(serialize);
            Events::CallProcessorBinder::Reflect(serialize);
            BehaviorComponent::Reflect(serialize);
            LoadingComponent::Reflect(serialize);
            GenerationComponent::Reflect(serialize);
            ExportingComponent::Reflect(serialize);
            SceneSystemComponent::Reflect(serialize);
            serialize->Class<IGroup, IManifestObject>()->Version(1);
            serialize->Class<ISceneNodeGroup, IGroup>()->Version(1);
            // The converter belongs to the version number: raising the version again means that
            // data of version 2 reaches the converter too, which at present passes everything but
            // version 1 through untouched.
            serialize->Class<IMeshGroup, ISceneNodeGroup>()->Version(2, &MeshGroupVersionConverter);
            serialize->Class<ISkeletonGroup, IGroup>()->Version(1);
            serialize->Class<ISkinGroup, ISceneNodeGroup>()->Version(1);
            serialize->Class<IAnimationGroup, IGroup>()->Version(1);
            serialize->Class<IImportGroup, ISceneNodeGroup>()->Version(0);
            serialize->Class<IRule, IManifestObject>()->Version(1);
            serialize->Class<IBlendShapeRule, IRule>()->Version(1);
            serialize->Class<ICommentRule, IRule>()->Version(1);
            serialize->Class<IMaterialRule, IRule>()->Version(1);
            serialize->Class<IMeshAdvancedRule, IRule>()->Version(1);
            serialize->Class<ILodRule, IRule>()->Version(1);
            serialize->Class<ISkeletonProxyRule, IRule>()->Version(1);
            serialize->Class<IScriptProcessorRule, IRule>()->Version(1);
            serialize->Class<IUnmodifiableRule, IRule>()->Version(1);
            serialize->Class<ITagRule, IRule>()->Version(1);
            serialize->Class<IAnimationData, IGraphObject>()->Version(1);
            serialize->Class<IBlendShapeData, IGraphObject>()->Version(1);
            serialize->Class<IBoneData, IGraphObject>()->Version(1);
            serialize->Class<IMaterialData, IGraphObject>()->Version(1);
            serialize->Class<IMeshData, IGraphObject>()->Version(1);
            serialize->Class<IMeshVertexColorData, IGraphObject>()->Version(1);
            serialize->Class<IMeshVertexUVData, IGraphObject>()->Version(1);
            serialize->Class<ISkinWeightData, IGraphObject>()->Version(1);
            serialize->Class<ITransform, IGraphObject>()->Version(1);
            serialize->Class<ISceneNodeSelectionList>()->Version(1);
            Containers::RuleContainer::Reflect(serialize);
            Containers::SceneManifest::Reflect(serialize);
            PatternMatcher::Reflect(serialize);
            Utilities::DebugSceneGraph::Reflect(serialize);
            SceneImportSettings::Reflect(serialize);
        }
    } // namespace
} // namespace VQ::SceneAPI::SceneCore

using VQ::SceneAPI::SceneCore::GetSceneCoreModuleState;
using VQ::SceneAPI::SceneCore::SceneCoreModuleState;

extern "C" void InitializeDynamicModule()
{
    SceneCoreModuleState& state = GetSceneCoreModuleState();
    if (state.m_initialized)
    {
        return;
    }
    // Set before the handler is created, so a nested call made during its activation returns at
    // the test above.
    state.m_initialized = true;
    if (state.m_manifestHandler)
    {
        return;
    }
    state.m_manifestHandler.reset(new VQ::SceneAPI::Import::ManifestImportRequestHandler());
    state.m_manifestHandler->Activate();
}

extern "C" void Reflect(VQ::SerializeContext* context)
{
    ReflectTypes(context);
}

extern "C" void ReflectTypes(VQ::SerializeContext* context)
{
    if (!context)
    {
        context = VQ::EntityUtils::GetApplicationSerializeContext();
        if (!context)
        {
            return;
        }
    }
    // IGroup stands for the whole list: if the context knows it, all types count as declared.
    // While reflection is being removed IGroup is still registered, so the test has to be skipped
    // then, or nothing would be removed.
    if (!context->IsRemovingReflection() && context->FindClassData(VQ::SceneAPI::DataTypes::IGroup::RTTI_Type()))
    {
        return;
    }
    VQ::SceneAPI::SceneCore::DeclareTypes(context);
}

// SceneManifest and RuleContainer receive the behavior context through the same Reflect functions
// that DeclareTypes calls with a serialize context, so those functions have to cope with either
// kind.
extern "C" void ReflectBehavior(VQ::BehaviorContext* context)
{
    VQ::SceneAPI::Containers::Scene::Reflect(context);
    VQ::SceneAPI::Containers::SceneGraph::Reflect(context);
    VQ::SceneAPI::Containers::SceneManifest::Reflect(context);
    VQ::SceneAPI::Containers::RuleContainer::Reflect(context);
    VQ::SceneAPI::SceneCore::ExportingComponent::Reflect(context);
}

extern "C" void Activate()
{
    SceneCoreModuleState& state = GetSceneCoreModuleState();
    // A behaviour that activates the module from its own activation finds the entity under way.
    if (state.m_behaviorEntity || state.m_activating)
    {
        return;
    }
    // m_behaviorEntity is assigned only after BuildEntityRaw returns, so this flag alone marks the
    // time in between. Without it a nested Activate would build a second entity.
    state.m_activating = true;
    state.m_behaviorEntity =
        VQ::SceneAPI::SceneCore::EntityConstructor::BuildEntityRaw("Scene Behaviors", VQ::SceneAPI::SceneCore::BehaviorComponent::RTTI_Type());
    state.m_activating = false;
    // The id is recorded before the monitor is created below, so the state already describes the
    // new entity when the monitor starts.
    state.m_behaviorEntityId = state.m_behaviorEntity->GetId();
    if (state.m_entityMonitor)
    {
        VQ_Error("SceneCore", false, "The EntityMonitor has not been deactivated properly, cannot complete activation");
        // The leftover monitor watches the entity that is gone. Left so, nothing would notice when another owner
        // destroys the new one, and Deactivate would deactivate and delete it a second time: watch the new one.
        state.m_entityMonitor.reset();
    }
    state.m_entityMonitor = std::make_unique<VQ::SceneAPI::SceneCore::EntityMonitor>();
}

extern "C" void Deactivate()
{
    SceneCoreModuleState& state = GetSceneCoreModuleState();
    // The monitor goes first, so it is no longer watching when the entity is deactivated and
    // deleted on purpose below.
    state.m_entityMonitor.reset();
    // Let go before the behaviours hear of it: one that deactivates the module from its own deactivation
    // finds nothing to tear down, instead of deleting the entity in the middle of its state change.
    if (VQ::Entity* entity = std::exchange(state.m_behaviorEntity, nullptr))
    {
        state.m_behaviorEntityId = VQ::EntityId();
        // A behaviour entity whose activation was refused (a service no component provides) was never active.
        if (entity->GetState() == VQ::Entity::State::Active)
        {
            entity->Deactivate();
        }
        // The module owns the raw pointer, so the entity is deleted even if it never became
        // active.
        delete entity;
    }
}

extern "C" void UninitializeDynamicModule()
{
    SceneCoreModuleState& state = GetSceneCoreModuleState();
    if (!state.m_initialized)
    {
        return;
    }
    state.m_initialized = false;
    if (VQ::SerializeContext* context = VQ::EntityUtils::GetApplicationSerializeContext())
    {
        // Removal mode has to enclose the ReflectTypes call: outside it, the call would find
        // IGroup registered and return at once. It is switched off again because the context
        // belongs to the application, which goes on using it.
        context->EnableRemoveReflection();
        ReflectTypes(context);
        context->DisableRemoveReflection();
        context->CleanupModuleGenericClassInfo();
    }
    // Runs ManifestHandlerDeleter, which disconnects the handler and then frees it. It happens
    // even when there is no application context to clean.
    state.m_manifestHandler.reset();
}

// Clears the generic class information held in this module's global serialize context module.
// UninitializeDynamicModule cleans only what the application's context holds, so this is a
// separate call for the host.
extern "C" void CleanUpSceneCoreGenericClassInfo()
{
    VQ::GetGlobalSerializeContextModule().Cleanup();
}
