#include <VqQtComponents/Components/Widgets/ColorLabel.h>

#include <VqQtComponents/Components/Widgets/ColorPicker.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorHexEdit.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/Swatch.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QPointer>
#include <QHBoxLayout>
#include <QScopedValueRollback>

namespace VqQtComponents
{
    ColorLabel::ColorLabel(QWidget* parent)
        : ColorLabel(VQ::Color(1.0f, 0.0f, 0.0f, 1.0f), parent)
    {
    }

    ColorLabel::ColorLabel(const VQ::Color& color, QWidget* parent)
        : QWidget(parent)
        , m_swatch(new Swatch(this))
        , m_hexEdit(new ColorHexEdit(this))
        , m_color(color)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setAlignment(Qt::AlignLeft);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_swatch);
        layout->addWidget(m_hexEdit);
        m_swatch->installEventFilter(this);
        connect(m_hexEdit, &ColorHexEdit::valueChangeEnded, this, &ColorLabel::onHexEditColorChanged);
        connect(m_swatch, &Swatch::colorChanged, this, &ColorLabel::setColor);
        m_hexEdit->setLabelVisible(false);
        setColor(color);
    }

    ColorLabel::~ColorLabel()
    {
        // The hex field ends its edit when it loses the focus as the label goes: by then this is no longer a
        // label whose slots may run.
        QObject::disconnect(m_hexEdit, nullptr, this, nullptr);
        QObject::disconnect(m_swatch, nullptr, this, nullptr);
    }

    VQ::Color ColorLabel::color() const
    {
        return m_color;
    }

    void ColorLabel::setColor(const VQ::Color& color)
    {
        if (m_settingColor)
        {
            return;
        }
        const bool changed = color.GetR() != m_color.GetR() || color.GetG() != m_color.GetG() || color.GetB() != m_color.GetB() ||
            color.GetA() != m_color.GetA();
        m_color = color;
        {
            const QScopedValueRollback<bool> settingColor(m_settingColor, true);
            updateSwatchColor();
            updateHexColor();
        }
        if (changed)
        {
            Q_EMIT colorChanged(color);
        }
    }

    void ColorLabel::setTextInputVisible(bool visible)
    {
        m_hexEdit->setVisible(visible);
    }

    void ColorLabel::onHexEditColorChanged()
    {
        // The edit ends whenever the focus leaves the field: with its digits untouched it still shows this colour,
        // and making that opaque would take the alpha from a colour the user only clicked into. The digits are
        // compared, not the colour: they hold only the nearest bytes of a colour between two of them or brighter
        // than white, which would be lost as well.
        if (m_hexEdit->red() == m_shownRed && m_hexEdit->green() == m_shownGreen && m_hexEdit->blue() == m_shownBlue)
        {
            return;
        }
        // An edit ended by the focus leaving is announced from inside the code field's focus-out handling, which
        // goes on with the field once it returns: a listener that rebuilds its row on the change would destroy
        // the field under it. The colour is taken once that handling is over, from the digits as they then stand.
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !m_hexEdit->isAncestorOf(focus))
        {
            QTimer::singleShot(0, this, &ColorLabel::takeTypedColor);
            return;
        }
        takeTypedColor();
    }

    void ColorLabel::takeTypedColor()
    {
        if (m_hexEdit->red() == m_shownRed && m_hexEdit->green() == m_shownGreen && m_hexEdit->blue() == m_shownBlue)
        {
            return;
        }
        setColor(VQ::Color(float(m_hexEdit->red()), float(m_hexEdit->green()), float(m_hexEdit->blue()), 1.0f));
    }

    void ColorLabel::updateSwatchColor()
    {
        m_swatch->setColor(m_color);
    }

    void ColorLabel::updateHexColor()
    {
        m_hexEdit->setRed(m_color.GetR());
        m_hexEdit->setGreen(m_color.GetG());
        m_hexEdit->setBlue(m_color.GetB());
        m_shownRed = m_hexEdit->red();
        m_shownGreen = m_hexEdit->green();
        m_shownBlue = m_hexEdit->blue();
    }

    bool ColorLabel::eventFilter(QObject* watched, QEvent* event)
    {
        if (watched == m_swatch && event->type() == QEvent::MouseButtonRelease)
        {
            // The label may be destroyed while the picker runs its event loop (an inspector row rebuilt), and the
            // picker with it: nothing is set on a label that is gone.
            // The picker answers a cancel with the colour it was opened with. That is no choice: taken, it would undo
            // a colour the label was given from outside while the picker was open.
            const QPointer<ColorLabel> alive(this);
            const VQ::Color opened = m_color;
            const VQ::Color chosen =
                ColorPicker::getColor(ColorPicker::ConfigurationRGB, opened, tr("Color Picker RGB"), QString(), QStringList(), this);
            if (alive && !(chosen == opened))
            {
                setColor(chosen);
            }
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
} // namespace VqQtComponents
