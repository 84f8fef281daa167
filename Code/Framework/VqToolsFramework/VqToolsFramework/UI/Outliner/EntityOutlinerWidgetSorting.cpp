// Name sorting of the entity outliner: a sort mode other than Manually keeps
// every parent's child order sorted by name; a burst of renames, reparentings
// and creations is sorted once, one level deep, 16 ms after the first of them.

#include <VqToolsFramework/UI/Outliner/EntityOutlinerWidget.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>

#include <QTimer>

#include <algorithm>
#include <cctype>

namespace VqToolsFramework
{
    namespace
    {
        //! Byte by byte, ASCII letters folded to lower case.
        int CompareNames(const VQStd::string& a, const VQStd::string& b)
        {
            const std::size_t length = std::min(a.size(), b.size());
            for (std::size_t i = 0; i < length; ++i)
            {
                const int left = std::tolower(static_cast<unsigned char>(a[i]));
                const int right = std::tolower(static_cast<unsigned char>(b[i]));
                if (left != right)
                {
                    return left < right ? -1 : 1;
                }
            }
            return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
        }

        //! Whether a comes before b under the mode.
        bool ComesBefore(const VQ::EntityId& a, const VQ::EntityId& b, EntityOutliner::DisplaySortMode mode)
        {
            VQ::Entity* left = nullptr;
            VQ::Entity* right = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(left, &VQ::ComponentApplicationRequests::FindEntity, a);
            VQ::ComponentApplicationBus::BroadcastResult(right, &VQ::ComponentApplicationRequests::FindEntity, b);
            if (!left)
            {
                VQ_Assert(false, "Could not find entity with id %llu", static_cast<unsigned long long>(VQ::u64(a)));
                return false;
            }
            if (!right)
            {
                VQ_Assert(false, "Could not find entity with id %llu", static_cast<unsigned long long>(VQ::u64(b)));
                return true;
            }
            const int order = CompareNames(left->GetName(), right->GetName());
            if (mode == EntityOutliner::DisplaySortMode::AtoZ)
            {
                return order != 0 ? order < 0 : VQ::u64(a) < VQ::u64(b);
            }
            return order != 0 ? order > 0 : VQ::u64(a) > VQ::u64(b);
        }
    } // namespace

    void EntityOutlinerWidget::SortChildren(const VQ::EntityId& parentId, EntityOutliner::DisplaySortMode mode, bool recursive)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "EntityOutlinerWidget::SortChildren");
        EntityIdList order = GetEntityChildOrder(parentId);
        std::sort(order.begin(), order.end(), [mode](const VQ::EntityId& a, const VQ::EntityId& b) { return ComesBefore(a, b, mode); });
        SetEntityChildOrder(parentId, order);
        if (recursive)
        {
            for (const VQ::EntityId& child : order)
            {
                SortChildren(child, mode, true);
            }
        }
    }

    void EntityOutlinerWidget::OnSortModeChanged(EntityOutliner::DisplaySortMode sortMode)
    {
        if (sortMode == m_sortMode)
        {
            return;
        }
        if (sortMode != EntityOutliner::DisplaySortMode::Manually)
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "EntityOutlinerWidget::OnSortModeChanged");
            SortChildren(VQ::EntityId(), sortMode, true);
        }
        m_sortMode = sortMode;
        m_listModel->SetSortMode(sortMode);
    }

    void EntityOutlinerWidget::QueueContentUpdateSort(const VQ::EntityId& entityId)
    {
        if (m_sortMode == EntityOutliner::DisplaySortMode::Manually || !entityId.IsValid())
        {
            return;
        }
        m_entitiesToSort.insert(entityId);
        if (!m_sortContentQueued)
        {
            m_sortContentQueued = true;
            QTimer::singleShot(16, this, &EntityOutlinerWidget::SortContent);
        }
    }

    void EntityOutlinerWidget::SortContent()
    {
        m_sortContentQueued = false;
        const auto entities = std::move(m_entitiesToSort);
        m_entitiesToSort.clear();
        if (m_sortMode == EntityOutliner::DisplaySortMode::Manually)
        {
            return;
        }
        VQStd::unordered_set<VQ::EntityId> parents;
        for (const VQ::EntityId& entityId : entities)
        {
            VQ::EntityId parentId;
            EditorEntityInfoRequestBus::EventResult(parentId, entityId, &EditorEntityInfoRequests::GetParent);
            parents.insert(parentId);
        }
        for (const VQ::EntityId& parentId : parents)
        {
            SortChildren(parentId, m_sortMode, false);
        }
    }

    void EntityOutlinerWidget::OnEntityInfoUpdatedAddChildEnd(VQ::EntityId, VQ::EntityId childId)
    {
        QueueContentUpdateSort(childId);
    }

    void EntityOutlinerWidget::OnEntityInfoUpdatedName(VQ::EntityId entityId, const VQStd::string&)
    {
        QueueContentUpdateSort(entityId);
    }

    void EntityOutlinerWidget::OnEditorEntityCreated(const VQ::EntityId& entityId)
    {
        QueueContentUpdateSort(entityId);
        QueueScrollToNewContent(entityId);
        m_listModel->FilterEntity(entityId);
    }
} // namespace VqToolsFramework
