#pragma once
// A label that never asks for more width than it gets: it keeps the full text,
// shows it shortened with "..." to fit, offers the full text (and an optional
// description) as its tool tip and can highlight where a search filter matches.
// Plain text is shortened by Qt's font metrics, rich text character by character
// in a text document. Whether the text is rich follows the label's text format:
// Qt::PlainText, the default (for names and paths), never reads the text as
// mark-up, in the label or in its tool tip; Qt::RichText is for mark-up a caller
// builds itself; Qt::AutoText guesses as QLabel does. Elision is throttled: a burst of resizes costs one elision at
// once and at most one more per 200 ms. GUI thread only.

#include <QColor>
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

        void setText(const QString& text);
        //! Hides QLabel's: the text is measured and cut again in the new format.
        void setTextFormat(Qt::TextFormat format);
        const QString& text() const { return m_text; }
        //! An extra tool-tip line, shown from the next elision on.
        void setDescription(const QString& description);
        const QString& description() const { return m_description; }
        //! Takes effect at the next elision.
        void setElideMode(Qt::TextElideMode mode);
        Qt::TextElideMode elideMode() const { return m_elideMode; }
        //! A text found ignoring case, every character standing for itself.
        void setFilter(const QString& filter);
        //! Whether the full text matches the filter (true for an empty filter).
        bool TextMatchesFilter() const;
        //! The text shown at the moment.
        const QString& elidedText() const { return m_elidedText; }

        void setObjectName(const QString& name);
        void refreshStyle();

        QSize sizeHint() const override;
        //! Never wider than 0, so layouts may shrink the label to nothing.
        QSize minimumSizeHint() const override;

    protected:
        void resizeEvent(QResizeEvent* event) override;
        void paintEvent(QPaintEvent* event) override;
        void timerEvent(QTimerEvent* event) override;
        void changeEvent(QEvent* event) override;

    private:
        void requestElide(bool updateGeometry);
        void handleElision();
        void elide();
        void updateToolTip();
        bool isRichText() const;
        QString visibleText() const;
        QRect TextRect();

        QString m_filterString;
        QRegularExpression m_filterRegex;
        QColor m_filterHighlightColor{ QStringLiteral("#707070") };
        QString m_text;
        QString m_elidedText;
        QString m_description;
        Qt::TextElideMode m_elideMode = Qt::ElideRight;
        QLabel* m_metricsLabel = nullptr;
        int m_elideTimerId = 0;
        bool m_elidePending = false;
        bool m_geometryUpdatePending = false;
    };
} // namespace VqQtComponents
