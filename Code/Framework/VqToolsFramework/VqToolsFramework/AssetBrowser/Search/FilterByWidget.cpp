/*
 * Builds a small row with a caption and a clickable reset label, and passes clicks on that label
 * on as ClearSignal. The layout class creates the child widgets and keeps plain pointers to them,
 * while the widget owns that class and controls when the reset label is visible. The row holds no
 * filter state: its user reacts to the signal and switches the label on or off.
 */
#include <VqToolsFramework/AssetBrowser/Search/FilterByWidget.h>

#include <VqQtComponents/Components/Widgets/ExtendedLabel.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>

namespace VqToolsFramework::AssetBrowser
{
    void FilterByWidgetClass::setupUi(QWidget* widget)
    {
        // A name that the creator has already given is kept, so lookups and style sheets using it
        // still work.
        if (widget->objectName().isEmpty())
        {
            widget->setObjectName(QStringLiteral("FilterByWidgetClass"));
        }
        widget->resize(150, 25);
        widget->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        widget->setMinimumSize(150, 25);
        horizontalLayout = new QHBoxLayout(widget);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(0);
        horizontalLayout->setContentsMargins(0, 0, 0, 0);
        m_filterByLabel = new QLabel(widget);
        m_filterByLabel->setObjectName(QStringLiteral("m_filterByLabel"));
        m_filterByLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        m_filterByLabel->setStyleSheet(QStringLiteral("color: white;"));
        m_filterByLabel->setWordWrap(true);
        horizontalLayout->addWidget(m_filterByLabel);
        // The spacer takes up free width and pushes the reset label to the right edge. The layout
        // owns it.
        horizontalLayout->addItem(new QSpacerItem(59, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        m_clearFiltersButton = new VqQtComponents::ExtendedLabel(widget);
        m_clearFiltersButton->setObjectName(QStringLiteral("m_clearFiltersButton"));
        horizontalLayout->addWidget(m_clearFiltersButton);
        // Must come last, because it writes texts into labels that have to exist by then.
        retranslateUi(widget);
    }

    void FilterByWidgetClass::retranslateUi(QWidget* widget)
    {
        // The first argument is the translation context; changing it would detach these texts from
        // their existing translations.
        widget->setWindowTitle(QCoreApplication::translate("FilterByWidgetClass", "Form"));
        m_filterByLabel->setText(QCoreApplication::translate("FilterByWidgetClass", "Filter by:"));
        m_clearFiltersButton->setText(QCoreApplication::translate("FilterByWidgetClass", "Reset"));
    }

    FilterByWidget::FilterByWidget(QWidget* parent)
        : QWidget(parent)
        , m_ui(new FilterByWidgetClass())
    {
        m_ui->setupUi(this);
        connect(m_ui->m_clearFiltersButton, &VqQtComponents::ExtendedLabel::clicked, this, &FilterByWidget::ClearSignal);
        // Hidden from the start, so it appears only once ToggleClearButton(true) is called.
        m_ui->m_clearFiltersButton->hide();
    }

    FilterByWidget::~FilterByWidget()
    {
        // Frees only the struct of pointers. The labels and the layout are children of this
        // widget, and the base destructor deletes them afterwards.
        delete m_ui;
    }

    // Can be const because it changes a child widget reached through a pointer, not a member of
    // this object.
    void FilterByWidget::ToggleClearButton(bool visible) const
    {
        m_ui->m_clearFiltersButton->setVisible(visible);
    }
} // namespace VqToolsFramework::AssetBrowser

#include "moc_FilterByWidget.cpp"
