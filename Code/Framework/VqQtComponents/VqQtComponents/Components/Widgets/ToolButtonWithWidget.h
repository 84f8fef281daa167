#pragma once
// A tool button with a companion widget beside it, sized after the icon size of
// the tool bar it sits in (and following that tool bar's changes), and the two
// pairs of it the editor uses: with an editable combo box and with a line edit.
//
// GUI thread only.

#include <QIcon>
#include <QMetaObject>
#include <QSize>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace VqQtComponents
{
    class ToolButtonWithWidget : public QWidget
    {
        Q_OBJECT
    public:
        ToolButtonWithWidget(QWidget* companion, QWidget* parent = nullptr);

        QToolButton* button() const { return m_button; }
        QWidget* widget() const { return m_widget; }

        void setIcon(const QIcon& icon);
        //! Negative sizes are ignored; a height below 16 becomes 20 x 20.
        void setIconSize(const QSize& size);
        QSize sizeHint() const override;

    Q_SIGNALS:
        void clicked();

    protected:
        bool event(QEvent* event) override;

    private:
        void connectToParentToolBar();

        QSize m_iconSize = QSize(16, 16);
        QToolButton* m_button;
        QWidget* m_widget;
        // The tool bar whose icon size is followed; dropped when the widget moves elsewhere.
        QMetaObject::Connection m_toolBarConnection;
    };

    class ToolButtonComboBox : public ToolButtonWithWidget
    {
        Q_OBJECT
    public:
        explicit ToolButtonComboBox(QWidget* parent = nullptr);
        QComboBox* comboBox() const;
    };

    class ToolButtonLineEdit : public ToolButtonWithWidget
    {
        Q_OBJECT
    public:
        explicit ToolButtonLineEdit(QWidget* parent = nullptr);
        QLineEdit* lineEdit() const;
        QString text() const;
        void setText(const QString& text);
        void setPlaceholderText(const QString& text);
        void clear();
    };
} // namespace VqQtComponents
