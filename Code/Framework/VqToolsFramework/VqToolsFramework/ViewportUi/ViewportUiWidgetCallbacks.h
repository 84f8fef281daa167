#pragma once
// Keeps a widget's Qt objects (its actions) in step with their models: each
// registered object may carry one update callback, run by Update while the
// object lives; objects that Qt destroyed are dropped at the next update.

#include <VqCore/std/containers.h>

#include <QObject>
#include <QPointer>

#include <memory>

namespace VqToolsFramework::ViewportUi::Internal
{
    class ViewportUiWidgetCallbacks
    {
    public:
        using UpdateCallback = VQStd::function<void(QPointer<QObject>)>;

        //! A null object is ignored; an object keeps the first callback registered for it.
        void AddWidget(QPointer<QObject> widget, const UpdateCallback& updateCallback = UpdateCallback());
        void RemoveWidget(QPointer<QObject> widget);
        //! Reports and changes nothing for an object that was never added.
        void RegisterUpdateCallback(QPointer<QObject> widget, const UpdateCallback& updateCallback);
        void Update();

    private:
        VQStd::unordered_map<QObject*, UpdateCallback> m_updateCallbacks;
        VQStd::vector<QPointer<QObject>> m_widgets;
        //! Expires with this object: an update callback may destroy it (its cluster going).
        std::shared_ptr<void> m_lifetime = std::make_shared<int>(0);
    };
} // namespace VqToolsFramework::ViewportUi::Internal
