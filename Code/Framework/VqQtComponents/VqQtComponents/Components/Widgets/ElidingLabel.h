#pragma once
// A label for names and paths in narrow columns: it keeps its full text and
// can be told the search text its owner filters by. For now it shows the full
// text unshortened and only tells whether that text matches the filter.

#include <QLabel>
#include <QRegularExpression>
#include <QString>

namespace VqQtComponents
{
    class ElidingLabel : public QLabel
    {
        Q_OBJECT
    public:
        explicit ElidingLabel(const QString& text = QString(), QWidget* parent = nullptr);

        //! An equal text changes nothing.
        void setText(const QString& text);
        //! The full text.
        const QString& text() const { return m_text; }

        //! A regular expression, matched ignoring case; an invalid one matches nothing.
        void setFilter(const QString& filter);
        //! Whether the full text matches the filter (true for an empty filter).
        bool TextMatchesFilter() const;

    private:
        QString m_filterString;
        QRegularExpression m_filterRegex;
        QString m_text;
    };
} // namespace VqQtComponents
