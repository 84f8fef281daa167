#pragma once
// A one-line warning or error row, an icon and a text, shown while it has a
// message. The colour picker shows its validators' warnings in it. The colour is
// only kept for whoever shows the row; the row does not draw it.

#include <VqQtComponents/Components/Utilities/ColorUtilities.h>

#include <QWidget>

class QLabel;

namespace VqQtComponents
{
    class ColorWarning : public QWidget
    {
        Q_OBJECT
        Q_PROPERTY(Mode mode READ mode WRITE setMode)
        Q_PROPERTY(VQ::Color color READ color WRITE setColor)
        Q_PROPERTY(QString message READ message WRITE setMessage)
    public:
        enum Mode
        {
            Warning = 0,
            Error = 1,
        };
        Q_ENUM(Mode)

        explicit ColorWarning(QWidget* parent = nullptr);
        ColorWarning(Mode mode, const VQ::Color& color, const QString& message, QWidget* parent = nullptr);

        Mode mode() const;
        //! Shows the icon of the mode; another value is stored and keeps the icon.
        void setMode(Mode mode);
        VQ::Color color() const;
        void setColor(const VQ::Color& color);
        QString message() const;
        //! The text and tooltip; the row is shown exactly when the text is not empty.
        void setMessage(const QString& message);

        //! Mode and message, then shows the row even for an empty message.
        void set(Mode mode, const QString& message);
        //! Empties the message, which hides the row.
        void clear();

    private:
        Mode m_mode = Warning;
        VQ::Color m_color = VQ::Color(0.0f, 0.0f, 0.0f, 0.0f);
        QString m_message;
        QLabel* m_iconLabel = nullptr;
        QLabel* m_textLabel = nullptr;
    };
} // namespace VqQtComponents
