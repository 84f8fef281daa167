#pragma once
// The widget tree of the entity inspector panel: the entity's name, icon, pin
// button, id, prefab asset and start-status rows, the add-component button
// with the search box, and the scrollable list that the component editors
// fill. A plain form: setupUi builds the tree on the panel (which owns the
// widgets through Qt parenting) and retranslateUi sets the texts; which of the
// widgets are shown is the panel's business. GUI thread only.

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace VqQtComponents
{
    class ElidingLabel;
}

namespace VqToolsFramework
{
    class IconButton;
    class StatusComboBox;

    class EntityPropertyEditorUI
    {
    public:
        //! Names the panel "EntityPropertyEditorUI" only when it has no name yet.
        void setupUi(QWidget* panel);
        void retranslateUi(QWidget* panel);

        QVBoxLayout* verticalLayout_2 = nullptr;
        QVBoxLayout* verticalLayout = nullptr;
        QLabel* m_entityDetailsLabel = nullptr;
        QGridLayout* gridLayout = nullptr;
        IconButton* m_entityIcon = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        QLabel* m_entityNameLabel = nullptr;
        QLineEdit* m_entityNameEditor = nullptr;
        QToolButton* m_pinButton = nullptr;
        QWidget* m_darkBox = nullptr;
        QVBoxLayout* verticalLayout_4 = nullptr;
        QWidget* m_entityIdWidget = nullptr;
        QHBoxLayout* horizontalLayout_5 = nullptr;
        QLabel* m_entityIdLabel = nullptr;
        QLabel* m_entityIdText = nullptr;
        QWidget* m_prefabContainerWidget = nullptr;
        QHBoxLayout* horizontalLayout_7 = nullptr;
        QLabel* m_prefabContainerLabel = nullptr;
        VqQtComponents::ElidingLabel* m_prefabContainerText = nullptr;
        QWidget* m_statusWidget = nullptr;
        QHBoxLayout* horizontalLayout_4 = nullptr;
        QLabel* m_statusLabel = nullptr;
        StatusComboBox* m_statusComboBox = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        QPushButton* m_addComponentButton = nullptr;
        QLineEdit* m_entitySearchBox = nullptr;
        QFrame* line = nullptr;
        QHBoxLayout* m_horizontalLayout_search = nullptr;
        QScrollArea* m_componentList = nullptr;
        QWidget* m_componentListContents = nullptr;
        QVBoxLayout* verticalLayout_3 = nullptr;
    };
} // namespace VqToolsFramework
