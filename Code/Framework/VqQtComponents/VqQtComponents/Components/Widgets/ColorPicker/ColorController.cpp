/*
 * Holds one colour as red, green, blue and alpha and, beside them, as HSL and HSV, so that a
 * control for one model can change it and the controls for the others follow. A change is written
 * into the stored state, the models not written are recomputed from it, and the validator may then
 * correct the result. After that the signals go out: component signals first, colorChanged last.
 * Listeners may delete the controller, so the sending stops as soon as it is gone. The
 * static-style conversions at the top of the class use the same arithmetic on a scratch state.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorController.h>

#include <VqCore/Debug/Report.h>

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace VqQtComponents::Internal
{
    namespace
    {
        // Lightness and value may exceed 1 for colours brighter than white, up to this.
        constexpr double MaxBrightness = 12.5;
        // Chroma, value, lightness and divisors up to this size count as zero, which keeps the
        // saturation formulas from dividing by almost nothing.
        constexpr double Epsilon = 1e-12;

        // The tolerance is relative: two zeros are the same, but zero differs from every other
        // number, however small.
        bool sameDouble(double a, double b)
        {
            return qFuzzyCompare(a, b);
        }

        //! Emits the signal and tells whether the controller survived its listeners: one may delete
        //! it, and nothing of it may be read or emitted after that.
        template<class C, class Arg, class Value>
        bool emitAlive(C* controller, void (C::*signal)(Arg), Value value)
        {
            // Clears itself when the controller is destroyed, so it can still be asked after the
            // emission, when the controller itself may not be touched.
            const QPointer<C> alive(controller);
            (controller->*signal)(value);
            return !alive.isNull();
        }

        //! A component of no finite number would spread into the colour (a NaN saturation, lightness or value makes
        //! every channel NaN), and the colour would go on to the picker's owner, where no colour file holds it.
        bool refusedAsNotFinite(std::initializer_list<float> components)
        {
            // One bad component refuses the whole set: a hue of 0.5 with a NaN saturation changes
            // nothing, not even the hue.
            for (const float component : components)
            {
                if (!std::isfinite(component))
                {
                    VQ_Warning("ColorPicker", false, "A colour component that is not a finite number is refused; the colour is kept.");
                    return true;
                }
            }
            return false;
        }
    } // namespace

    // The same colour in three models, which must agree whenever signals go out: whoever writes
    // one model has to derive the others before validating. It starts as opaque black. Kept in
    // double and copied whole as the "before" of a change, so that the differences can be
    // announced.
    struct ColorController::ColorState
    {
        double red = 0.0;
        double green = 0.0;
        double blue = 0.0;
        double alpha = 1.0;
        double hue = 0.0; //!< degrees, shared by HSL and HSV
        double hslSaturation = 0.0;
        double lightness = 0.0;
        double hsvSaturation = 0.0;
        double value = 0.0;

        //! Red, green and blue from the stored hue, a chroma and an offset. A hue that is
        //! not a number leaves them as they are.
        void setRgbFromChroma(double chroma, double m)
        {
            // fmod keeps the sign: a hue below zero turns back from a full turn, where the
            // first sector would take it as red and give green a channel below zero.
            double degrees = std::fmod(hue, 360.0);
            if (degrees < 0.0)
            {
                // A hue a hair below zero would round up to the full turn, which no sector takes.
                degrees = std::min(degrees + 360.0, std::nextafter(360.0, 0.0));
            }
            const double h = degrees / 60.0;
            // The second-largest channel's share of the chroma, rising and falling across each
            // pair of sectors. For a hue of 210, h is 3.5 and x is half the chroma; with chroma 1
            // and offset 0 the result is (0, 0.5, 1).
            const double x = chroma * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
            double r = 0.0;
            double g = 0.0;
            double b = 0.0;
            // A hue on a sector border may go to either side: at h = 1, x equals the chroma, and
            // both sectors give equal red and green.
            if (h <= 1)
            {
                r = chroma;
                g = x;
            }
            else if (h <= 2)
            {
                r = x;
                g = chroma;
            }
            else if (h <= 3)
            {
                g = chroma;
                b = x;
            }
            else if (h <= 4)
            {
                g = x;
                b = chroma;
            }
            else if (h <= 5)
            {
                r = x;
                b = chroma;
            }
            else if (h < 6)
            {
                r = chroma;
                b = x;
            }
            else
            {
                // Reached when h is not a number, as every comparison above is then false; an
                // infinite hue ends here too, since its fmod is NaN.
                return;
            }
            red = r + m;
            green = g + m;
            blue = b + m;
        }

        //! Hue, both saturations, lightness and value from red, green and blue, which are
        //! clamped for the computation only: over-bright channels stay as stored.
        void updateFromRgb()
        {
            // An over-bright (2, 1, 0) is described as (1, 1, 0): hue 60 and value 1, while red
            // stays 2.
            const double r = qBound(0.0, red, 1.0);
            const double g = qBound(0.0, green, 1.0);
            const double b = qBound(0.0, blue, 1.0);
            const double maximum = std::max({ r, g, b });
            const double minimum = std::min({ r, g, b });
            const double chroma = maximum - minimum;

            // A grey has no hue, so 0 is stored and the earlier hue is lost. Edits through HSL or
            // HSV do not pass here and keep it.
            if (std::fabs(chroma) <= Epsilon)
            {
                hue = 0.0;
            }
            else
            {
                double sector = 0.0;
                // The exact comparison works because the maximum is a copy of one of the channels.
                // On a tie red goes before green: (1, 1, 0) gives sector 1, a hue of 60.
                if (maximum == r)
                {
                    sector = std::fmod((g - b) / chroma, 6.0);
                }
                else if (maximum == g)
                {
                    sector = (b - r) / chroma + 2.0;
                }
                else
                {
                    sector = (r - g) / chroma + 4.0;
                }
                double degrees = qBound(-360.0, sector * 60.0, 360.0);
                // Reds that lean to blue come out negative: (1, 0, 0.5) gives sector -0.5, which
                // is -30 degrees and becomes 330.
                if (degrees < 0)
                {
                    degrees += 360.0;
                }
                hue = degrees;
            }

            value = qBound(0.0, maximum, 1.0);
            lightness = qBound(0.0, (maximum + minimum) / 2.0, MaxBrightness);
            // Black would divide by zero, so its saturation is set to 0.
            hsvSaturation = value <= Epsilon ? 0.0 : qBound(0.0, chroma / value, 1.0);
            if (lightness <= Epsilon)
            {
                // The divisor of the general formula below is zero at both ends of the lightness
                // range, so black and white get fixed values: 0 here, 1 for white.
                hslSaturation = 0.0;
            }
            else if (lightness >= 1.0)
            {
                hslSaturation = 1.0;
            }
            else
            {
                // For (0.5, 0.25, 0.25) the chroma is 0.25 and the lightness 0.375, so the divisor
                // is 0.75 and the saturation a third; the HSV saturation of the same colour is
                // 0.5.
                hslSaturation = qBound(0.0, chroma / (1.0 - std::fabs(2.0 * lightness - 1.0)), 1.0);
            }
        }

        //! The colour of the stored red, green and blue, opaque.
        VQ::Color rgb() const
        {
            return VQ::Color(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue), 1.0f);
        }
    };

    ColorController::ColorController(QObject* parent)
        : QObject(parent)
        , m_state(std::make_unique<ColorState>())
    {
    }

    // Defined here, where ColorState is complete, because the owning pointer has to destroy it.
    ColorController::~ColorController() = default;

    VQ::Color ColorController::color() const
    {
        return VQ::Color(red(), green(), blue(), alpha());
    }

    float ColorController::red() const { return static_cast<float>(m_state->red); }
    float ColorController::green() const { return static_cast<float>(m_state->green); }
    float ColorController::blue() const { return static_cast<float>(m_state->blue); }
    float ColorController::alpha() const { return static_cast<float>(m_state->alpha); }
    // Hues are stored in degrees and handed out as a fraction of a turn, 210 as about 0.583. They
    // are not wrapped: a hue set to 1 reads back as 1, though it colours like 0.
    float ColorController::hslHue() const { return static_cast<float>(m_state->hue / 360.0); }
    float ColorController::hslSaturation() const { return static_cast<float>(m_state->hslSaturation); }
    float ColorController::lightness() const { return static_cast<float>(m_state->lightness); }
    float ColorController::hsvHue() const { return static_cast<float>(m_state->hue / 360.0); }
    float ColorController::hsvSaturation() const { return static_cast<float>(m_state->hsvSaturation); }
    float ColorController::value() const { return static_cast<float>(m_state->value); }
    ColorValidator* ColorController::validator() const { return m_validator; }

    // Converts on a scratch state, without touching a controller's colour or sending signals. Hue
    // is a fraction of a turn. Hue 0, saturation 1 and lightness 0.25 give chroma 0.5 and offset
    // 0, hence (0.5, 0, 0); a lightness above 1 is taken as 1, which is white.
    VQ::Color ColorController::fromHsl(double hue, double saturation, double lightness)
    {
        // A state starting black stays black for a hue that is not a number.
        ColorState state;
        state.hue = hue * 360.0;
        const double l = std::min(lightness, 1.0);
        const double chroma = (1.0 - std::fabs(2.0 * l - 1.0)) * saturation;
        state.setRgbFromChroma(chroma, l - chroma / 2.0);
        return state.rgb();
    }

    // Unlike lightness in the HSL conversion, the value is not cut at 1: hue 0, saturation 0.5 and
    // value 2 give chroma 1 and offset 1, hence the over-bright (2, 1, 1).
    VQ::Color ColorController::fromHsv(double hue, double saturation, double value)
    {
        ColorState state;
        state.hue = hue * 360.0;
        const double chroma = saturation * value;
        state.setRgbFromChroma(chroma, value - chroma);
        return state.rgb();
    }

    // Derivations of the two other models from the one just written.
    namespace
    {
        // Fills in RGB and HSV after an HSL component was written. Hue, HSL saturation and
        // lightness stay as stored, so a colour taken to grey and back keeps its hue. The type is
        // a parameter, so this free function need not name the controller's nested state.
        template<class S>
        void deriveFromHsl(S& s)
        {
            // Cut for the channels only: a stored lightness above 1 stays, while red, green and
            // blue become white.
            const double l = std::min(s.lightness, 1.0);
            const double chroma = (1.0 - std::fabs(2.0 * l - 1.0)) * s.hslSaturation;
            s.setRgbFromChroma(chroma, l - chroma / 2.0);

            // t is twice the lightness and sum twice the value. Saturation 0.5 and lightness 0.75
            // give t 1.5, k 0.25 and sum 1.75, so value 0.875 and HSV saturation 0.5 / 1.75, about
            // 0.286.
            const double t = 2.0 * s.lightness;
            const double k = s.hslSaturation * (t <= 1.0 ? t : 2.0 - t);
            const double sum = t + k;
            s.hsvSaturation = std::fabs(sum) <= Epsilon ? 0.0 : qBound(0.0, 2.0 * k / sum, 1.0);
            s.value = qBound(0.0, sum / 2.0, MaxBrightness);
        }

        // Fills in RGB and HSL after an HSV component was written, leaving the HSV components
        // alone. The channels follow the value above 1.
        template<class S>
        void deriveFromHsv(S& s)
        {
            const double chroma = s.hsvSaturation * s.value;
            s.setRgbFromChroma(chroma, s.value - chroma);

            // t is twice the lightness. Saturation 0.5 and value 0.5 give t 0.75 and d 0.75, so
            // HSL saturation 0.25 / 0.75, a third, and lightness 0.375. For black and for white d
            // is 0, and above t = 2 it is negative; the saturation is then 0.
            const double t = (2.0 - s.hsvSaturation) * s.value;
            const double d = t <= 1.0 ? t : 2.0 - t;
            s.hslSaturation = std::fabs(d) <= Epsilon ? 0.0 : qBound(0.0, s.hsvSaturation * s.value / d, 1.0);
            s.lightness = qBound(0.0, t / 2.0, MaxBrightness);
        }
    } // namespace

    // Lets the validator accept or correct the state just written. Call it once the models agree
    // and before any signal. False means the controller was destroyed meanwhile: the caller must
    // return without touching a member.
    bool ColorController::validate()
    {
        if (!m_validator)
        {
            return true;
        }
        // Corrections go through the public setters; their signals would announce
        // intermediate colours, so they stay silent and the outer change reports the result.
        // A listener of the rule's own signals, reached from inside the correction, may delete the rule,
        // or close the picker and with it this controller: the rule's signals are not blocked.
        const QPointer<ColorValidator> validator = m_validator;
        const QPointer<ColorController> alive(this);
        // A correction's setters come back into this method. The inner run finds the signals
        // already blocked and must leave them so, which is why the earlier state is restored
        // instead of simply unblocking.
        const bool wasBlocked = blockSignals(true);
        if (validator->isValid(this))
        {
            Q_EMIT validator->colorAccepted();
        }
        else
        {
            validator->adjust(this);
            // Either object may have gone during the correction, and the warning needs both: the
            // rule to send it, the controller because its owner may have closed.
            if (validator && alive)
            {
                validator->warn();
            }
        }
        // Must come before the unblocking, which would act on a destroyed object.
        if (!alive)
        {
            return false;
        }
        blockSignals(wasBlocked);
        return true;
    }

    // Sends a signal for each channel that differs from the snapshot; false means a listener
    // destroyed the controller. The snapshot is the caller's local, so it outlives that. The state
    // is read anew for each channel: if a listener sets another colour, the remaining signals
    // carry that colour's values.
    bool ColorController::emitRgbaChanges(const ColorState& before)
    {
        if (!sameDouble(before.red, m_state->red))
        {
            if (!emitAlive(this, &ColorController::redChanged, red()))
            {
                return false;
            }
        }
        if (!sameDouble(before.green, m_state->green))
        {
            if (!emitAlive(this, &ColorController::greenChanged, green()))
            {
                return false;
            }
        }
        if (!sameDouble(before.blue, m_state->blue))
        {
            if (!emitAlive(this, &ColorController::blueChanged, blue()))
            {
                return false;
            }
        }
        if (!sameDouble(before.alpha, m_state->alpha))
        {
            if (!emitAlive(this, &ColorController::alphaChanged, alpha()))
            {
                return false;
            }
        }
        return true;
    }

    // The HSL counterpart, with the same meaning of false. The one stored hue is announced both
    // here and for HSV, so the hue controls of both models follow.
    bool ColorController::emitHslChanges(const ColorState& before)
    {
        if (!sameDouble(before.hue / 360.0, m_state->hue / 360.0))
        {
            if (!emitAlive(this, &ColorController::hslHueChanged, hslHue()))
            {
                return false;
            }
        }
        if (!sameDouble(before.hslSaturation, m_state->hslSaturation))
        {
            if (!emitAlive(this, &ColorController::hslSaturationChanged, hslSaturation()))
            {
                return false;
            }
        }
        if (!sameDouble(before.lightness, m_state->lightness))
        {
            if (!emitAlive(this, &ColorController::lightnessChanged, lightness()))
            {
                return false;
            }
        }
        return true;
    }

    // Completes the set for HSV. After a change to HSL saturation, for example, the hue is equal
    // to the snapshot and stays silent, while saturation and value are sent if they moved.
    bool ColorController::emitHsvChanges(const ColorState& before)
    {
        if (!sameDouble(before.hue / 360.0, m_state->hue / 360.0))
        {
            if (!emitAlive(this, &ColorController::hsvHueChanged, hsvHue()))
            {
                return false;
            }
        }
        if (!sameDouble(before.hsvSaturation, m_state->hsvSaturation))
        {
            if (!emitAlive(this, &ColorController::hsvSaturationChanged, hsvSaturation()))
            {
                return false;
            }
        }
        if (!sameDouble(before.value, m_state->value))
        {
            if (!emitAlive(this, &ColorController::valueChanged, value()))
            {
                return false;
            }
        }
        return true;
    }

    // The common path of the single-component setters, alpha aside. The store function writes one
    // component, the model tells which one it belongs to, and the signal and getter announce it.
    template<class Store>
    void ColorController::changeComponent(Model model, Store store, Signal own, Getter ownValue)
    {
        // Taken before the store: the differences announced below are measured against it.
        const ColorState before = *m_state;
        store(*m_state);
        switch (model)
        {
        case Model::Rgb:
            m_state->updateFromRgb();
            break;
        case Model::Hsl:
            deriveFromHsl(*m_state);
            break;
        case Model::Hsv:
            deriveFromHsv(*m_state);
            break;
        }
        if (!validate())
        {
            return;
        }
        // Sent without comparing, and with the value read back after validation. If the rule
        // turned a requested 0.5 back into 0.85, the control that asked for 0.5 is told 0.85 and
        // can show it.
        if (!emitAlive(this, own, (this->*ownValue)()))
        {
            return;
        }
        // The edited model's group is passed over, as its own signal has gone out already and the
        // derivation does not write that model.
        if (model != Model::Rgb && !emitRgbaChanges(before))
        {
            return;
        }
        if (model != Model::Hsl && !emitHslChanges(before))
        {
            return;
        }
        if (model != Model::Hsv && !emitHsvChanges(before))
        {
            return;
        }
        // Last, so that whoever listens for the whole colour hears it after the component signals.
        Q_EMIT colorChanged(color());
    }

    // The present colour is not checked here; the rule applies from the next change on. Null turns
    // checking off.
    void ColorController::setValidator(ColorValidator* validator)
    {
        m_validator = validator;
    }

    void ColorController::setColor(VQ::Color color)
    {
        // A colour close to the present one ends here without signals, so a control that answers
        // colorChanged by setting the same colour does not start a loop.
        if (AreClose(this->color(), color))
        {
            return;
        }
        const ColorState before = *m_state;
        m_state->red = color.GetR();
        m_state->green = color.GetG();
        m_state->blue = color.GetB();
        m_state->alpha = color.GetA();
        m_state->updateFromRgb();
        if (!validate())
        {
            return;
        }
        // Each group stops the chain when the controller is gone. Going from black to (1, 0, 0)
        // announces red, then HSL saturation and lightness, then HSV saturation and value; the hue
        // stays 0 and is silent.
        if (emitRgbaChanges(before) && emitHslChanges(before) && emitHsvChanges(before))
        {
            Q_EMIT colorChanged(this->color());
        }
    }

    void ColorController::setRed(float red)
    {
        if (refusedAsNotFinite({ red }))
        {
            return;
        }
        // Compared as floats, with a relative tolerance of about one part in 100000: a smaller
        // step is dropped.
        if (qFuzzyCompare(red, this->red()))
        {
            return;
        }
        // Stored unclamped, so a red of 2 survives while HSL and HSV are computed as if it were 1.
        changeComponent(Model::Rgb, [red](ColorState& s) { s.red = red; }, &ColorController::redChanged, &ColorController::red);
    }

    void ColorController::setGreen(float green)
    {
        if (refusedAsNotFinite({ green }))
        {
            return;
        }
        if (qFuzzyCompare(green, this->green()))
        {
            return;
        }
        // From black, a green of 0.5 gives hue 120, HSL saturation 1, lightness 0.25, HSV
        // saturation 1 and value 0.5.
        changeComponent(
            Model::Rgb, [green](ColorState& s) { s.green = green; }, &ColorController::greenChanged, &ColorController::green);
    }

    void ColorController::setBlue(float blue)
    {
        if (refusedAsNotFinite({ blue }))
        {
            return;
        }
        if (qFuzzyCompare(blue, this->blue()))
        {
            return;
        }
        changeComponent(
            Model::Rgb, [blue](ColorState& s) { s.blue = blue; }, &ColorController::blueChanged, &ColorController::blue);
    }

    // Takes a fraction of a turn. On a grey the channels do not move, but the hue is stored and
    // announced, and shows once the saturation is raised.
    void ColorController::setHslHue(float hue)
    {
        if (refusedAsNotFinite({ hue }))
        {
            return;
        }
        if (qFuzzyCompare(hue, hslHue()))
        {
            return;
        }
        changeComponent(
            Model::Hsl, [hue](ColorState& s) { s.hue = static_cast<double>(hue) * 360.0; }, &ColorController::hslHueChanged,
            &ColorController::hslHue);
    }

    // At saturation 0 and lightness 0.5 the channels are all 0.5 and the hue is kept, so raising
    // the saturation again brings the same tint back.
    void ColorController::setHslSaturation(float saturation)
    {
        if (refusedAsNotFinite({ saturation }))
        {
            return;
        }
        if (qFuzzyCompare(saturation, hslSaturation()))
        {
            return;
        }
        changeComponent(
            Model::Hsl, [saturation](ColorState& s) { s.hslSaturation = saturation; },
            &ColorController::hslSaturationChanged, &ColorController::hslSaturation);
    }

    // A lightness of 0 gives black but keeps the hue and the HSL saturation, so the colour returns
    // when the lightness does.
    void ColorController::setLightness(float lightness)
    {
        if (refusedAsNotFinite({ lightness }))
        {
            return;
        }
        if (qFuzzyCompare(lightness, this->lightness()))
        {
            return;
        }
        changeComponent(
            Model::Hsl, [lightness](ColorState& s) { s.lightness = lightness; }, &ColorController::lightnessChanged,
            &ColorController::lightness);
    }

    // Writes the same stored hue as the HSL setter but derives from HSV. With value 2 and
    // saturation 0.5 the channels stay over-bright, where the HSL path would cut them to white.
    void ColorController::setHsvHue(float hue)
    {
        if (refusedAsNotFinite({ hue }))
        {
            return;
        }
        if (qFuzzyCompare(hue, hsvHue()))
        {
            return;
        }
        changeComponent(
            Model::Hsv, [hue](ColorState& s) { s.hue = static_cast<double>(hue) * 360.0; }, &ColorController::hsvHueChanged,
            &ColorController::hsvHue);
    }

    // For hue 0 and value 1, a saturation of 0.5 gives (1, 0.5, 0.5), with lightness 0.75 and HSL
    // saturation 1.
    void ColorController::setHsvSaturation(float saturation)
    {
        if (refusedAsNotFinite({ saturation }))
        {
            return;
        }
        if (qFuzzyCompare(saturation, hsvSaturation()))
        {
            return;
        }
        changeComponent(
            Model::Hsv, [saturation](ColorState& s) { s.hsvSaturation = saturation; },
            &ColorController::hsvSaturationChanged, &ColorController::hsvSaturation);
    }

    // Values above 1 are how over-bright colours arise here: value 2 at saturation 0 gives (2, 2,
    // 2) and lightness 2.
    void ColorController::setValue(float value)
    {
        if (refusedAsNotFinite({ value }))
        {
            return;
        }
        if (qFuzzyCompare(value, this->value()))
        {
            return;
        }
        changeComponent(
            Model::Hsv, [value](ColorState& s) { s.value = value; }, &ColorController::valueChanged, &ColorController::value);
    }

    // Writes all three components before deriving, so the validator and the listeners get the
    // final colour and one colorChanged, not the mixtures that three separate setters would pass
    // through.
    void ColorController::setHSV(float hue, float saturation, float value)
    {
        if (refusedAsNotFinite({ hue, saturation, value }))
        {
            return;
        }
        // Must be worked out before the state is overwritten, since the getters read it.
        const bool hueDiffers = !qFuzzyCompare(hue, hsvHue());
        const bool saturationDiffers = !qFuzzyCompare(saturation, hsvSaturation());
        const bool valueDiffers = !qFuzzyCompare(value, this->value());
        if (!hueDiffers && !saturationDiffers && !valueDiffers)
        {
            return;
        }
        const ColorState before = *m_state;
        m_state->hue = static_cast<double>(hue) * 360.0;
        m_state->hsvSaturation = saturation;
        m_state->value = value;
        deriveFromHsv(*m_state);
        if (!validate())
        {
            return;
        }
        // Follows what was asked for, not what validation left, so a control whose value was
        // corrected is still told the stored one.
        if (hueDiffers)
        {
            if (!emitAlive(this, &ColorController::hsvHueChanged, hsvHue()))
            {
                return;
            }
        }
        if (saturationDiffers)
        {
            if (!emitAlive(this, &ColorController::hsvSaturationChanged, hsvSaturation()))
            {
                return;
            }
        }
        if (valueDiffers)
        {
            if (!emitAlive(this, &ColorController::valueChanged, this->value()))
            {
                return;
            }
        }
        if (emitRgbaChanges(before) && emitHslChanges(before))
        {
            Q_EMIT colorChanged(color());
        }
    }

    // Alpha belongs to none of the three models, so nothing is derived; the validator is still
    // asked, since a rule may concern alpha.
    void ColorController::setAlpha(float alpha)
    {
        if (refusedAsNotFinite({ alpha }))
        {
            return;
        }
        if (qFuzzyCompare(alpha, this->alpha()))
        {
            return;
        }
        m_state->alpha = alpha;
        if (!validate())
        {
            return;
        }
        if (emitAlive(this, &ColorController::alphaChanged, this->alpha()))
        {
            Q_EMIT colorChanged(color());
        }
    }
} // namespace VqQtComponents::Internal
