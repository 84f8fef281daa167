#pragma once
// Message boxes that can be told not to show again (the answer is remembered in the
// application's settings under the caller's key), a message box with a minimum
// width, and one that shows its text as plain text. GUI thread only.

#include <QLayout>
#include <QMessageBox>
#include <QPointer>

namespace VqQtComponents
{
    //! A modal message box showing the text as plain text: Qt's own boxes read a text whose
    //! first line looks like mark-up as rich text, so a message that carries a name, a path or
    //! an error text ("a<b>c.slice", "a&lt;b") must not go through them. Answers the button
    //! pressed (the escape button's when the box is closed; none when it was destroyed with its parent).
    QMessageBox::StandardButton ShowPlainMessage(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok, QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    class VqMessageBox
    {
    public:
        //! The remembered answer for the key when it is one of the offered buttons (anything else asks again);
        //! otherwise the dialog with a "do not show again" check box, whose ticked answer is
        //! remembered. An empty check-box text gives "Do not show this message again". A box destroyed with its
        //! parent answers QMessageBox::NoButton and remembers nothing.
        static int execIfNecessary(QMessageBox::Icon icon, QWidget* parent, const QString& settingsKey,
                                   const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton, const QString& checkBoxText);
        static int questionIfNecessary(QWidget* parent, const QString& settingsKey, const QString& title,
                                       const QString& text, QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton defaultButton, const QString& checkBoxText);
        static int criticalIfNecessary(QWidget* parent, const QString& settingsKey, const QString& title,
                                       const QString& text, QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton defaultButton, const QString& checkBoxText);
        static int informationIfNecessary(QWidget* parent, const QString& settingsKey, const QString& title,
                                          const QString& text, QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton, const QString& checkBoxText);
        static int warningIfNecessary(QWidget* parent, const QString& settingsKey, const QString& title,
                                      const QString& text, QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton, const QString& checkBoxText);
    };

    class FixedWidthMessageBox : public QMessageBox
    {
        Q_OBJECT
    public:
        FixedWidthMessageBox(int width, const QString& title, const QString& text, const QString& informativeText,
                             const QString& detailedText, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                             QMessageBox::StandardButton defaultButton, QWidget* parent = nullptr);

        //! Adds a further spacer; the widest one counts.
        void SetWidth(int width);

    protected:
        bool event(QEvent* event) override;

    private:
        //! Gives the layout in use a spacer of the widest width asked for, once per layout.
        void WidenLayout();

        int m_width = 0;
        QPointer<QLayout> m_widenedLayout;
    };
} // namespace VqQtComponents
