#pragma once
// The one colour model behind the colour picker. It holds the current colour as
// RGB with alpha, HSL and HSV at once and keeps the three consistent whenever a
// single component is set, so that no editor ever converts between models
// itself: every editor writes through these slots and follows these signals.
//
// Components are fractions: hues are parts of a full turn (degrees / 360), the
// rest normally 0..1. RGB channels are stored as given (they may exceed 1);
// derived components are clamped (value to 0..1 from RGB, lightness and value
// to 0..12.5 between HSL and HSV). A grey has no hue: deriving from RGB sets it
// to 0, while setting an HSV or HSL saturation or value of 0 keeps it.
//
// After every change an installed validator may correct the colour; the
// corrections run with the controller's signals blocked, and listeners learn of
// them through the signals of the outer change. Each change emits the signal of
// every component that changed (its own component's always), then colorChanged.
// A setter given a value equal to the current one (Qt's fuzzy float compare;
// for setColor, AreClose) does nothing at all, and so does a component setter
// given an infinity or a NaN (with a warning); setColor keeps a colour read
// from elsewhere as it is. GUI thread only.

#include <VqQtComponents/Components/Utilities/ColorUtilities.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorValidator.h>

#include <QObject>
#include <QPointer>

#include <memory>

namespace VqQtComponents::Internal
{
    class ColorController : public QObject
    {
        Q_OBJECT
        Q_PROPERTY(VQ::Color color READ color WRITE setColor NOTIFY colorChanged)
        Q_PROPERTY(VqQtComponents::ColorValidator* validator READ validator WRITE setValidator)
    public:
        explicit ColorController(QObject* parent = nullptr);
        ~ColorController() override;

        VQ::Color color() const;
        float red() const;
        float green() const;
        float blue() const;
        float alpha() const;
        float hslHue() const;
        float hslSaturation() const;
        float lightness() const;
        float hsvHue() const;
        float hsvSaturation() const;
        float value() const;
        ColorValidator* validator() const;

        //! The colour of the hue (a fraction of a turn), saturation and lightness (taken as
        //! at most 1), alpha 1; black for a hue that is not a number.
        static VQ::Color fromHsl(double hue, double saturation, double lightness);
        //! The colour of the hue, saturation and value (unclamped), alpha 1.
        static VQ::Color fromHsv(double hue, double saturation, double value);

    Q_SIGNALS:
        void colorChanged(VQ::Color color);
        void redChanged(float red);
        void greenChanged(float green);
        void blueChanged(float blue);
        void hslHueChanged(float hue);
        void hslSaturationChanged(float saturation);
        void lightnessChanged(float lightness);
        void hsvHueChanged(float hue);
        void hsvSaturationChanged(float saturation);
        void valueChanged(float value);
        void alphaChanged(float alpha);

    public Q_SLOTS:
        //! Installs the rule (not owned); the current colour is checked at the next change.
        void setValidator(ColorValidator* validator);
        void setColor(VQ::Color color);
        void setRed(float red);
        void setGreen(float green);
        void setBlue(float blue);
        void setHslHue(float hue);
        void setHslSaturation(float saturation);
        void setLightness(float lightness);
        void setHsvHue(float hue);
        void setHsvSaturation(float saturation);
        void setValue(float value);
        void setHSV(float hue, float saturation, float value);
        void setAlpha(float alpha);

    private:
        struct ColorState;
        //! The model a single-component setter writes into; the others are derived from it.
        enum class Model
        {
            Rgb,
            Hsl,
            Hsv,
        };
        using Signal = void (ColorController::*)(float);
        using Getter = float (ColorController::*)() const;

        //! Stores through the function, derives the other models, validates, then emits the
        //! component's own signal, the other models' changes and colorChanged.
        template<class Store>
        void changeComponent(Model model, Store store, Signal own, Getter ownValue);
        //! False when a listener of the rule deleted the controller: nothing of it may be touched after that.
        [[nodiscard]] bool validate();
        bool emitRgbaChanges(const ColorState& before);
        bool emitHslChanges(const ColorState& before);
        bool emitHsvChanges(const ColorState& before);

        std::unique_ptr<ColorState> m_state;
        //! Not owned: the picker that installs a rule may delete it while it is installed.
        QPointer<ColorValidator> m_validator;
    };
} // namespace VqQtComponents::Internal
