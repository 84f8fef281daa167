#include <VqToolsFramework/ViewportUi/ViewportUiClickScope.h>

#include <QObject>
#include <QWidget>

#include <utility>
#include <vector>

namespace VqToolsFramework::ViewportUi::Internal
{
    namespace
    {
        //! Holds widgets until its deferred deletion lets them go.
        class HeldWidgets : public QObject
        {
        public:
            explicit HeldWidgets(std::vector<std::shared_ptr<QWidget>> widgets)
                : m_widgets(std::move(widgets))
            {
            }

        private:
            std::vector<std::shared_ptr<QWidget>> m_widgets;
        };

        // The viewport UI lives on the GUI thread only.
        int s_clicksRunning = 0;
        std::vector<std::shared_ptr<QWidget>> s_keptWidgets;
    } // namespace

    ViewportUiClickScope::ViewportUiClickScope()
    {
        ++s_clicksRunning;
    }

    ViewportUiClickScope::~ViewportUiClickScope()
    {
        if (--s_clicksRunning != 0 || s_keptWidgets.empty())
        {
            return;
        }
        // Asked for here, in the loop that delivered the click: asked for from a loop the handler ran itself, the
        // deletion would be carried out there, under the click still waiting below it.
        (new HeldWidgets(std::exchange(s_keptWidgets, {})))->deleteLater();
    }

    bool KeepUntilClickIsOver(std::shared_ptr<QWidget> widget)
    {
        if (s_clicksRunning == 0)
        {
            return false;
        }
        if (widget)
        {
            s_keptWidgets.push_back(std::move(widget));
        }
        return true;
    }
} // namespace VqToolsFramework::ViewportUi::Internal
