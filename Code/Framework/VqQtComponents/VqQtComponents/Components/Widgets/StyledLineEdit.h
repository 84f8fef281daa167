#pragma once
// A line edit whose flavor follows its validator's verdict on every text
// change (Plain for accepted empty input, Valid for accepted text, Invalid
// otherwise), published as the property "flavor" for the style sheets; focus
// changes are announced as signals. Without a validator the flavor changes
// only when a caller sets it. GUI thread only.

#include <QLineEdit>

namespace VqQtComponents
{
    class StyledLineEdit : public QLineEdit
    {
        Q_OBJECT
        Q_PROPERTY(Flavor flavor READ flavor WRITE setFlavor NOTIFY flavorChanged)
    public:
        enum Flavor
        {
            Plain = 0,
            Information,
            Question,
            Invalid,
            Valid,
            FlavorCount,
        };
        Q_ENUM(Flavor)

        explicit StyledLineEdit(QWidget* parent = nullptr);

        Flavor flavor() const;
        void setFlavor(Flavor flavor);
        void validateEntry();

    Q_SIGNALS:
        void flavorChanged();
        void onFocus();
        void onFocusOut();

    protected:
        void focusInEvent(QFocusEvent* event) override;
        void focusOutEvent(QFocusEvent* event) override;

    private:
        Flavor m_flavor = Plain;
    };
} // namespace VqQtComponents
