#pragma once
// The label of a title bar: keeps the full title and shows it elided at the
// right to the label's width. text() reads the displayed (elided) form.
//
// GUI thread only.

#include <QLabel>

namespace VqQtComponents
{
    class ElidedTitleLabel : public QLabel
    {
        Q_OBJECT
    public:
        ElidedTitleLabel(const QString& text, QWidget* parent = nullptr);

        //! An equal text changes nothing.
        void setFullText(const QString& text);
        QString fullText() const { return m_fullText; }
        QSize minimumSizeHint() const override;

    protected:
        void resizeEvent(QResizeEvent* event) override;

    private:
        void elide();

        QString m_fullText;
    };
} // namespace VqQtComponents
