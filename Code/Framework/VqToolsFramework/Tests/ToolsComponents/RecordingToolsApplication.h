#pragma once
// Stands in for the editor host's tools application in editor component
// tests: it answers the selection and undo-state questions from its fields
// and writes every dirty report and undo batch into one log, in order.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <string>
#include <vector>

namespace VqTest
{
    class RecordingToolsApplication : public VqToolsFramework::ToolsApplicationRequestBus::Handler
    {
    public:
        RecordingToolsApplication() { BusConnect(); }
        ~RecordingToolsApplication() override { BusDisconnect(); }

        void AddDirtyEntity(VQ::EntityId id) override { m_log.push_back("dirty " + std::to_string(static_cast<VQ::u64>(id))); }
        bool IsDuringUndoRedo() override { return m_undoing; }
        VqToolsFramework::UndoSystem::URSequencePoint* BeginUndoBatch(const char* name) override
        {
            m_log.push_back(std::string("begin ") + name);
            return nullptr;
        }
        VqToolsFramework::UndoSystem::URSequencePoint* ResumeUndoBatch(VqToolsFramework::UndoSystem::URSequencePoint* batch, const char*) override
        {
            return batch;
        }
        bool EndUndoBatch() override
        {
            m_log.push_back("end");
            return true;
        }
        VqToolsFramework::EntityIdList GetSelectedEntities() override { return m_selected; }
        VqToolsFramework::EntityIdList GetHighlightedEntities() override { return {}; }
        bool CanEditEntity(VQ::EntityId) override { return m_canEdit; }
        VQ::EntityId GetLevelEntityId() override { return m_levelEntityId; }
        void SetSelectedEntities(const VqToolsFramework::EntityIdList& ids) override { m_selectionRequests.push_back(ids); }
        bool AreAnyEntitiesSelected() override { return !m_selected.empty(); }

        bool m_undoing = false;
        bool m_canEdit = false;
        VQ::EntityId m_levelEntityId;
        VqToolsFramework::EntityIdList m_selected;
        std::vector<std::string> m_log;
        //! Every set-selection request, in order; the answered selection stays m_selected.
        std::vector<VqToolsFramework::EntityIdList> m_selectionRequests;
    };
} // namespace VqTest
