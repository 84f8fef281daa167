/*
 * Shows an icon and a message in a row whose visibility follows the message. Both constructors end
 * in setMode and setMessage, so a new row obeys the same rules as a later change; set differs from
 * calling those two only in showing the row at the end.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorWarning.h>

#include <VqQtComponents/Components/Style.h>

#include <QHBoxLayout>
#include <QLabel>

namespace VqQtComponents
{
    namespace
    {
        constexpr int IconHeight = 16;
    } // namespace

    // The empty message makes a row built this way start hidden.
    ColorWarning::ColorWarning(QWidget* parent)
        : ColorWarning(Warning, VQ::Color(0.0f, 0.0f, 0.0f, 0.0f), QString(), parent)
    {
    }

    ColorWarning::ColorWarning(Mode mode, const VQ::Color& color, const QString& message, QWidget* parent)
        : QWidget(parent)
        , m_color(color)
    {
        setFocusPolicy(Qt::ClickFocus);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_iconLabel = new QLabel(this);
        m_iconLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        layout->addWidget(m_iconLabel);
        m_textLabel = new QLabel(this);
        m_textLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        layout->addWidget(m_textLabel);

        // Both setters write to the labels, so they can run only after the labels have been
        // created.
        setMode(mode);
        setMessage(message);
    }

    ColorWarning::Mode ColorWarning::mode() const
    {
        return m_mode;
    }

    void ColorWarning::setMode(Mode mode)
    {
        m_mode = mode;
        QString icon;
        switch (mode)
        {
        case Warning:
            icon = QStringLiteral(":/Cards/img/UI20/Cards/warning.png");
            break;
        case Error:
            icon = QStringLiteral(":/Cards/img/UI20/Cards/error_icon.png");
            break;
        default:
            // Returning here skips the pixmap call, which would otherwise replace the current icon
            // with one loaded from an empty path.
            return;
        }
        m_iconLabel->setPixmap(Style::cachedPixmap(icon).scaledToHeight(IconHeight, Qt::SmoothTransformation));
    }

    VQ::Color ColorWarning::color() const
    {
        return m_color;
    }

    void ColorWarning::setColor(const VQ::Color& color)
    {
        m_color = color;
    }

    QString ColorWarning::message() const
    {
        return m_message;
    }

    void ColorWarning::setMessage(const QString& message)
    {
        m_message = message;
        setToolTip(message);
        m_textLabel->setText(message);
        // This also sets visibility during construction, so a row created with a message and no
        // parent appears as a window of its own.
        setVisible(!message.isEmpty());
    }

    void ColorWarning::set(Mode mode, const QString& message)
    {
        setMode(mode);
        setMessage(message);
        // Has to follow setMessage, which hides the row when the text is empty; in the other order
        // an empty message would leave only a hidden row.
        show();
    }

    void ColorWarning::clear()
    {
        setMessage(QString());
    }
} // namespace VqQtComponents
