/*
 * Builds the editor's scene beneath the main scene and later tears down that same scene and no
 * other. Activate asks the editor context bus for an id, looks up the scene system and the main
 * scene, creates the child scene and hands the editor's entity context to it. Two flags and a weak
 * pointer carry the result over to Deactivate, which acts only on a scene this component made. The
 * static methods describe the type to the reflection contexts and to the component system and
 * touch none of that state.
 */
#include <VqToolsFramework/ToolsComponents/VqToolsFrameworkConfigurationSystemComponent.h>

#include <VqToolsFramework/API/EditorSettingsAPIBus.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>

#include <VqFramework/Entity/EntityContext.h>
#include <VqFramework/Scene/ISceneSystem.h>
#include <VqFramework/Scene/Scene.h>

#include <VqCore/Component/ComponentReflection.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <utility>

namespace VqToolsFramework
{
    namespace
    {
        // The same string feeds both the provided and the incompatible list, so a change here
        // keeps the two in step.
        constexpr const char* ConfigurationService = "VqToolsFrameworkConfigurationSystemComponentService";
        constexpr const char* FrameworkConfigurationService = "VqFrameworkConfigurationSystemComponentService";
        constexpr const char* SceneSystemService = "SceneSystemComponentService";
        constexpr const char* EditorEntityContextService = "EditorEntityContextService";
    } // namespace

    // Called with one context at a time: each cast yields null for a context of another kind, so a
    // call runs only the block that fits. The edit block is skipped when the serialize context has
    // no edit context.
    void VqToolsFrameworkConfigurationSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<VqToolsFrameworkConfigurationSystemComponent, VQ::Component>();
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<VqToolsFrameworkConfigurationSystemComponent>(
                        "VqToolsFramework Configuration Component", "System component responsible for configuring VqToolsFramework")
                    ->ClassElement(VQ::Crc32(VQ::ComponentEdit::EditorData), "")
                    ->Attribute(VQ::Crc32(VQ::ComponentEdit::Category), "Editor");
            }
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            // The quoted event names are what scripts call, so renaming one breaks scripts even
            // though the C++ still builds.
            behavior->EBus<EditorSettingsAPIBus>("EditorSettingsAPIBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, static_cast<const char*>("Editor"))
                ->Attribute(Attributes::Module, static_cast<const char*>("editor"))
                ->Attribute(Attributes::ExcludeFrom, Attributes::ExcludeFlags::ListAndDocumentation)
                ->Event("BuildSettingsList", &EditorSettingsAPIRequests::BuildSettingsList)
                ->Event("GetValue", &EditorSettingsAPIRequests::GetValue)
                ->Event("SetValue", &EditorSettingsAPIRequests::SetValue);
        }
    }

    void VqToolsFrameworkConfigurationSystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(ConfigurationService));
    }

    // Names the component's own service, which keeps a second one from being put on the same
    // entity.
    void VqToolsFrameworkConfigurationSystemComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        incompatible.push_back(VQ::Crc32(ConfigurationService));
    }

    // Dependent services order activation without demanding that the services exist, which is why
    // Activate still tests the scene system for null.
    void VqToolsFrameworkConfigurationSystemComponent::GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent)
    {
        dependent.push_back(VQ::Crc32(FrameworkConfigurationService));
        dependent.push_back(VQ::Crc32(SceneSystemService));
        dependent.push_back(VQ::Crc32(EditorEntityContextService));
    }

    // Inside a destructor the virtual call resolves to this class's Deactivate. After an ordinary
    // Deactivate the created flag is already false, so this second call returns at once.
    VqToolsFrameworkConfigurationSystemComponent::~VqToolsFrameworkConfigurationSystemComponent()
    {
        Deactivate();
    }

    void VqToolsFrameworkConfigurationSystemComponent::Activate()
    {
        // Already active with its scene, or making it (called back from the scene's creation): trying again would
        // fail on that very scene and forget it was this one's.
        if (m_createdEditorScene || m_creatingEditorScene)
        {
            return;
        }
        VqFramework::EntityContextId contextId;
        // With no handler on the bus the id keeps its initial value, which the next test relies on
        // to recognise a process without an editor context.
        EditorEntityContextRequestBus::BroadcastResult(contextId, &EditorEntityContextRequests::GetEditorEntityContextId);
        if (contextId.IsNull())
        {
            // Not an editor process: there is nothing to give a scene.
            return;
        }
        VqFramework::ISceneSystem* sceneSystem = VQ::Interface<VqFramework::ISceneSystem>::Get();
        if (!sceneSystem)
        {
            VQ_Assert(false, "Scene system not available to create the editor scene.");
            return;
        }
        VQStd::shared_ptr<VqFramework::Scene> mainScene = sceneSystem->GetScene(VqFramework::Scene::MainSceneName);
        if (!mainScene)
        {
            VQ_Assert(false, "No main scene to parent the editor scene under.");
            return;
        }
        m_creatingEditorScene = true;
        VqFramework::ISceneSystem::SceneOutcome created =
            sceneSystem->CreateSceneWithParent(VqFramework::Scene::EditorMainSceneName, mainScene);
        // Lowered before the outcome is examined, so a failed creation leaves both flags false and
        // a later Activate can try again.
        m_creatingEditorScene = false;
        if (!created)
        {
            VQ_Assert(false, "Failed to create editor scene because: %s", created.error().c_str());
            return;
        }
        // Ownership is recorded before the context is stored in the scene. If SetSubsystem then
        // fails, the scene still counts as this component's and Deactivate removes it.
        m_createdEditorScene = true;
        m_editorScene = *created;
        VqFramework::EntityContext* editorContext = nullptr;
        EditorEntityContextRequestBus::BroadcastResult(editorContext, &EditorEntityContextRequests::GetEditorEntityContext);
        if (editorContext && !(*created)->SetSubsystem(editorContext))
        {
            VQ_Assert(false, "Unable to add editor entity context to scene.");
        }
    }

    void VqToolsFrameworkConfigurationSystemComponent::Deactivate()
    {
        // A scene of that name that this component did not make (none was made, or another's was there
        // first) is not its to take away.
        if (!std::exchange(m_createdEditorScene, false))
        {
            return;
        }
        VqFramework::ISceneSystem* sceneSystem = VQ::Interface<VqFramework::ISceneSystem>::Get();
        if (!sceneSystem)
        {
            return;
        }
        // Its own scene removed and another of the name made since, that other one is left where it is.
        const VQStd::shared_ptr<VqFramework::Scene> made = std::exchange(m_editorScene, {}).lock();
        // The test of made must come first: if the scene is already destroyed, made is null, and a
        // lookup that also gives null would otherwise compare equal and pass for a scene still
        // there. Holding made as a shared pointer also keeps the scene alive until this method
        // ends, even past its removal.
        const bool stillThere = made && sceneSystem->GetScene(VqFramework::Scene::EditorMainSceneName) == made;
        // RemoveScene works by name, so it is reached only once the name is known to lead to the
        // scene made here.
        if (!stillThere || !sceneSystem->RemoveScene(VqFramework::Scene::EditorMainSceneName))
        {
            VQ_Assert(false, "Unable to remove the main editor scene.");
        }
    }
} // namespace VqToolsFramework
