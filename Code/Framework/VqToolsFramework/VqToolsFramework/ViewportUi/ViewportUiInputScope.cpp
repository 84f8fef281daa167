#include <VqToolsFramework/ViewportUi/ViewportUiInputScope.h>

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
        int s_inputsRunning = 0;
        std::vector<std::shared_ptr<QWidget>> s_keptWidgets;
    } // namespace

    ViewportUiInputScope::ViewportUiInputScope()
    {
        ++s_inputsRunning;
    }

    ViewportUiInputScope::~ViewportUiInputScope()
    {
        if (--s_inputsRunning != 0 || s_keptWidgets.empty())
        {
            return;
        }
        // Asked for here, in the loop that delivered the input: asked for from a loop the handler ran itself, the
        // deletion would be carried out there, under the input still waiting below it.
        (new HeldWidgets(std::exchange(s_keptWidgets, {})))->deleteLater();
    }

    bool KeepUntilInputIsOver(std::shared_ptr<QWidget> widget)
    {
        if (s_inputsRunning == 0)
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
