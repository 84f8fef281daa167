#pragma once
// Putting a widget on the offscreen screen as a person would see it, for the
// widget tests of every program: shown and exposed (it paints, grabs and takes
// pointer events), or shown and the active window (focus and keys reach it), and
// typing a value into a field, and clicking a link of a rich-text label. The waits give up after QTest's five seconds;
// their result says whether the widget got there, for the caller to assert.

class QAbstractSpinBox;
class QLabel;
class QString;
class QWidget;

namespace VqTest
{
    //! Shows the widget (its window, when it is inside one) and waits until the window is exposed.
    [[nodiscard]] bool ShowExposed(QWidget& widget);

    //! Shows the widget, makes its window the active one and waits until it is.
    [[nodiscard]] bool ShowActive(QWidget& widget);

    //! Focuses the field, types the text over its whole contents and commits it with Return.
    void TypeAndCommit(QAbstractSpinBox& field, const char* text);

    //! Types the text into the widget as a keyboard whose layout has each of its characters does: a key
    //! press and release per character carrying it (the two halves of one beyond the basic plane together).
    //! QTest's own typing takes ASCII only.
    void TypeText(QWidget& widget, const QString& text);

    //! Clicks along the middle of the label, left to right, until a click activates one of its links;
    //! whether one did. It stops there, so the label (or its parent) may be destroyed by that click, which
    //! counts as a link activated.
    bool ClickFirstLink(QLabel& label);

    //! Right-clicks the middle of the widget as the window does for a real pointer: the press, then the context
    //! menu request, which goes up to the parents while no widget takes it. QTest's own click sends no request.
    void RightClick(QWidget& widget);
} // namespace VqTest
