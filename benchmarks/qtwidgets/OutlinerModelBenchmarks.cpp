// The entity outliner's model beside a QStandardItemModel holding the same
// rows, at 10^3, 10^4 and 10^5 entities in groups of ten (a top-level entity
// and its nine children):
// - building after an entity-info reset (the editor's level load): a new model
//   initialised, the reset announced and its deferred passes run, which expand
//   every top-level row;
// - building by announced additions (entities created one after another):
//   each child added between the begin and end notifications, then the
//   deferred pass;
// - a full walk of the display data.
// The model keeps no entity data and asks the editor entity model over its
// buses for every row; here a stand-in editor answers those requests from
// per-entity lists with a position index, as the editor's own entries do; the
// outliner tests' host and services stand in for the rest of the editor.

#include "QtWidgetBenchmarks.h"

#include <Editor/OutlinerTestWorld.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiSystemComponent.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QStandardItemModel>

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace OutlinerModelBenchmarks
{
    using VqToolsFramework::EditorEntityInfoNotificationBus;
    using VqToolsFramework::EditorEntityInfoNotifications;
    using VqToolsFramework::EntityIdList;
    using Model = VqToolsFramework::EntityOutlinerListModel;

    //! One entity as the editor entity model answers for it.
    class StandInEntity : public VqToolsFramework::EditorEntityInfoRequestBus::Handler
    {
    public:
        StandInEntity(VQ::EntityId id, VQ::EntityId parent, VQStd::string name)
            : m_parent(parent)
            , m_name(std::move(name))
        {
            BusConnect(id);
        }
        ~StandInEntity() override { BusDisconnect(); }

        void AddChild(VQ::EntityId child)
        {
            m_positions[VQ::u64(child)] = m_children.size();
            m_children.push_back(child);
        }
        void ClearChildren()
        {
            m_children.clear();
            m_positions.clear();
        }

        VQ::EntityId GetParent() override { return m_parent; }
        EntityIdList GetChildren() override { return m_children; }
        VQ::EntityId GetChild(VQ::u64 index) const override { return index < m_children.size() ? m_children[index] : VQ::EntityId(); }
        VQ::u64 GetChildCount() const override { return m_children.size(); }
        //! A child not listed yet would be appended.
        VQ::u64 GetChildIndex(VQ::EntityId child) const override
        {
            const auto found = m_positions.find(VQ::u64(child));
            return found != m_positions.end() ? found->second : m_children.size();
        }
        VQStd::string GetName() const override { return m_name; }

    private:
        VQ::EntityId m_parent;
        VQStd::string m_name;
        EntityIdList m_children;
        std::unordered_map<VQ::u64, VQ::u64> m_positions;
    };

    //! The stand-in editor's hierarchy: entity 10g+1 is group g's top, 10g+2 to 10g+10 its children.
    class Editor
    {
    public:
        explicit Editor(int rows)
        {
            m_entities.push_back(std::make_unique<StandInEntity>(VQ::EntityId(), VQ::EntityId(), ""));
            for (int group = 0; group < rows / 10; ++group)
            {
                const VQ::EntityId top(VQ::u64(group) * 10 + 1);
                m_entities.push_back(std::make_unique<StandInEntity>(top, VQ::EntityId(), Name(group, -1)));
                m_parents.push_back(VQ::EntityId());
                m_ids.push_back(top);
                for (int child = 0; child < 9; ++child)
                {
                    const VQ::EntityId id(VQ::u64(group) * 10 + 2 + child);
                    m_entities.push_back(std::make_unique<StandInEntity>(id, top, Name(group, child)));
                    m_parents.push_back(top);
                    m_ids.push_back(id);
                }
            }
        }

        static std::string Name(int group, int child)
        {
            return child < 0 ? "Group " + std::to_string(group) : "Entity " + std::to_string(child) + " of group " + std::to_string(group);
        }

        void Unlink()
        {
            for (const std::unique_ptr<StandInEntity>& entity : m_entities)
            {
                entity->ClearChildren();
            }
        }

        //! Lists every entity under its parent, quietly (as a level load does before its reset notification).
        void Link()
        {
            Unlink();
            for (size_t index = 0; index < m_ids.size(); ++index)
            {
                Entity(m_parents[index]).AddChild(m_ids[index]);
            }
        }

        //! Lists every entity under its parent, each between the notifications the editor sends.
        void LinkAnnounced()
        {
            for (size_t index = 0; index < m_ids.size(); ++index)
            {
                EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoUpdatedAddChildBegin, m_parents[index], m_ids[index]);
                Entity(m_parents[index]).AddChild(m_ids[index]);
                EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoUpdatedAddChildEnd, m_parents[index], m_ids[index]);
            }
        }

    private:
        StandInEntity& Entity(VQ::EntityId id) { return *m_entities[id.IsValid() ? VQ::u64(id) : 0]; }

        std::vector<std::unique_ptr<StandInEntity>> m_entities; //!< by id; the root first
        std::vector<VQ::EntityId> m_ids; //!< in creation order
        std::vector<VQ::EntityId> m_parents;
    };

    //! Runs what the model deferred to the event loop (its zero-time timers, and the ones they start).
    void RunDeferred()
    {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        for (int turn = 0; turn < 100 && (turn < 2 || dispatcher->hasPendingEvents()); ++turn)
        {
            QCoreApplication::processEvents();
        }
    }

    std::unique_ptr<QStandardItemModel> Peer(int rows)
    {
        auto model = std::make_unique<QStandardItemModel>();
        for (int group = 0; group < rows / 10; ++group)
        {
            auto* top = new QStandardItem(QString::fromStdString(Editor::Name(group, -1)));
            model->appendRow(top);
            for (int child = 0; child < 9; ++child)
            {
                top->appendRow(new QStandardItem(QString::fromStdString(Editor::Name(group, child))));
            }
        }
        return model;
    }

    std::unique_ptr<Model> NewModel()
    {
        auto model = std::make_unique<Model>();
        model->Initialize();
        return model;
    }
} // namespace OutlinerModelBenchmarks

namespace VqBenchmark::QtWidgets
{
    bool TimeOutlinerModel(const Scale& scale, std::vector<PairedRow>& rows)
    {
        using namespace OutlinerModelBenchmarks;
        // The outliner tests' stand-ins for the editor host (nothing selected) and its focus, read-only and container services.
        VqTest::OutlinerHost host;
        VqTest::OutlinerServices services;
        VqToolsFramework::Components::EditorEntityUiSystemComponent uiHandlers;
        bool same = true;
        for (const int size : scale.Sizes())
        {
            const int rounds = scale.Rounds(size);
            Editor editor(size);
            std::unique_ptr<Model> model;
            std::unique_ptr<QStandardItemModel> peer;
            const auto build = [&peer, size] { peer = Peer(size); };

            editor.Link();
            const auto release = [&]
            {
                model.reset();
                peer.reset();
            };
            const auto buildAfterReset = [&]
            {
                model = NewModel();
                EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoResetBegin);
                EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoResetEnd);
                RunDeferred();
            };
            rows.push_back(TimeInTurn("build after a reset", size, rounds, release, { buildAfterReset, build }));
            RunOnceMore(release, buildAfterReset);
            const QModelIndex lastTop = model->index(model->rowCount() - 1, 0);
            if (model->rowCount() != size / 10 || !model->data(lastTop, Model::ExpandedRole).toBool())
            {
                std::fprintf(stderr, "the outliner at %d rows has %d top rows, the last %s\n", size, model->rowCount(),
                             model->data(lastTop, Model::ExpandedRole).toBool() ? "expanded" : "not expanded");
                same = false;
            }

            const auto unlinked = [&]
            {
                release();
                editor.Unlink();
                model = NewModel();
            };
            const auto buildByAdditions = [&]
            {
                editor.LinkAnnounced();
                RunDeferred();
            };
            rows.push_back(TimeInTurn("build by announced additions", size, rounds, unlinked, { buildByAdditions, build }));
            RunOnceMore(unlinked, buildByAdditions);
            build();

            WalkResult ours;
            WalkResult theirs;
            rows.push_back(TimeInTurn(
                "walk of display data", size, rounds, [] {},
                { [&] { ours = Walked(*model); }, [&] { theirs = Walked(*peer); } }));
            if (!(ours == theirs) || ours.m_rows != size / 10 * 10)
            {
                std::fprintf(stderr, "the outliner walk at %d rows saw %lld rows (%lld characters), the peer's %lld (%lld)\n", size,
                             ours.m_rows, ours.m_characters, theirs.m_rows, theirs.m_characters);
                same = false;
            }
            model.reset();
        }
        return same;
    }
} // namespace VqBenchmark::QtWidgets
