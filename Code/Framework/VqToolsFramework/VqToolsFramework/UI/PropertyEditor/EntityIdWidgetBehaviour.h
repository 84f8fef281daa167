#pragma once
// What the entity-id display widgets (a label and a read-only line) have in
// common: the text they show for an id, and what a press and a double click
// ask of the editor. The widgets forward their mouse events here, so both
// behave alike. GUI thread only; requests nobody answers do nothing.

#include <VqCore/Component/EntityId.h>

#include <QString>

#include <string_view>

namespace VqToolsFramework
{
    //! Empty for the invalid id; else the override, else the entity's name, else notFoundText.
    QString EntityIdDisplayText(VQ::EntityId entityId, std::string_view nameOverride, const QString& notFoundText);

    //! A press with Ctrl held is a pick request and returns true; any other
    //! press asks the entity lists to highlight the entity and returns false.
    bool EntityIdPressed(VQ::EntityId entityId, Qt::KeyboardModifiers modifiers);

    //! Selects an existing entity alone and, when the host allows it, moves the
    //! viewports to it; then asks the entity lists for a strong highlight of the id.
    void EntityIdDoubleClicked(VQ::EntityId entityId);
} // namespace VqToolsFramework
