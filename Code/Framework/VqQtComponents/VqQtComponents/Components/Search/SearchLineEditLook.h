#pragma once
// The search look of a line edit: a leading, disabled magnifier action whose
// tool button is named "SearchToolButton", marked by the dynamic property
// "HasSearchAction". Applying it twice adds nothing; removing it hides the button.
//
// GUI thread only.

class QLineEdit;

namespace VqQtComponents
{
    void applySearchLook(QLineEdit* lineEdit);
    void removeSearchLook(QLineEdit* lineEdit);
} // namespace VqQtComponents
