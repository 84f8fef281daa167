/*
 * Ties the lifetime of the main scene to this component's activation. Activate obtains the scene
 * system, creates the scene, remembers it and then attaches the game entity context, stopping with
 * an assertion at the first step that fails. Deactivate reads the flag and the weak link left by
 * Activate to decide whether the scene registered under the main name is still the one made here.
 * The static functions declare the services that place the component among others and publish it
 * to serialization, the editor and scripts.
 */
#include <VqFramework/Components/VqFrameworkConfigurationSystemComponent.h>

#include <VqFramework/Entity/EntityContext.h>
#include <VqFramework/Entity/GameEntityContextBus.h>
#include <VqFramework/Scene/ISceneSystem.h>
#include <VqFramework/Scene/Scene.h>

#include <VqCore/Component/ComponentReflection.h>
#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqFramework
{
    namespace
    {
        // Kept as text and hashed where it is used, while the two service constants below already
        // hold hash values.
        constexpr const char* ConfigurationService = "VqFrameworkConfigurationSystemComponentService";
        constexpr VQ::u32 SceneSystemComponentService = 0xD8975435; // Crc32 of "scenesystemcomponentservice"
        constexpr VQ::u32 GameEntityContextService = 0xA6F2C885; // Crc32 of "gameentitycontextservice"
        constexpr VQ::u32 ScopeAttribute = 0x00AF55D3;

        //! Ends the process at once with the code, through the process trace.
        void Terminate(int exitCode)
        {
            VQ::Debug::ITrace::Instance().Terminate(exitCode);
        }
    } // namespace

    void VqFrameworkConfigurationSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // No fields are registered, so the scene link and the flag are runtime state that is
            // not saved.
            serialize->Class<VqFrameworkConfigurationSystemComponent, VQ::Component>()->Version(0);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<VqFrameworkConfigurationSystemComponent>(
                        "VqFramework Configuration Component", "System component responsible for configuring VqFramework")
                    ->ClassElement(VQ::Crc32(VQ::ComponentEdit::EditorData), "")
                    ->Attribute(VQ::Crc32(VQ::ComponentEdit::Category), "Editor");
            }
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            behavior->Method("Terminate", &Terminate, nullptr, nullptr, "Terminates the process with the specified exit code")
                ->Attribute(VQ::Crc32(ScopeAttribute), Attributes::ScopeFlags::Automation)
                ->Attribute(VQ::Crc32(Attributes::Module), static_cast<const char*>("framework"));
        }
    }

    void VqFrameworkConfigurationSystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(ConfigurationService));
    }

    void VqFrameworkConfigurationSystemComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        // This is the same service the component provides, which rules out a second one beside it.
        incompatible.push_back(VQ::Crc32(ConfigurationService));
    }

    void VqFrameworkConfigurationSystemComponent::GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent)
    {
        // These entries affect activation order; Activate still checks that the scene system and
        // the game context were really obtained.
        dependent.push_back(VQ::Crc32(SceneSystemComponentService));
        dependent.push_back(VQ::Crc32(GameEntityContextService));
    }

    void VqFrameworkConfigurationSystemComponent::Activate()
    {
        // The dependency on the scene system's service makes it available here.
        ISceneSystem* sceneSystem = VQ::Interface<ISceneSystem>::Get();
        if (!sceneSystem)
        {
            VQ_Assert(false, "Unable to create main scene due to: %s", "no scene system is registered");
            return;
        }
        ISceneSystem::SceneOutcome created = sceneSystem->CreateScene(Scene::MainSceneName);
        if (!created)
        {
            VQ_Assert(false, "Unable to create main scene due to: %s", created.error().c_str());
            return;
        }
        // The local pointer keeps the scene alive for the rest of this function, since the member
        // is weak and does not own it.
        VQStd::shared_ptr<Scene> mainScene = std::move(*created);
        m_mainScene = mainScene;
        // Set before the game context is requested, so that a failure further down still leaves a
        // scene that Deactivate will remove.
        m_madeMainScene = true;
        // Starts as null so that a broadcast nobody answers ends in the check below.
        EntityContext* gameContext = nullptr;
        GameEntityContextRequestBus::BroadcastResult(gameContext, &GameEntityContextRequests::GetGameContext);
        if (!gameContext)
        {
            VQ_Assert(false, "Unable to retrieve the game entity context instance.");
            return;
        }
        if (!mainScene->SetSubsystem(gameContext))
        {
            VQ_Assert(false, "Unable to register main entity context with the main scene.");
        }
    }

    void VqFrameworkConfigurationSystemComponent::Deactivate()
    {
        // A failed activation made no scene: a "Main" of another owner stays where it is.
        if (!m_madeMainScene)
        {
            return;
        }
        ISceneSystem* sceneSystem = VQ::Interface<ISceneSystem>::Get();
        // Holding a strong pointer keeps the scene object alive until this function returns, even
        // after its removal.
        const VQStd::shared_ptr<Scene> current = sceneSystem ? sceneSystem->GetScene(Scene::MainSceneName) : nullptr;
        // The order of the tests matters. With no scene system or no registered scene, current is
        // null and the first test stops here; otherwise an expired link, also null, would compare
        // equal and RemoveScene would be reached, possibly through a null sceneSystem. If the
        // scene made here was replaced by another under the same name, the pointers differ, so the
        // assertion is raised and the replacement stays.
        if (!current || current != m_mainScene.lock() || !sceneSystem->RemoveScene(Scene::MainSceneName))
        {
            VQ_Assert(false, "Unable to remove the main scene.");
        }
    }
} // namespace VqFramework
