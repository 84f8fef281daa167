#pragma once
// Keeps a widget's Qt objects (its actions) in step with their models: each
// registered object may carry one update callback, run by Update while the
// object lives; objects that Qt destroyed are dropped at the next update or
// when another object is added, which may take a destroyed one's address.

#include <VqToolsFramework/Utilities/LifetimeGuard.h>

#include <VqCore/std/containers.h>

#include <QObject>
#include <QPointer>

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
        //! Forgets destroyed objects and the callbacks registered at their addresses.
        void DropDestroyed();

        VQStd::unordered_map<QObject*, UpdateCallback> m_updateCallbacks;
        VQStd::vector<QPointer<QObject>> m_widgets;
        //! An update callback may destroy this (its cluster going).
        LifetimeGuard m_lifetime;
    };
} // namespace VqToolsFramework::ViewportUi::Internal
