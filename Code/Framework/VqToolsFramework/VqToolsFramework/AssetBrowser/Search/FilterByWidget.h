#pragma once
// The "Filter by:" line at the top of the type selector's menu, with a
// "Reset" link that the selector shows while any group is ticked.

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace VqQtComponents
{
    class ExtendedLabel;
}

namespace VqToolsFramework::AssetBrowser
{
    class FilterByWidgetClass
    {
    public:
        void setupUi(QWidget* widget);
        void retranslateUi(QWidget* widget);

        QHBoxLayout* horizontalLayout = nullptr;
        QLabel* m_filterByLabel = nullptr;
        VqQtComponents::ExtendedLabel* m_clearFiltersButton = nullptr;
    };

    class FilterByWidget : public QWidget
    {
        Q_OBJECT
    public:
        explicit FilterByWidget(QWidget* parent = nullptr);
        ~FilterByWidget() override;

        void ToggleClearButton(bool visible) const;
        VqQtComponents::ExtendedLabel* GetClearButton() const { return m_ui->m_clearFiltersButton; }

    signals:
        void ClearSignal();

    private:
        FilterByWidgetClass* m_ui;
    };
} // namespace VqToolsFramework::AssetBrowser
