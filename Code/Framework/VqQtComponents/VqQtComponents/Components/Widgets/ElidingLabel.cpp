#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

namespace VqQtComponents
{
    ElidingLabel::ElidingLabel(const QString& text, QWidget* parent)
        : QLabel(parent)
    {
        setText(text);
    }

    void ElidingLabel::setText(const QString& text)
    {
        if (text == m_text)
        {
            return;
        }
        m_text = text;
        QLabel::setText(text);
    }

    void ElidingLabel::setFilter(const QString& filter)
    {
        m_filterString = filter;
    }
} // namespace VqQtComponents
