/*
 * Edits a 3D vector as three labelled text fields, where the text itself is the stored value:
 * reading a component parses it, writing one formats it. A change of text travels from the line
 * edit through the element's valueChanged to the vector's vectorChanged. Setting a whole vector
 * first compares it with what the fields show, then writes all three with the elements' signals
 * blocked and reports once. Colours and flavor are kept per element and turned into style sheets
 * there, while the status icon belongs to the vector widget.
 */
#include <VqQtComponents/Components/Widgets/VectorEdit.h>

#include <VqQtComponents/Components/Style.h>

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <cmath>

namespace VqQtComponents
{
    namespace
    {
        bool nearlyEqual(float a, float b)
        {
            // The difference of two equal infinities, or of anything with a NaN, is NaN and equal to nothing:
            // the value a field already shows would otherwise count as a change every time it is set again.
            if (a == b || (std::isnan(a) && std::isnan(b)))
            {
                return true;
            }
            // The tolerance scales with the smaller magnitude: 1 and 1.000005 give 0.5 <= 1 and
            // count as equal, 1 and 1.0001 give about 10 and do not. Against 0 the right side is
            // 0, so only an exact 0 matches.
            return std::fabs(a - b) * 100000.0f <= std::min(std::fabs(a), std::fabs(b));
        }
    } // namespace

    VectorEditElement::VectorEditElement(const QString& label, QWidget* parent)
        : QWidget(parent)
        , m_lineEdit(new QLineEdit(this))
        , m_label(new QLabel(label, this))
    {
        m_lineEdit->setFixedWidth(33);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(3);
        layout->addWidget(m_label);
        layout->addWidget(m_lineEdit);
        // The text is read and written with a point and no grouping (toFloat, number); a validator of the
        // user's locale, or one that takes a comma for grouping, would let a comma through that reads as 0.
        QLocale numbers = QLocale::c();
        numbers.setNumberOptions(QLocale::RejectGroupSeparator);
        auto* validator = new QDoubleValidator(this);
        validator->setLocale(numbers);
        m_lineEdit->setValidator(validator);
        // textChanged also fires for text set by code, so setValue is announced like typing, but
        // not when the formatted text stays the same.
        connect(m_lineEdit, &QLineEdit::textChanged, this, &VectorEditElement::valueChanged);
        m_label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    }

    float VectorEditElement::value() const
    {
        return m_lineEdit->text().toFloat();
    }

    bool VectorEditElement::readValue(float& value) const
    {
        bool isNumber = false;
        // A failed conversion leaves isNumber false, which tells an empty field from one that
        // shows 0.
        value = m_lineEdit->text().toFloat(&isNumber);
        return isNumber;
    }

    void VectorEditElement::setValue(float value)
    {
        // Rounding to six digits shifts a value by at most about 5e-6 of its size, within the
        // tolerance of nearlyEqual. 0.1234567 is shown as 0.123457, and setting it again through
        // setVector counts as no change. The validator restrains typing only, so text such as
        // "nan" or "inf" can be written here.
        m_lineEdit->setText(QString::number(value, 'g', 6));
    }

    QString VectorEditElement::label() const
    {
        return m_label->text();
    }

    void VectorEditElement::setLabel(const QString& label)
    {
        m_label->setText(label);
    }

    QColor VectorEditElement::color() const
    {
        return m_color;
    }

    void VectorEditElement::setColor(const QColor& color)
    {
        if (color == m_color)
        {
            return;
        }
        m_color = color;
        updateColors();
    }

    VectorEditElement::Flavor VectorEditElement::flavor() const
    {
        return m_flavor;
    }

    void VectorEditElement::setFlavor(Flavor flavor)
    {
        if (flavor == m_flavor)
        {
            return;
        }
        m_flavor = flavor;
        updateColors();
    }

    void VectorEditElement::updateColors()
    {
        // The coloured frame needs both the Plain flavor and a valid colour, so a change of either
        // comes through here.
        if (m_flavor == Plain && m_color.isValid())
        {
            const QString name = m_color.name();
            // The rule matches enabled fields only; a disabled one does not get the coloured
            // frame. name() gives the colour as #rrggbb, without its alpha.
            m_lineEdit->setStyleSheet(QStringLiteral("QLineEdit:enabled { border: 1px solid \"%1\"; }").arg(name));
            m_label->setStyleSheet(QStringLiteral("QLabel { color: \"%1\"; }").arg(name));
        }
        else
        {
            m_lineEdit->setStyleSheet(QString());
        }
        m_label->update();
        m_lineEdit->update();
    }

    VectorEdit::VectorEdit(QWidget* parent)
        : QWidget(parent)
        , m_iconLabel(new QLabel(this))
    {
        // The fixed width reserves the icon's place, so the fields do not shift when an icon
        // appears or goes.
        m_iconLabel->setFixedWidth(16);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(5);
        auto* container = new QWidget(this);
        auto* containerLayout = new QHBoxLayout(container);
        containerLayout->setContentsMargins(0, 0, 0, 0);
        containerLayout->setSpacing(15);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        // The order matters: the accessors below take index 0 as x, 1 as y and 2 as z.
        for (const QString& label : { tr("X"), tr("Y"), tr("Z") })
        {
            auto* element = new VectorEditElement(label, container);
            containerLayout->addWidget(element);
            m_elements.append(element);
            connect(element, &VectorEditElement::valueChanged, this, &VectorEdit::vectorChanged);
        }
        layout->addSpacing(4);
        layout->addWidget(m_iconLabel);
        layout->addWidget(container);
    }

    QVector3D VectorEdit::vector() const
    {
        // The components are parsed from the text, so the result carries the rounding of setValue,
        // and a field without a number counts as 0.
        return QVector3D(x(), y(), z());
    }

    float VectorEdit::x() const { return m_elements[0]->value(); }
    float VectorEdit::y() const { return m_elements[1]->value(); }
    float VectorEdit::z() const { return m_elements[2]->value(); }

    // Writing a single component leaves the signals open: vectorChanged follows through the
    // element if its text changes.
    void VectorEdit::setX(float xValue) { m_elements[0]->setValue(xValue); }
    void VectorEdit::setY(float yValue) { m_elements[1]->setValue(yValue); }
    void VectorEdit::setZ(float zValue) { m_elements[2]->setValue(zValue); }

    void VectorEdit::setVector(QVector3D vec)
    {
        setVector(vec.x(), vec.y(), vec.z());
    }

    void VectorEdit::setVector(float xValue, float yValue, float zValue)
    {
        const float values[] = { xValue, yValue, zValue };
        bool same = true;
        for (int i = 0; i < 3; ++i)
        {
            // An empty or half-typed field reads as 0 but shows no number: setting 0 there must write it.
            float shown = 0.0f;
            same = same && m_elements[i]->readValue(shown) && nearlyEqual(values[i], shown);
        }
        // All three fields must match. If one differs, all are rewritten, which also replaces text
        // typed in the others by its six-digit form.
        if (same)
        {
            return;
        }
        for (int i = 0; i < 3; ++i)
        {
            // Only the element is blocked; its line edit still signals and repaints. Going from
            // (0, 0, 0) to (1, 2, 3) thus gives one vectorChanged instead of three, and listeners
            // find the complete vector. The earlier blocking state is restored in case a caller
            // had set it.
            const bool wasBlocked = m_elements[i]->blockSignals(true);
            m_elements[i]->setValue(values[i]);
            m_elements[i]->blockSignals(wasBlocked);
        }
        Q_EMIT vectorChanged();
    }

    QString VectorEdit::xLabel() const { return m_elements[0]->label(); }
    QString VectorEdit::yLabel() const { return m_elements[1]->label(); }
    QString VectorEdit::zLabel() const { return m_elements[2]->label(); }

    void VectorEdit::setLabels(const QString& x, const QString& y, const QString& z)
    {
        setLabels(QStringList{ x, y, z });
    }

    void VectorEdit::setLabels(const QStringList& labels)
    {
        // A list of two renames the first two fields and leaves the third; entries past the third
        // are ignored.
        for (int i = 0; i < std::min(3, int(labels.size())); ++i)
        {
            m_elements[i]->setLabel(labels[i]);
        }
    }

    QColor VectorEdit::xColor() const { return m_elements[0]->color(); }
    QColor VectorEdit::yColor() const { return m_elements[1]->color(); }
    QColor VectorEdit::zColor() const { return m_elements[2]->color(); }
    void VectorEdit::setXColor(const QColor& color) { m_elements[0]->setColor(color); }
    void VectorEdit::setYColor(const QColor& color) { m_elements[1]->setColor(color); }
    void VectorEdit::setZColor(const QColor& color) { m_elements[2]->setColor(color); }

    void VectorEdit::setColors(const QColor& x, const QColor& y, const QColor& z)
    {
        setXColor(x);
        setYColor(y);
        setZColor(z);
    }

    VectorEditElement::Flavor VectorEdit::flavor() const
    {
        return m_flavor;
    }

    void VectorEdit::setFlavor(VectorEditElement::Flavor flavor)
    {
        if (flavor == m_flavor)
        {
            return;
        }
        m_flavor = flavor;
        // The elements switch before flavorChanged is emitted, so a listener finds them all in the
        // new flavor.
        for (VectorEditElement* element : m_elements)
        {
            element->setFlavor(flavor);
        }
        // Each change of flavor replaces the icon, including one given through setPixmap; flavors
        // other than Invalid leave the place blank.
        m_iconLabel->setPixmap(flavor == VectorEditElement::Invalid ? Style::cachedPixmap(QStringLiteral(":/stylesheet/img/lineedit-invalid.png")) : QPixmap());
        Q_EMIT flavorChanged();
    }

    void VectorEdit::setPixmap(const QPixmap& pixmap)
    {
        // The image stays until the flavor next changes; a caller wanting its own icon with a new
        // flavor must set the flavor first.
        m_iconLabel->setPixmap(pixmap);
    }
} // namespace VqQtComponents
