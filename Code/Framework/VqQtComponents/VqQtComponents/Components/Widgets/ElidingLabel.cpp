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
        m_filterRegex = QRegularExpression(filter, QRegularExpression::CaseInsensitiveOption);
    }

    bool ElidingLabel::TextMatchesFilter() const
    {
        return m_filterString.isEmpty() || (m_filterRegex.isValid() && m_filterRegex.match(m_text).hasMatch());
    }
} // namespace VqQtComponents
