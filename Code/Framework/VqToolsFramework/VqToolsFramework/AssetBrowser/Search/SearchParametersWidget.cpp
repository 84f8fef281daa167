/*
 * Follows one filter at a time through its updatedSignal: SetFilter moves the connection from the
 * old filter to the new one, and FilterUpdatedSlot reads the name and decides whether the strip is
 * seen. Nothing is cleared here; a click on the link is passed on as ClearAllSignal, and the owner
 * has to act on it.
 */
#include <VqToolsFramework/AssetBrowser/Search/SearchParametersWidget.h>

#include <VqQtComponents/Components/Widgets/ExtendedLabel.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace VqToolsFramework::AssetBrowser
{
    void SearchParametersWidgetClass::setupUi(QWidget* widget)
    {
        if (widget->objectName().isEmpty())
        {
            widget->setObjectName(QStringLiteral("SearchParametersWidgetClass"));
        }
        widget->resize(96, 28);
        widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        widget->setMinimumSize(0, 0);
        widget->setMaximumSize(16777215, 16777215);
        horizontalLayout = new QHBoxLayout(widget);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setContentsMargins(6, 6, 6, 6);
        m_filtersLabel = new QLabel(widget);
        m_filtersLabel->setObjectName(QStringLiteral("m_filtersLabel"));
        m_filtersLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        QFont labelFont;
        labelFont.setPointSize(10);
        m_filtersLabel->setFont(labelFont);
        m_filtersLabel->setStyleSheet(QStringLiteral("color: white;"));
        // A long filter name runs over several lines instead of making the strip wider.
        m_filtersLabel->setWordWrap(true);
        horizontalLayout->addWidget(m_filtersLabel);
        m_clearFiltersButton = new VqQtComponents::ExtendedLabel(widget);
        m_clearFiltersButton->setObjectName(QStringLiteral("m_clearFiltersButton"));
        QFont linkFont;
        linkFont.setPointSize(10);
        linkFont.setWeight(75);
        linkFont.setKerning(true);
        m_clearFiltersButton->setFont(linkFont);
        horizontalLayout->addWidget(m_clearFiltersButton);
        // Has to come last, since it writes to the label and the link created above.
        retranslateUi(widget);
    }

    void SearchParametersWidgetClass::retranslateUi(QWidget* widget)
    {
        widget->setWindowTitle(QCoreApplication::translate("SearchParametersWidgetClass", "Form"));
        // Only a placeholder: the constructor hides the strip, and FilterUpdatedSlot writes the
        // real name when it shows it.
        m_filtersLabel->setText(QCoreApplication::translate("SearchParametersWidgetClass", "Filtered by: None"));
        m_clearFiltersButton->setText(QCoreApplication::translate("SearchParametersWidgetClass", "Clear"));
    }

    SearchParametersWidget::SearchParametersWidget(QWidget* parent)
        : QWidget(parent)
        , m_ui(new SearchParametersWidgetClass())
    {
        m_ui->setupUi(this);
        hide();
        connect(m_ui->m_clearFiltersButton, &VqQtComponents::ExtendedLabel::clicked, this, &SearchParametersWidget::ClearAllSignal);
    }

    SearchParametersWidget::~SearchParametersWidget()
    {
        // The label, the link and the layout are not freed by this; they are children of the
        // widget and Qt destroys them.
        delete m_ui;
    }

    void SearchParametersWidget::SetFilter(FilterConstType filter)
    {
        // The strip follows one filter: the one set before, or the same one set again, refreshes it no more.
        if (m_filter)
        {
            disconnect(m_filter.data(), &AssetBrowserEntryFilter::updatedSignal, this, &SearchParametersWidget::FilterUpdatedSlot);
        }
        // The shared pointer keeps the filter alive while it is followed, so the raw pointer used
        // to disconnect it next time is still valid. Null is accepted and leaves the strip
        // following nothing.
        m_filter = filter;
        if (m_filter)
        {
            connect(m_filter.data(), &AssetBrowserEntryFilter::updatedSignal, this, &SearchParametersWidget::FilterUpdatedSlot);
        }
    }

    void SearchParametersWidget::FilterUpdatedSlot()
    {
        // The slot is public and may be called with no filter set; that counts as an empty name
        // and hides the strip.
        const QString name = m_filter ? m_filter->GetName() : QString();
        if (name.isEmpty())
        {
            hide();
            return;
        }
        show();
        // The name holds what the user typed: it is shown as typed, never read as mark-up.
        m_ui->m_filtersLabel->setText(QStringLiteral("<b>Filtered by:</b> ") + name.toHtmlEscaped());
        // The flag is read nowhere else, so a call to SetAllowClear shows its effect at the next
        // update that finds a name.
        m_ui->m_clearFiltersButton->setVisible(m_allowClear);
    }
} // namespace VqToolsFramework::AssetBrowser

#include "moc_SearchParametersWidget.cpp"
