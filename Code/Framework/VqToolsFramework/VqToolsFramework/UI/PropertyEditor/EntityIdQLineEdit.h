#pragma once
// A read-only line that holds one entity id and shows the entity's name; its
// clear button stays usable although the text cannot be typed. A press with
// Ctrl held asks for pick mode; a plain press asks for the referenced entity to
// be highlighted wherever entities are listed; a double click selects the
// entity and frames it in the viewports. GUI thread only.

#include <VqCore/Component/EntityId.h>

#include <QLineEdit>

#include <string_view>

namespace VqToolsFramework
{
    class EntityIdQLineEdit : public QLineEdit
    {
        Q_OBJECT
    public:
        explicit EntityIdQLineEdit(QWidget* parent = nullptr);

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
