#pragma once
// A three-component float vector edited in three small labelled text fields
// ("X", "Y", "Z" by default), each optionally framed and labelled in its own
// colour, with a status icon at the left. Any change of a field is reported as
// one vectorChanged; setting the whole vector to values equal within a relative
// 1e-5 changes nothing. A flavor other than Plain switches the axis colours
// off, and Invalid shows the invalid icon. GUI thread only.

#include <QColor>
#include <QList>
#include <QVector3D>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace VqQtComponents
{
    class VectorEditElement : public QWidget
    {
        Q_OBJECT
    public:
        enum Flavor
        {
            Plain = 0,
            Information = 1,
            Question = 2,
            Invalid = 3,
            Valid = 4,
        };
        Q_ENUM(Flavor)

        explicit VectorEditElement(const QString& label, QWidget* parent = nullptr);

        //! The text as a float; 0 when it is not a number.
        float value() const;
        //! Six significant digits, in exponent form where that is shorter.
        void setValue(float value);
        QString label() const;
        void setLabel(const QString& label);
        QColor color() const;
        void setColor(const QColor& color);
        Flavor flavor() const;
        void setFlavor(Flavor flavor);

    Q_SIGNALS:
        void valueChanged();

    private:
        friend class VectorEdit;

        //! The text as a float; false when the field shows no number (empty, or a number half typed).
        bool readValue(float& value) const;
        void updateColors();

        QLineEdit* m_lineEdit;
        QLabel* m_label;
        QColor m_color = Qt::white;
        Flavor m_flavor = Plain;
    };

    class VectorEdit : public QWidget
    {
        Q_OBJECT
        Q_PROPERTY(QVector3D vector READ vector WRITE setVector NOTIFY vectorChanged)
        Q_PROPERTY(VqQtComponents::VectorEditElement::Flavor flavor READ flavor WRITE setFlavor NOTIFY flavorChanged)
    public:
        explicit VectorEdit(QWidget* parent = nullptr);

        QVector3D vector() const;
        float x() const;
        float y() const;
        float z() const;

        QString xLabel() const;
        QString yLabel() const;
        QString zLabel() const;
        void setLabels(const QString& x, const QString& y, const QString& z);
        //! The labels of the first elements, as many as the list gives (at most three).
        void setLabels(const QStringList& labels);

        QColor xColor() const;
        QColor yColor() const;
        QColor zColor() const;
        void setXColor(const QColor& color);
        void setYColor(const QColor& color);
        void setZColor(const QColor& color);
        void setColors(const QColor& x, const QColor& y, const QColor& z);

        VectorEditElement::Flavor flavor() const;
        void setFlavor(VectorEditElement::Flavor flavor);
        void setPixmap(const QPixmap& pixmap);

    Q_SIGNALS:
        void vectorChanged();
        void flavorChanged();

    public Q_SLOTS:
        void setVector(QVector3D vec);
        void setVector(float xValue, float yValue, float zValue);
        void setX(float xValue);
        void setY(float yValue);
        void setZ(float zValue);

    private:
        QList<VectorEditElement*> m_elements;
        VectorEditElement::Flavor m_flavor = VectorEditElement::Plain;
        QLabel* m_iconLabel;
    };
} // namespace VqQtComponents
