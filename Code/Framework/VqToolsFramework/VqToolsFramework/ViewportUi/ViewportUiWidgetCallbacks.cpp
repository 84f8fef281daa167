#include <VqToolsFramework/ViewportUi/ViewportUiWidgetCallbacks.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VqToolsFramework::ViewportUi::Internal
{
    void ViewportUiWidgetCallbacks::AddWidget(QPointer<QObject> widget, const UpdateCallback& updateCallback)
    {
        if (widget.isNull())
        {
            return;
        }
        // The new object may sit at the address of one destroyed since the last update, whose callback is not its own.
        DropDestroyed();
        m_widgets.push_back(widget);
        if (updateCallback)
        {
            m_updateCallbacks.emplace(widget.data(), updateCallback);
        }
    }

    void ViewportUiWidgetCallbacks::RemoveWidget(QPointer<QObject> widget)
    {
        if (const auto found = std::find(m_widgets.begin(), m_widgets.end(), widget); found != m_widgets.end())
        {
            m_widgets.erase(found);
        }
        m_updateCallbacks.erase(widget.data());
    }

    void ViewportUiWidgetCallbacks::RegisterUpdateCallback(QPointer<QObject> widget, const UpdateCallback& updateCallback)
    {
        if (widget.isNull() || std::find(m_widgets.begin(), m_widgets.end(), widget) == m_widgets.end())
        {
            VQ_Assert(false, "Unable to register a callback for an unregistered widget.");
            return;
        }
        if (updateCallback)
        {
            m_updateCallbacks.emplace(widget.data(), updateCallback);
        }
    }

    void ViewportUiWidgetCallbacks::Update()
    {
        // A callback may update again, remove its own object or others, add objects or destroy this: the walk goes
        // over the objects there when it began whose callback is still registered, each callback runs from a copy,
        // and the walk stops once this is gone.
        const std::weak_ptr<const void> lifetime = m_lifetime.Watch();
        const VQStd::vector<QPointer<QObject>> widgets = m_widgets;
        for (const QPointer<QObject>& widget : widgets)
        {
            if (widget.isNull())
            {
                continue;
            }
            const auto found = m_updateCallbacks.find(widget.data());
            if (found == m_updateCallbacks.end())
            {
                continue;
            }
            const UpdateCallback callback = found->second;
            callback(widget);
            if (lifetime.expired())
            {
                return;
            }
        }
        DropDestroyed();
    }

    void ViewportUiWidgetCallbacks::DropDestroyed()
    {
        // The address of a destroyed object is unknown here: drop callbacks whose object is gone.
        m_widgets.erase(
            std::remove_if(m_widgets.begin(), m_widgets.end(), [](const QPointer<QObject>& widget) { return widget.isNull(); }), m_widgets.end());
        for (auto callback = m_updateCallbacks.begin(); callback != m_updateCallbacks.end();)
        {
            const bool live = std::any_of(
                m_widgets.begin(), m_widgets.end(), [&callback](const QPointer<QObject>& widget) { return widget.data() == callback->first; });
            callback = live ? std::next(callback) : m_updateCallbacks.erase(callback);
        }
    }
} // namespace VqToolsFramework::ViewportUi::Internal
