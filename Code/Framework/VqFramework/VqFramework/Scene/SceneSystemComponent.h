#pragma once
// The system component that owns the active scenes: one strong reference to
// each, and weak references to the removed ones still held elsewhere. It is
// registered as ISceneSystem from construction to destruction, so it is usable
// before activation; Activate and Deactivate do nothing. Only the scene-system
// event is locked (a recursive mutex, so handlers may create or remove scenes);
// the lists themselves belong to the main thread. Outside code that the system
// calls (its handlers, the scenes' own listeners, the visits) may destroy it:
// the call in progress then ends without touching it again.

#include <VqFramework/Scene/ISceneSystem.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Interface/Interface.h>

#include <memory>
#include <mutex>

namespace VqFramework
{
    class SceneSystemComponent
        : public VQ::Component
        , public VQ::Interface<ISceneSystem>::Registrar
    {
    public:
        VQ_COMPONENT(SceneSystemComponent, "{7AC53AF0-BE1A-437C-BE3E-4D6A998DA945}", VQ::Component)

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);

        SceneSystemComponent();
        ~SceneSystemComponent() override;

        SceneOutcome CreateScene(VQStd::string_view name) override;
        SceneOutcome CreateSceneWithParent(VQStd::string_view name, VQStd::shared_ptr<Scene> parent) override;
        VQStd::shared_ptr<Scene> GetScene(VQStd::string_view name) override;
        void IterateActiveScenes(const ActiveIterationCallback& callback) override;
        void IterateZombieScenes(const ZombieIterationCallback& callback) override;
        bool RemoveScene(VQStd::string_view name) override;
        void ConnectToEvents(SceneEventHandler& handler) override;

        void Activate() override {}
        void Deactivate() override {}

    private:
        //! False when the system was destroyed inside the signal.
        bool Signal(EventType type, const VQStd::shared_ptr<Scene>& scene);
        //! Runs outside code; false when the system was destroyed inside it.
        template<class Call>
        bool CallOut(Call&& call);

        VQStd::vector<VQStd::shared_ptr<Scene>> m_activeScenes;
        VQStd::vector<VQStd::weak_ptr<Scene>> m_zombieScenes;
        //! Shared with a signal in progress, which unlocks it after a handler destroyed the system.
        std::shared_ptr<std::recursive_mutex> m_eventMutex = std::make_shared<std::recursive_mutex>();
        //! The innermost outside call's flag, set by the destructor.
        bool* m_destroyedWhileCalling = nullptr;
        SceneEvent m_events;
    };
} // namespace VqFramework
