#pragma once
// The header bar of a card: an expander arrow (when the card is expandable) and
// a title. Toggling the expander and asking for a context menu in the header are
// reported; what they do is the card's business.

#include <QFrame>

class QLabel;
class QToolButton;

namespace VqQtComponents
{
    class CardHeader : public QFrame
    {
        Q_OBJECT
    public:
        explicit CardHeader(QWidget* parent = nullptr);

        void setExpandable(bool expandable);
        bool isExpandable() const;
        void setExpanded(bool expanded);
        bool isExpanded() const;
        void setTitle(const QString& title);
        QString title() const;

    Q_SIGNALS:
        void expanderChanged(bool expanded);
        void contextMenuRequested(const QPoint& position);

    protected:
        void contextMenuEvent(QContextMenuEvent* event) override;

    private:
        QToolButton* m_expander;
        QLabel* m_title;
    };
} // namespace VqQtComponents
