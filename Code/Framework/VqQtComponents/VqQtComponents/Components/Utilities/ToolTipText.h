#pragma once
// Plain tool tips are shown as rich text so that Qt wraps long ones instead of
// drawing one endless line; line feeds the author wrote stay line breaks.

class QWidget;

namespace VqQtComponents::Internal
{
    //! Rewrites a non-empty plain tool tip as "<b></b>" followed by the text, escaped, with
    //! every line feed as "<br/>"; rich or empty tool tips are left alone.
    void FixToolTipText(QWidget* widget);
} // namespace VqQtComponents::Internal
