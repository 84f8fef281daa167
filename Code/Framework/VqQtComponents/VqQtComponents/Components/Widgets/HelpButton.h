#pragma once
// A push button with a question-mark icon; style sheets round it through its
// "class" property "rounded".

#include <QPushButton>

namespace VqQtComponents
{
    class HelpButton : public QPushButton
    {
        Q_OBJECT
    public:
        explicit HelpButton(QWidget* parent = nullptr);
    };
} // namespace VqQtComponents
