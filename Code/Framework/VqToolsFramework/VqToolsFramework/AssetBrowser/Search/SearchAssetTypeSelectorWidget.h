#pragma once
// A filter button whose menu lists the asset groups as check boxes ("Other"
// last) and keeps an OR filter of the ticked groups, tagged "AssetTypes".

#include <VqToolsFramework/AssetBrowser/Search/Filter.h>

#include <VqCore/std/containers.h>

#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QMenu;
class QPushButton;

namespace VqToolsFramework::AssetBrowser
{
    class FilterByWidget;

    class SearchAssetTypeSelectorWidgetClass
    {
    public:
        void setupUi(QWidget* widget);

        QHBoxLayout* horizontalLayout = nullptr;
        QPushButton* m_showSelectionButton = nullptr;
    };

    class SearchAssetTypeSelectorWidget : public QWidget
    {
        Q_OBJECT
    public:
        explicit SearchAssetTypeSelectorWidget(QWidget* parent = nullptr);
        ~SearchAssetTypeSelectorWidget() override;

        QSharedPointer<CompositeFilter> GetFilter() const { return m_filter; }
        //! Unticks every box and empties the filter, which then passes everything.
        void ClearAll() const;
        void UpdateFilterByWidget() const;
        bool IsLocked() const { return m_locked; }

        QPushButton* GetButton() const { return m_ui->m_showSelectionButton; }
        const VQStd::vector<QCheckBox*>& GetGroupBoxes() const { return m_assetTypeCheckboxes; }
        FilterByWidget* GetFilterByWidget() const { return m_filterByWidget; }

    private:
        void AddAllAction(QMenu* menu);
        void AddAssetTypeGroup(QMenu* menu, const QString& group);

        SearchAssetTypeSelectorWidgetClass* m_ui;
        QSharedPointer<CompositeFilter> m_filter;
        FilterByWidget* m_filterByWidget = nullptr;
        VQStd::vector<QCheckBox*> m_assetTypeCheckboxes;
        VQStd::unordered_map<QCheckBox*, FilterConstType> m_actionFiltersMapping;
        bool m_locked = false;
    };
} // namespace VqToolsFramework::AssetBrowser
