/*
 * Shows a busy animation beside a text, using either a QMovie in a label or an SVG widget; both
 * sit in the same layout and m_useNewWidget picks the active one. The setters for busy state and
 * size store their value and call updateMovie(), which applies both to the active animation, and
 * SetBusyIcon() ends there too after loading a file. Repaint signals of the SVG renderer leave
 * through movieUpdated() as repaintNeeded. A listener may delete the label during that signal, so
 * code that goes on afterwards checks a QPointer before it touches a member.
 */
#include <VqQtComponents/Components/Widgets/StyledBusyLabel.h>

#include <VqQtComponents/Components/Style.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QSvgRenderer>
#include <QSvgWidget>

namespace VqQtComponents
{
    namespace
    {
        const QString MovieIcon = QStringLiteral(":/stylesheet/img/in_progress.gif");
        const QString VectorIcon = QStringLiteral(":/stylesheet/img/loading.svg");
    } // namespace

    StyledBusyLabel::StyledBusyLabel(QWidget* parent)
        : QWidget(parent)
        , m_svgWidget(new QSvgWidget(this))
        , m_oldMovieLabel(new QLabel(this))
        , m_textLabel(new QLabel(this))
    {
        // Must precede SetBusyIcon() at the end of the constructor, which loads the default icon
        // from a resource path.
        Style::initializeResources();
        auto* layout = new QHBoxLayout(this);
        layout->setSpacing(6);
        layout->addWidget(m_svgWidget);
        layout->addWidget(m_oldMovieLabel);
        layout->addWidget(m_textLabel);

        m_movie = new QMovie(this);
        m_oldMovieLabel->setMovie(m_movie);
        // Ignored makes the layout disregard the size hints of both animations; their dimensions
        // come from the fixed sizes that updateMovie() sets.
        m_oldMovieLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        m_svgWidget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        m_textLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
        m_svgWidget->hide();
        connect(m_svgWidget->renderer(), &QSvgRenderer::repaintNeeded, this, &StyledBusyLabel::movieUpdated);
        SetBusyIcon(defaultIcon());
    }

    QString StyledBusyLabel::defaultIcon() const
    {
        return m_useNewWidget ? VectorIcon : MovieIcon;
    }

    void StyledBusyLabel::loadDefaultIcon()
    {
        SetBusyIcon(defaultIcon());
    }

    void StyledBusyLabel::SetBusyIcon(const QString& path)
    {
        m_busyIcon = path;
        if (m_useNewWidget)
        {
            // The renderer keeps its connection across loads; a new one per load would repeat the signal.
            // A load asks for its first repaint from inside itself, and whoever hears it may delete this label, and
            // the renderer with it, while the load still runs: that first repaint is asked for once the load is done.
            {
                const QSignalBlocker quiet(m_svgWidget->renderer());
                m_svgWidget->load(path);
            }
            // The blocked signal is also what makes the SVG widget redraw itself, so the redraw is
            // requested by hand.
            m_svgWidget->update();
            // movieUpdated() emits to outside listeners; if one deletes this label, going on to
            // updateMovie() would use freed memory.
            const QPointer<StyledBusyLabel> alive(this);
            movieUpdated();
            if (!alive)
            {
                return;
            }
        }
        else
        {
            // A running movie given a new file stops its frame timer but stays Running, and start() does
            // nothing on a running movie: stopped first, the update below starts it again when busy.
            m_movie->stop();
            m_movie->setFileName(path);
            // This width and the scaled size below are provisional: updateMovie() sets both again
            // from m_busyIconSize before this method returns.
            m_oldMovieLabel->setFixedWidth(32);
            m_movie->setScaledSize(QSize(height(), height()));
        }
        updateMovie();
    }

    // Busy means something different in each mode: the SVG widget is shown or hidden, while the
    // movie is started or stopped and its label's visibility is left alone. It can be called
    // repeatedly, since it just reapplies the stored state.
    void StyledBusyLabel::updateMovie()
    {
        if (m_useNewWidget)
        {
            m_svgWidget->setVisible(m_isBusy);
            m_svgWidget->setFixedSize(m_busyIconSize, m_busyIconSize);
        }
        else
        {
            if (m_isBusy)
            {
                m_movie->start();
            }
            else
            {
                m_movie->stop();
            }
            m_oldMovieLabel->setFixedWidth(m_busyIconSize);
            m_movie->setScaledSize(QSize(m_busyIconSize, m_busyIconSize));
        }
    }

    bool StyledBusyLabel::GetIsBusy() const
    {
        // isVisibleTo() asks whether the animation would show if this label did, so a busy label
        // inside a hidden panel still reports busy.
        return m_useNewWidget ? m_svgWidget->isVisibleTo(const_cast<StyledBusyLabel*>(this)) : m_movie->state() == QMovie::Running;
    }

    void StyledBusyLabel::SetIsBusy(bool busy)
    {
        if (busy != m_isBusy)
        {
            m_isBusy = busy;
            updateMovie();
        }
    }

    void StyledBusyLabel::SetBusyIconSize(int size)
    {
        if (size != m_busyIconSize)
        {
            m_busyIconSize = size;
            updateMovie();
        }
    }

    QString StyledBusyLabel::GetText() const
    {
        return m_textLabel->text();
    }

    void StyledBusyLabel::SetText(const QString& text)
    {
        m_textLabel->setText(text);
    }

    void StyledBusyLabel::SetUseNewWidget(bool useNewWidget)
    {
        if (useNewWidget == m_useNewWidget)
        {
            return;
        }
        // Flipped before the icon is loaded, because defaultIcon() and SetBusyIcon() both branch
        // on it.
        m_useNewWidget = useNewWidget;
        const QPointer<StyledBusyLabel> alive(this);
        SetBusyIcon(defaultIcon());
        if (!alive)
        {
            return; // deleted by a listener of the new animation's first repaint
        }
        m_oldMovieLabel->setVisible(!useNewWidget);
        // Showing the SVG widget here, or starting the movie below, ignores the busy state; the
        // closing updateMovie() corrects that. An idle label switched to the SVG has it shown here
        // and hidden again there.
        m_svgWidget->setVisible(useNewWidget);
        if (useNewWidget)
        {
            m_movie->stop();
        }
        else
        {
            m_movie->start();
        }
        updateMovie();
    }

    QSize StyledBusyLabel::sizeHint() const
    {
        // Counts the icon alone, so the default gives 32 by 32 and the text adds nothing.
        return QSize(m_busyIconSize, m_busyIconSize);
    }

    void StyledBusyLabel::DrawTo(QPainter* painter, const QRectF& rect) const
    {
        if (m_useNewWidget)
        {
            m_svgWidget->renderer()->render(painter, rect);
            return;
        }
        // The whole current frame is scaled into the rectangle. Before a frame has been read the
        // image is null, and QPainter then draws nothing.
        const QImage image = m_movie->currentImage();
        painter->drawImage(rect, image, QRectF(0, 0, image.width(), image.height()));
    }

    QPixmap StyledBusyLabel::GetPixmap(const QSize& size)
    {
        QPixmap pixmap(size);
        // A new pixmap has undefined contents, so it is cleared before the animation, which may
        // leave areas unpainted, is rendered over it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        m_svgWidget->renderer()->render(&painter, QRectF(pixmap.rect()));
        return pixmap;
    }

    void StyledBusyLabel::movieUpdated()
    {
        // Stays the last statement, as the label may no longer exist once the signal returns.
        Q_EMIT repaintNeeded();
    }

    bool StyledBusyLabel::polish(QStyle*, QWidget* widget)
    {
        auto* label = qobject_cast<StyledBusyLabel*>(widget);
        if (!label)
        {
            return false;
        }
        // Replaces the current icon with the default SVG, but does nothing on a label already in
        // this mode. The label is not touched afterwards, since a listener may have deleted it.
        label->SetUseNewWidget(true);
        return true;
    }

    bool StyledBusyLabel::unpolish(QStyle*, QWidget* widget)
    {
        auto* label = qobject_cast<StyledBusyLabel*>(widget);
        if (!label)
        {
            return false;
        }
        label->SetUseNewWidget(false);
        return true;
    }
} // namespace VqQtComponents
