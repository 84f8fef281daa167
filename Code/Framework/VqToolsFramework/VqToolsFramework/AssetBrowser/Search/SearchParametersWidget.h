#pragma once
// The "Filtered by:" strip: shows the watched filter's name and a "Clear"
// link, and hides itself while the filter has no name.

#include <VqToolsFramework/AssetBrowser/Search/Filter.h>

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace VqQtComponents
{
    class ExtendedLabel;
}

namespace VqToolsFramework::AssetBrowser
{
    class SearchParametersWidgetClass
    {
    public:
        void setupUi(QWidget* widget);
        void retranslateUi(QWidget* widget);

        QHBoxLayout* horizontalLayout = nullptr;
        QLabel* m_filtersLabel = nullptr;
        VqQtComponents::ExtendedLabel* m_clearFiltersButton = nullptr;
    };

    class SearchParametersWidget : public QWidget
    {
        Q_OBJECT
    public:
        explicit SearchParametersWidget(QWidget* parent = nullptr);
        ~SearchParametersWidget() override;

        //! The strip refreshes when the filter next emits.
        void SetFilter(FilterConstType filter);
        void SetAllowClear(bool allowClear) { m_allowClear = allowClear; }

        QLabel* GetLabel() const { return m_ui->m_filtersLabel; }
        VqQtComponents::ExtendedLabel* GetClearButton() const { return m_ui->m_clearFiltersButton; }

    signals:
        void ClearAllSignal();

    public slots:
        void FilterUpdatedSlot();

    private:
        SearchParametersWidgetClass* m_ui;
        FilterConstType m_filter;
        bool m_allowClear = true;
    };
} // namespace VqToolsFramework::AssetBrowser
