#pragma once
// The layout of the entity outliner panel: a search row above a scroll area
// that holds the entity tree. The panel adds its own tools and status line.

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace VqToolsFramework
{
    class EntityOutlinerSearchWidget;
    class EntityOutlinerTreeView;

    class EntityOutlinerWidgetUI
    {
    public:
        //! Builds the layout on the panel; the widgets made become its children.
        void setupUi(QWidget* panel);

        QVBoxLayout* verticalLayout_2 = nullptr;
        QHBoxLayout* m_horizontalLayout_search = nullptr;
        EntityOutlinerSearchWidget* m_searchWidget = nullptr;
        QScrollArea* m_objectList = nullptr;
        QWidget* m_objectList_Contents = nullptr;
        QVBoxLayout* verticalLayout_3 = nullptr;
        EntityOutlinerTreeView* m_objectTree = nullptr;
    };
} // namespace VqToolsFramework
