#pragma once
// Plays the editor host's tools application for undo tests: it owns an undo
// stack, opens nested batches (plain sequence points) and posts the outermost
// one when it ends, keeps a selection and the dirty entities, and records the
// forwarded undo and redo events it is sent.

#include <VqToolsFramework/API/EditorEventsBus.h>
#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Undo/UndoSystem.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace VqTest
{
    //! A point that changes nothing by itself; batches are made of these.
    class BatchPoint : public VqToolsFramework::UndoSystem::URSequencePoint
    {
    public:
        VQ_CLASS_ALLOCATOR(BatchPoint, VQ::SystemAllocator);
        explicit BatchPoint(const VQStd::string& name)
            : URSequencePoint(name, 0)
        {
        }
        bool Changed() const override { return false; }
    };

    //! Writes its undo, redo and destruction into a shared log.
    class LoggingPoint : public VqToolsFramework::UndoSystem::URSequencePoint
    {
    public:
        VQ_CLASS_ALLOCATOR(LoggingPoint, VQ::SystemAllocator);
        VQ_RTTI(LoggingPoint, "{5E0B8C0C-7C51-4C52-9C38-0B6F4D1F3A21}", VqToolsFramework::UndoSystem::URSequencePoint);

        LoggingPoint(const VQStd::string& name, std::vector<std::string>& log, VqToolsFramework::UndoSystem::URCommandID id = 0)
            : URSequencePoint(name, id)
            , m_log(log)
        {
        }
        ~LoggingPoint() override { m_log.push_back("~" + std::string(GetName().c_str())); }
        void Undo() override { m_log.push_back("undo " + std::string(GetName().c_str())); }
        void Redo() override { m_log.push_back("redo " + std::string(GetName().c_str())); }
        bool Changed() const override { return true; }

    private:
        std::vector<std::string>& m_log;
    };

    class UndoTestHost
        : public VqToolsFramework::ToolsApplicationRequestBus::Handler
        , public VqToolsFramework::EditorEventsBus::Handler
    {
    public:
        UndoTestHost()
        {
            VqToolsFramework::ToolsApplicationRequestBus::Handler::BusConnect();
            VqToolsFramework::EditorEventsBus::Handler::BusConnect();
        }
        ~UndoTestHost() override
        {
            VqToolsFramework::EditorEventsBus::Handler::BusDisconnect();
            VqToolsFramework::ToolsApplicationRequestBus::Handler::BusDisconnect();
            delete m_rootBatch; // a batch still open was never posted
        }

        void AddDirtyEntity(VQ::EntityId entityId) override { m_dirty.push_back(entityId); }
        void ClearDirtyEntities() override { m_dirty.clear(); ++m_dirtyClears; }
        bool IsDuringUndoRedo() override { return m_isUndoing; }
        VqToolsFramework::UndoSystem::URSequencePoint* BeginUndoBatch(const char* label) override
        {
            if (m_opensNoBatch)
            {
                return nullptr;
            }
            auto* batch = new BatchPoint(label);
            if (m_currentBatch)
            {
                batch->SetParent(m_currentBatch);
            }
            else
            {
                m_rootBatch = batch;
            }
            m_currentBatch = batch;
            return batch;
        }
        VqToolsFramework::UndoSystem::URSequencePoint* ResumeUndoBatch(
            VqToolsFramework::UndoSystem::URSequencePoint* batch, const char*) override
        {
            return batch;
        }
        VqToolsFramework::UndoSystem::URSequencePoint* GetCurrentUndoBatch() override { return m_currentBatch; }
        bool EndUndoBatch() override
        {
            if (m_currentBatch == nullptr)
            {
                return false;
            }
            m_currentBatch = m_currentBatch->GetParent();
            if (m_currentBatch == nullptr)
            {
                m_stack.Post(m_rootBatch);
                m_rootBatch = nullptr;
            }
            return true;
        }
        VqToolsFramework::EntityIdList GetSelectedEntities() override { return m_selection; }
        VqToolsFramework::EntityIdList GetHighlightedEntities() override { return {}; }
        void SetSelectedEntities(const VqToolsFramework::EntityIdList& selection) override
        {
            m_selection = selection;
            m_selectionsSet.push_back(selection);
        }
        VqToolsFramework::UndoSystem::UndoStack* GetUndoStack() override { return &m_stack; }
        bool FindCommonRoot(const VqToolsFramework::EntityList& entities, VQ::EntityId& commonRoot, VqToolsFramework::EntityList* topLevel) override
        {
            return m_findCommonRoot && m_findCommonRoot(entities, commonRoot, topLevel);
        }

        void OnForwardedUndoRedo(bool isUndo, VQStd::string name) override
        {
            m_forwarded.push_back(std::string(isUndo ? "undo " : "redo ") + name.c_str());
        }

        //! Undo and redo as the host runs them: flagged as in progress.
        void Undo()
        {
            m_isUndoing = true;
            m_stack.Undo();
            m_isUndoing = false;
        }
        void Redo()
        {
            m_isUndoing = true;
            m_stack.Redo();
            m_isUndoing = false;
        }

        //! Runs on every change of the stack when set, as the host's menus and titles would.
        std::function<void()> m_onStackChanged;

    private:
        class StackNotify : public VqToolsFramework::UndoSystem::IUndoNotify
        {
        public:
            explicit StackNotify(UndoTestHost& host)
                : m_host(host)
            {
            }
            void OnStackChanged() override
            {
                if (m_host.m_onStackChanged)
                {
                    m_host.m_onStackChanged();
                }
            }

        private:
            UndoTestHost& m_host;
        };
        StackNotify m_stackNotify{ *this };

    public:
        VqToolsFramework::UndoSystem::UndoStack m_stack{ &m_stackNotify };
        VqToolsFramework::EntityIdList m_selection;
        std::vector<VqToolsFramework::EntityIdList> m_selectionsSet;
        VqToolsFramework::EntityIdList m_dirty;
        int m_dirtyClears = 0;
        std::vector<std::string> m_forwarded;
        bool m_isUndoing = false;
        //! When set, batches are answered with none, as by a host that records nothing.
        bool m_opensNoBatch = false;
        //! Answers the common-root request when set; without it entities share no root.
        std::function<bool(const VqToolsFramework::EntityList&, VQ::EntityId&, VqToolsFramework::EntityList*)> m_findCommonRoot;

    private:
        VqToolsFramework::UndoSystem::URSequencePoint* m_currentBatch = nullptr;
        VqToolsFramework::UndoSystem::URSequencePoint* m_rootBatch = nullptr;
    };

    //! The host as an editor panel sees it: the entities of its selection are selected and may be edited.
    class SelectingUndoTestHost : public UndoTestHost
    {
    public:
        bool IsSelected(VQ::EntityId entityId) override
        {
            return std::find(m_selection.begin(), m_selection.end(), entityId) != m_selection.end();
        }
        bool AreAnyEntitiesSelected() override { return !m_selection.empty(); }
        bool CanEditEntity(VQ::EntityId) override { return true; }
    };
} // namespace VqTest
