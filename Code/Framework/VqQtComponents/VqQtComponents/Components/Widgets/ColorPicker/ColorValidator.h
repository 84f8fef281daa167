#pragma once
// Rules the colour picker installs on its colour controller in some of its
// configurations. After every change the controller asks the rule whether the
// colour satisfies it; when not, the rule corrects the colour through the
// controller's setters and then says why through colorWarning. The controller
// owns nothing here: the picker creates the rule and keeps it.

#include <QObject>
#include <QString>

namespace VqQtComponents
{
    namespace Internal
    {
        class ColorController;
    } // namespace Internal

    class ColorValidator : public QObject
    {
        Q_OBJECT
    public:
        using QObject::QObject;

        //! Whether the controller's colour satisfies the rule.
        virtual bool isValid(Internal::ColorController* controller) = 0;
        //! Changes the colour through the controller's setters until it satisfies the rule.
        virtual void adjust(Internal::ColorController* controller) = 0;
        //! Emits colorWarning with the rule's message.
        virtual void warn() = 0;

    Q_SIGNALS:
        void colorWarning(QString message);
        void colorAccepted();
    };

    //! Colours must be opaque: any other alpha is set to 1.
    class RGBColorValidator : public ColorValidator
    {
        Q_OBJECT
    public:
        using ColorValidator::ColorValidator;

        bool isValid(Internal::ColorController* controller) override;
        void adjust(Internal::ColorController* controller) override;
        void warn() override;
    };

    //! The HSV value is fixed at a default (the hue-saturation field shows no value axis).
    class HueSaturationValidator : public ColorValidator
    {
        Q_OBJECT
    public:
        HueSaturationValidator(float defaultValue, QObject* parent = nullptr);

        bool isValid(Internal::ColorController* controller) override;
        void adjust(Internal::ColorController* controller) override;
        void warn() override;

    private:
        float m_defaultValue;
    };
} // namespace VqQtComponents
