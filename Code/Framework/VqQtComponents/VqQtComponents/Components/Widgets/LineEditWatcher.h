#pragma once
// The one event filter of all styled line edits: select-all on the first click,
// the error tool tip, and keeping the clear button, error icon and error state in
// step with the text. Private to the line-edit module.

#include <VqQtComponents/Components/Widgets/LineEdit.h>

#include <QLineEdit>
#include <QObject>
#include <QPointer>

namespace VqQtComponents
{
    class LineEditWatcher : public QObject
    {
        Q_OBJECT
    public:
        using QObject::QObject;
        ~LineEditWatcher() override = default;

        bool eventFilter(QObject* watched, QEvent* event) override;

        void refreshClearButtonOfSender();
        void refreshErrorStateOfSender();

        void updateErrorState(QLineEdit* lineEdit);
        //! Whether the field holds text its validator refuses or carries an error set from outside.
        static bool hasError(const QLineEdit* lineEdit);
        void updateClearButtonState(QLineEdit* lineEdit);
        void layoutIcons(QLineEdit* lineEdit);

        LineEdit::Config m_config{};
        QPointer<QLineEdit> m_focusedByClick;
        QPointer<QLineEdit> m_selectAllByClick;
    };
} // namespace VqQtComponents
