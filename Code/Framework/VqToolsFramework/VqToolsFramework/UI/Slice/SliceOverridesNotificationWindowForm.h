#pragma once
// The notice's form: an icon button and a word-wrapped label in a row, on a
// widget of fixed width 300.

class QHBoxLayout;
class QLabel;
class QToolButton;
class QWidget;

namespace VqToolsFramework
{
    class SliceOverridesNotificationWindowForm
    {
    public:
        void setupUi(QWidget* form);

        QHBoxLayout* horizontalLayout = nullptr;
        QToolButton* toolButton = nullptr;
        QLabel* label = nullptr;
    };
} // namespace VqToolsFramework
