#pragma once
// A "#" label and a hexadecimal field for RRGGBB (RRGGBBAA with alpha editing).
// The user types one to six digits; each keystroke re-reads the whole text and
// announces the components that changed. Values set from the picker rewrite the
// text (upper case, zero-padded) only when its value differs, so the user's own
// spelling stays. An editing run lasts from focus-in (or the first keystroke) to
// focus-out or the end of editing. Components outside 0..1 are shown clamped.

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QRegularExpressionValidator;

namespace VqQtComponents
{
    class ColorHexEdit : public QWidget
    {
        Q_OBJECT
        Q_PROPERTY(double red READ red WRITE setRed NOTIFY redChanged)
        Q_PROPERTY(double green READ green WRITE setGreen NOTIFY greenChanged)
        Q_PROPERTY(double blue READ blue WRITE setBlue NOTIFY blueChanged)
        Q_PROPERTY(double alpha READ alpha WRITE setAlpha NOTIFY alphaChanged)
    public:
        explicit ColorHexEdit(QWidget* parent = nullptr);

        double red() const;
        double green() const;
        double blue() const;
        double alpha() const;
        void setLabelVisible(bool visible);

        //! Red, green, blue and alpha of the text; alpha stays the given one unless alpha is
        //! edited and the text is longer than six digits.
        static std::array<double, 4> convertTextToColorValues(const QString& text, bool editAlpha, double alpha);

        //! The line edit's menu with "Copy Value (With Alpha)" and "Copy Value" added in front.
        void showContextMenu(const QPoint& position);
        //! Shows the stored colour in the text unless the text already has its value.
        void initEditValue();

        bool eventFilter(QObject* watched, QEvent* event) override;

    Q_SIGNALS:
        void redChanged(double red);
        void greenChanged(double green);
        void blueChanged(double blue);
        void alphaChanged(double alpha);
        void valueChangeBegan();
        void valueChangeEnded();

    public Q_SLOTS:
        void setRed(double red);
        void setGreen(double green);
        void setBlue(double blue);
        void setAlpha(double alpha);
        void setEditAlpha(bool editAlpha);

    private Q_SLOTS:
        void textChanged(const QString& text);

    private:
        void beginValueChange();
        void endValueChange();

        double m_red = 0.0;
        double m_green = 0.0;
        double m_blue = 0.0;
        double m_alpha = 1.0;
        QLineEdit* m_edit = nullptr;
        QRegularExpressionValidator* m_validator = nullptr;
        QLabel* m_label = nullptr;
        bool m_valueChanging = false;
        bool m_editAlpha = false;
    };
} // namespace VqQtComponents
