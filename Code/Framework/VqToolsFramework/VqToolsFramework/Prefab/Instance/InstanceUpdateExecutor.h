#pragma once
// Rebuilds queued live instances from their templates, one pass per system
// tick: the instance's document is generated from the templates as seen from
// the focused prefab and loaded into the instance in place, the editor's
// selection survives the pass (less entities that vanished), nested instances
// get their link ids back and the new entities join the editor context.
// Passes never nest, and do nothing while paused or while play-in-editor runs.
// A listener of a pass may destroy the executor: the pass then ends there.
// Main thread only; the queue holds raw pointers, which the template instance
// mapper takes out whenever an instance leaves its template.

#include <VqToolsFramework/Entity/PrefabEditorEntityOwnershipInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceUpdateExecutorInterface.h>
#include <VqToolsFramework/Utilities/LifetimeGuard.h>

#include <VqCore/IO/Path/Path.h>
#include <VqCore/std/containers.h>

#include <deque>

namespace VqToolsFramework::Prefab
{
    class InstanceDomGeneratorInterface;
    class PrefabSystemComponentInterface;
    class TemplateInstanceMapperInterface;

    class InstanceUpdateExecutor : public InstanceUpdateExecutorInterface
    {
    public:
        //! A batch count of 0 rebuilds, per pass, every instance queued when the pass starts.
        explicit InstanceUpdateExecutor(int instanceCountToUpdateInBatch = 0);
        ~InstanceUpdateExecutor() override;
        InstanceUpdateExecutor(const InstanceUpdateExecutor&) = delete;
        InstanceUpdateExecutor& operator=(const InstanceUpdateExecutor&) = delete;

        void RegisterInstanceUpdateExecutorInterface();
        void UnregisterInstanceUpdateExecutorInterface();

        void AddInstanceToQueue(InstanceOptionalReference instance) override;
        void AddInstanceToQueue(Instance* instance);
        void AddTemplateInstancesToQueue(TemplateId instanceTemplateId, InstanceOptionalConstReference instanceToExclude = std::nullopt) override;
        bool UpdateTemplateInstancesInQueue() override;
        bool IsUpdatingTemplateInstancesInQueue() const override { return m_isUpdating; }
        void RemoveTemplateInstanceFromQueue(Instance* instance) override;
        void QueueRootPrefabLoadedNotificationForNextPropagation() override;
        //! The caller's own pause (a property edit under way); play-in-editor keeps a pause of its own, and the
        //! passes wait while either holds.
        void SetShouldPauseInstancePropagation(bool shouldPausePropagation) override { m_pausePropagation = shouldPausePropagation; }

        //! Connects to the game-mode event once the ownership service exists.
        void LazyConnectGameModeEventHandler();

    private:
        PrefabSystemComponentInterface* m_prefabSystemComponentInterface = nullptr;
        TemplateInstanceMapperInterface* m_templateInstanceMapperInterface = nullptr;
        InstanceDomGeneratorInterface* m_instanceDomGeneratorInterface = nullptr;
        VQ::IO::Path m_rootPrefabSourcePath{ VQ::IO::PosixPathSeparator };
        std::deque<Instance*> m_updateQueue;
        VQStd::unordered_set<Instance*> m_queuedInstances;
        GameModeEvent::Handler m_gameModeHandler;
        int m_batchCount = 0;
        bool m_rootPrefabLoadedSent = false;
        bool m_pausePropagation = false;
        bool m_pausedByGameMode = false;
        bool m_isUpdating = false;
        LifetimeGuard m_alive;
    };
} // namespace VqToolsFramework::Prefab
