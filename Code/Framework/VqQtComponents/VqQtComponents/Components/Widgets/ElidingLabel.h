#pragma once
// A label for names and paths in narrow columns: it keeps its full text and
// can be told the search text its owner filters by. This is the label's
// least form: it shows the full text and remembers the filter.

#include <QLabel>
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

        void setFilter(const QString& filter);
        const QString& filter() const { return m_filterString; }

    private:
        QString m_filterString;
        QString m_text;
    };
} // namespace VqQtComponents
