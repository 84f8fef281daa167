#include <VqToolsFramework/UI/Outliner/EntityOutlinerWidgetUI.h>

#include <VqToolsFramework/UI/Outliner/EntityOutlinerSearchWidget.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerTreeView.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace VqToolsFramework
{
    void EntityOutlinerWidgetUI::setupUi(QWidget* panel)
    {
        if (panel->objectName().isEmpty())
        {
            panel->setObjectName("EntityOutlinerWidgetUI");
        }
        panel->resize(382, 719);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        policy.setHorizontalStretch(0);
        policy.setVerticalStretch(0);
        policy.setRetainSizeWhenHidden(panel->sizePolicy().retainSizeWhenHidden());
        panel->setSizePolicy(policy);

        verticalLayout_2 = new QVBoxLayout(panel);
        verticalLayout_2->setObjectName("verticalLayout_2");
        verticalLayout_2->setSizeConstraint(QLayout::SetMinimumSize);
        verticalLayout_2->setContentsMargins(0, 0, 0, 0);

        m_horizontalLayout_search = new QHBoxLayout();
        m_horizontalLayout_search->setObjectName("m_horizontalLayout_search");
        m_horizontalLayout_search->setSpacing(0);
        m_searchWidget = new EntityOutlinerSearchWidget(panel);
        m_searchWidget->setObjectName("m_searchWidget");
        m_horizontalLayout_search->addWidget(m_searchWidget);
        verticalLayout_2->addLayout(m_horizontalLayout_search);

        m_objectList = new QScrollArea(panel);
        m_objectList->setObjectName("m_objectList");
        m_objectList->setFocusPolicy(Qt::ClickFocus);
        m_objectList->setFrameShape(QFrame::NoFrame);
        m_objectList->setLineWidth(0);
        m_objectList->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        m_objectList->setWidgetResizable(true);
        m_objectList_Contents = new QWidget();
        m_objectList_Contents->setObjectName("m_objectList_Contents");
        m_objectList_Contents->setGeometry(QRect(0, 0, 382, 705));
        m_objectList_Contents->setSizePolicy(policy);
        verticalLayout_3 = new QVBoxLayout(m_objectList_Contents);
        verticalLayout_3->setObjectName("verticalLayout_3");
        verticalLayout_3->setSpacing(0);
        verticalLayout_3->setContentsMargins(0, 0, 0, 0);
        m_objectTree = new EntityOutlinerTreeView(m_objectList_Contents);
        m_objectTree->setObjectName("m_objectTree");
        verticalLayout_3->addWidget(m_objectTree);
        m_objectList->setWidget(m_objectList_Contents);
        verticalLayout_2->addWidget(m_objectList);

        panel->setWindowTitle(QCoreApplication::translate("EntityOutlinerWidgetUI", "Form"));
        QMetaObject::connectSlotsByName(panel);
    }
} // namespace VqToolsFramework
