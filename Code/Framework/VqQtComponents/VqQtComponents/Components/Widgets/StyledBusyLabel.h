#pragma once
// A busy indicator beside an optional text, for panels that wait for background
// work. It animates either a movie (an animated GIF in a label) or a vector
// animation (an animated SVG); the library's style switches every label it
// polishes to the vector animation and back when it unpolishes it. DrawTo paints
// the current frame elsewhere, as thumbnail delegates do.
//
// GUI thread only.

#include <QWidget>

class QLabel;
class QMovie;
class QPainter;
class QStyle;
class QSvgWidget;

namespace VqQtComponents
{
    class StyledBusyLabel : public QWidget
    {
        Q_OBJECT
    public:
        explicit StyledBusyLabel(QWidget* parent = nullptr);

        bool GetIsBusy() const;
        void SetIsBusy(bool busy);
        QString GetText() const;
        void SetText(const QString& text);
        QString GetBusyIcon() const { return m_busyIcon; }
        //! Replaced by the mode's default at every switch of mode.
        void SetBusyIcon(const QString& path);
        int GetBusyIconSize() const { return m_busyIconSize; }
        void SetBusyIconSize(int size);
        void loadDefaultIcon();
        //! True animates the vector animation, false the movie.
        void SetUseNewWidget(bool useNewWidget);
        bool usesNewWidget() const { return m_useNewWidget; }

        QSize sizeHint() const override;
        void DrawTo(QPainter* painter, const QRectF& rect) const;
        //! The vector animation's current frame over transparency, in either mode.
        QPixmap GetPixmap(const QSize& size);
        QSvgWidget* svgWidget() const { return m_svgWidget; }
        QMovie* movie() const { return m_movie; }

        static bool polish(QStyle* style, QWidget* widget);
        static bool unpolish(QStyle* style, QWidget* widget);

    Q_SIGNALS:
        void repaintNeeded();

    public Q_SLOTS:
        void movieUpdated();

    private:
        void updateMovie();
        QString defaultIcon() const;

        bool m_isBusy = false;
        int m_busyIconSize = 32;
        QString m_busyIcon;
        QSvgWidget* m_svgWidget;
        QLabel* m_oldMovieLabel;
        QMovie* m_movie;
        QLabel* m_textLabel;
        bool m_useNewWidget = false;
    };
} // namespace VqQtComponents
