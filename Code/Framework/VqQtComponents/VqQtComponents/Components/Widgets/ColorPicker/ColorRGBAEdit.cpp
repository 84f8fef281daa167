/*
 * Keeps a stored copy of four colour components in step with four number boxes, in two separate
 * directions. Input in a box arrives through its valueChanged signal at the matching private slot,
 * which stores the number and emits the component's change signal. Values from outside go through
 * setComponent, which stores them and fills the box with signals blocked, so they are not
 * announced again. Both directions skip a value that fuzzily equals the stored one, which ends the
 * loop when a listener sends an announced value straight back.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorRGBAEdit.h>

#include <VqQtComponents/Components/Widgets/SpinBox.h>

#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace VqQtComponents
{
    namespace
    {
        constexpr double MaxComponent = 12.5;
        constexpr double OneStep = 1.0 / 255.0;
        constexpr int BoxWidth = 52;
    } // namespace

    ColorRGBAEdit::ColorRGBAEdit(QWidget* parent)
        : QWidget(parent)
        , m_layout(new QGridLayout(this))
    {
        qRegisterMetaType<ColorRGBAEdit::Mode>();
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_redSpin = createComponentSpinBox();
        m_greenSpin = createComponentSpinBox();
        m_blueSpin = createComponentSpinBox();
        m_alphaSpin = createComponentSpinBox();
        // A new box holds 0 while the stored alpha starts at 1. Without this line they would
        // disagree, and a later setAlpha(1.0) would not repair it because it equals the stored
        // value. It runs before the connections, so no slot reacts.
        m_alphaSpin->setValue(m_alpha);

        DoubleSpinBox* const boxes[] = { m_redSpin, m_greenSpin, m_blueSpin, m_alphaSpin };
        const QString labels[] = { tr("R"), tr("G"), tr("B"), tr("A") };
        for (int column = 0; column < 4; ++column)
        {
            m_layout->addWidget(boxes[column], 0, column);
            auto* label = new QLabel(labels[column], this);
            m_layout->addWidget(label, 1, column, Qt::AlignHCenter);
            if (column == 3)
            {
                // Kept because setMode has to hide this label together with the alpha box; the
                // other labels stay visible in both modes.
                m_alphaLabel = label;
            }
        }

        const auto connectBox = [this](DoubleSpinBox* box, void (ColorRGBAEdit::*slot)(double)) {
            connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, slot);
            // The begin and end signals are forwarded directly, so listeners see one pair for the
            // whole edit and cannot tell from it which box is in use.
            connect(box, &DoubleSpinBox::valueChangeBegan, this, &ColorRGBAEdit::valueChangeBegan);
            connect(box, &DoubleSpinBox::valueChangeEnded, this, &ColorRGBAEdit::valueChangeEnded);
        };
        connectBox(m_redSpin, &ColorRGBAEdit::redValueChanged);
        connectBox(m_greenSpin, &ColorRGBAEdit::greenValueChanged);
        connectBox(m_blueSpin, &ColorRGBAEdit::blueValueChanged);
        connectBox(m_alphaSpin, &ColorRGBAEdit::alphaValueChanged);
    }

    DoubleSpinBox* ColorRGBAEdit::createComponentSpinBox()
    {
        auto* box = new DoubleSpinBox(this);
        box->setRange(0.0, MaxComponent);
        box->setSingleStep(OneStep);
        // A double spin box rounds its value to this many decimals. Eight keep a step of 1/255
        // (0.00392157) nearly exact, where three would turn it into 0.004; the shorter display is
        // set separately.
        box->setDecimals(8);
        box->setDisplayDecimals(3);
        box->setFixedWidth(BoxWidth);
        return box;
    }

    ColorRGBAEdit::Mode ColorRGBAEdit::mode() const { return m_mode; }
    bool ColorRGBAEdit::isReadOnly() const { return m_readOnly; }
    double ColorRGBAEdit::red() const { return m_red; }
    double ColorRGBAEdit::green() const { return m_green; }
    double ColorRGBAEdit::blue() const { return m_blue; }
    double ColorRGBAEdit::alpha() const { return m_alpha; }

    void ColorRGBAEdit::setHorizontalSpacing(int spacing)
    {
        m_layout->setHorizontalSpacing(spacing);
    }

    void ColorRGBAEdit::setMode(Mode mode)
    {
        if (mode == m_mode)
        {
            return;
        }
        m_mode = mode;
        m_alphaSpin->setVisible(mode == Rgba);
        m_alphaLabel->setVisible(mode == Rgba);
        if (mode == Rgb)
        {
            // An RGB colour counts as opaque. This takes the silent path, so the reset gives no
            // alphaChanged; listeners hear only modeChanged, which comes after it.
            setAlpha(1.0);
        }
        Q_EMIT modeChanged(mode);
    }

    void ColorRGBAEdit::setReadOnly(bool readOnly)
    {
        if (readOnly == m_readOnly)
        {
            return;
        }
        m_readOnly = readOnly;
        for (DoubleSpinBox* box : { m_redSpin, m_greenSpin, m_blueSpin, m_alphaSpin })
        {
            // Read-only stops the user's input alone; the component setters still update the
            // boxes.
            box->setReadOnly(readOnly);
        }
        Q_EMIT readOnlyChanged(readOnly);
    }

    void ColorRGBAEdit::setComponent(double& stored, DoubleSpinBox* box, double value)
    {
        // The user's typing is never overwritten by the value echoed back from the picker.
        if (qFuzzyCompare(value, stored) || box->isEditing())
        {
            return;
        }
        // The copy keeps the value as given, even where the box rounds it to its eight decimals.
        stored = value;
        // Without the blocker the box would report the new value to its slot, and a rounded one
        // could differ enough from the copy to be stored over it and announced as an edit.
        const QSignalBlocker blocker(box);
        box->setValue(value);
    }

    void ColorRGBAEdit::setRed(double red) { setComponent(m_red, m_redSpin, red); }
    void ColorRGBAEdit::setGreen(double green) { setComponent(m_green, m_greenSpin, green); }
    void ColorRGBAEdit::setBlue(double blue) { setComponent(m_blue, m_blueSpin, blue); }
    void ColorRGBAEdit::setAlpha(double alpha) { setComponent(m_alpha, m_alphaSpin, alpha); }

    void ColorRGBAEdit::redValueChanged(double value)
    {
        if (!qFuzzyCompare(value, m_red))
        {
            // Stored before the signal goes out, so that a listener calling the setter with the
            // same value finds it equal and stops there. The other three slots rely on the same
            // order.
            m_red = value;
            Q_EMIT redChanged(value);
        }
    }

    void ColorRGBAEdit::greenValueChanged(double value)
    {
        if (!qFuzzyCompare(value, m_green))
        {
            m_green = value;
            Q_EMIT greenChanged(value);
        }
    }

    void ColorRGBAEdit::blueValueChanged(double value)
    {
        if (!qFuzzyCompare(value, m_blue))
        {
            m_blue = value;
            Q_EMIT blueChanged(value);
        }
    }

    void ColorRGBAEdit::alphaValueChanged(double value)
    {
        if (!qFuzzyCompare(value, m_alpha))
        {
            m_alpha = value;
            Q_EMIT alphaChanged(value);
        }
    }
} // namespace VqQtComponents
