#pragma once
// A label that shows one entity by name for its id, where a read-only display
// of an entity reference is wanted. It reacts to the mouse as the entity-id
// line does: a press highlights the entity in the entity lists, Ctrl-press asks
// for a pick, a double click selects the entity and frames it. GUI thread only.

#include <VqCore/Component/EntityId.h>

#include <QLabel>

#include <string_view>

namespace VqToolsFramework
{
    class EntityIdQLabel : public QLabel
    {
        Q_OBJECT
    public:
        explicit EntityIdQLabel(QWidget* parent = nullptr);

        //! The invalid id shows nothing; otherwise the override, else the entity's name, else "(Entity not found)".
        void SetEntityId(VQ::EntityId newId, std::string_view nameOverride);
        VQ::EntityId GetEntityId() const { return m_entityId; }

    signals:
        void RequestPickObject();

    protected:
        void mousePressEvent(QMouseEvent* event) override;
        void mouseDoubleClickEvent(QMouseEvent* event) override;

    private:
        VQ::EntityId m_entityId;
    };
} // namespace VqToolsFramework
