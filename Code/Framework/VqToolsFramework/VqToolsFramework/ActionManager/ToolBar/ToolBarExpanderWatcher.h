#pragma once
// Watches the extension button of a generated tool bar (the button behind
// which Qt hides the entries that do not fit): a press, release or double
// click opens, instead of Qt's own pop-up, a menu of exactly the entries whose
// widgets are hidden, built anew from the action and menu managers each time.

#include <QObject>

namespace VqToolsFramework
{
    class ActionManagerInterface;
    class ActionManagerInternalInterface;

    class ToolBarExpanderWatcher : public QObject
    {
    public:
        explicit ToolBarExpanderWatcher(QObject* parent = nullptr);

        static void Initialize();

        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        // The action and menu managers may go, or be replaced, while tool bars live: they are looked up at each press.
    };
} // namespace VqToolsFramework
