#pragma once
// The process-wide registry of scenes by name, reached through
// VQ::Interface<ISceneSystem>. Creation fails with a reason for a name in use;
// names compare exactly (case-sensitive). A removed scene leaves the active
// list at once and stays listed as a zombie for as long as others hold it.

#include <VqFramework/Scene/Scene.h>

#include <VqCore/EBus/Event.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/expected.h>
#include <VqCore/std/string/string.h>

#include <functional>

namespace VqFramework
{
    class ISceneSystem
    {
    public:
        VQ_TYPE_INFO(VqFramework::ISceneSystem, "{DAE482A8-88AE-4BD3-8A5B-52D19A96E15F}");

        enum class EventType
        {
            SceneCreated, //!< a scene was created and entered the active list
            SceneRemoving, //!< a scene was marked for destruction and is about to leave the active list
        };

        using SceneEvent = VQ::Event<EventType, const VQStd::shared_ptr<Scene>&>;
        using SceneEventHandler = VQ::EventHandler<EventType, const VQStd::shared_ptr<Scene>&>;
        using SceneOutcome = VQStd::expected<VQStd::shared_ptr<Scene>, VQStd::string>;
        //! Returns true to go on with the next scene.
        using ActiveIterationCallback = std::function<bool(const VQStd::shared_ptr<Scene>&)>;
        using ZombieIterationCallback = std::function<bool(Scene&)>;

        virtual ~ISceneSystem() = default;

        virtual SceneOutcome CreateScene(VQStd::string_view name) = 0;
        //! The parent may be empty.
        virtual SceneOutcome CreateSceneWithParent(VQStd::string_view name, VQStd::shared_ptr<Scene> parent) = 0;
        //! Empty when no active scene has this name.
        virtual VQStd::shared_ptr<Scene> GetScene(VQStd::string_view name) = 0;
        virtual void IterateActiveScenes(const ActiveIterationCallback& callback) = 0;
        //! Drops the entries of scenes that are gone without calling back for them.
        virtual void IterateZombieScenes(const ZombieIterationCallback& callback) = 0;
        //! False, with a warning, for a name that is not active.
        virtual bool RemoveScene(VQStd::string_view name) = 0;
        virtual void ConnectToEvents(SceneEventHandler& handler) = 0;
    };
} // namespace VqFramework
