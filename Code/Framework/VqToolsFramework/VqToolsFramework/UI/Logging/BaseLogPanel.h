#pragma once
// The frame of a tabbed log panel: a tab widget whose tabs are log views and a
// button bar ("复制全部", "重置", "添加...") over the right end of the tab
// titles. A derived panel decides where lines come from by making the tabs
// (`CreateTab`). Each tab's settings are kept in a table keyed by its widget,
// which `SaveState` stores under the panel's storage ID and `LoadState` brings
// back; the owner calls both. UI thread only.

#include <VqToolsFramework/UI/Logging/LogTabSettings.h>

#include <QWidget>

#include <memory>

namespace VqQtComponents
{
    class TabWidget;
}

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework::LogPanel
{
    class BaseLogPanel : public QWidget
    {
        Q_OBJECT
    public:
        //! The parent must already have a layout: the panel adds itself to it.
        explicit BaseLogPanel(QWidget* parent);
        ~BaseLogPanel() override;

        static void Reflect(VQ::ReflectContext* context);

        void SetStorageID(VQ::u32 id);
        //! Replaces the open tabs with the saved ones; false (tabs kept) without id, state or tabs.
        bool LoadState();
        void SaveState();

        int GetTabWidgetCount() const;
        //! Null outside the range.
        QWidget* GetTabWidgetAtIndex(int index) const;
        //! Creates a tab through CreateTab, titles it, makes it current and enters its settings.
        void AddLogTab(const TabSettings& settings);

        virtual QSize minimumSize() const;
        QSize sizeHint() const override { return minimumSize(); }

    Q_SIGNALS:
        void TabsReset();
        void onLinkActivated(const QString& link);

    public Q_SLOTS:
        void onTabClosed(int index);
        void onAddClicked(bool checked = false);
        void onResetClicked(bool checked = false);
        void onCopyAllClicked();

    protected:
        //! The new tab's widget, or null when the panel makes none.
        virtual QWidget* CreateTab(const TabSettings& settings) = 0;

        VqQtComponents::TabWidget* GetTabWidget() const;

    private:
        void RemoveAllTabs();

        struct Impl;
        std::unique_ptr<Impl> m_impl;
    };
} // namespace VqToolsFramework::LogPanel
