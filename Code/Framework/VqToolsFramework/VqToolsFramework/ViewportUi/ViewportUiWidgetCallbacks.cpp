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
        for (auto widget = m_widgets.begin(); widget != m_widgets.end();)
        {
            if (widget->isNull())
            {
                // The address of a destroyed object is unknown here: drop callbacks whose object is gone.
                widget = m_widgets.erase(widget);
                continue;
            }
            if (const auto callback = m_updateCallbacks.find(widget->data()); callback != m_updateCallbacks.end())
            {
                callback->second(*widget);
            }
            ++widget;
        }
        for (auto callback = m_updateCallbacks.begin(); callback != m_updateCallbacks.end();)
        {
            const bool live = std::any_of(
                m_widgets.begin(), m_widgets.end(), [&callback](const QPointer<QObject>& widget) { return widget.data() == callback->first; });
            callback = live ? std::next(callback) : m_updateCallbacks.erase(callback);
        }
    }
} // namespace VqToolsFramework::ViewportUi::Internal
