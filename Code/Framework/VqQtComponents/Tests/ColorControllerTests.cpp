/*
 * Pins down how the controller keeps the RGB, HSL and HSV forms of one colour in step, which
 * signals a change sends and in what order, and how an installed validator corrects a change
 * before it is announced. Most tests bring a controller to a known colour, attach a SignalLog or a
 * QSignalSpy, call one setter, and compare the recorded signals and the components read back. The
 * recorder has to be attached after the preparing calls, or their signals would be counted too.
 * Further tests let listeners delete the controller or the validator in the middle of a change,
 * and feed in hues outside one turn and numbers that are not finite.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorController.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorValidator.h>

#include <Editor/EditorTestHost.h>

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
    using VqQtComponents::Internal::ColorController;

    // Records the names of the controller's and a validator's signals in the order they come.
    class SignalLog : public QObject
    {
    public:
        // The log is the context object of its connections, so they end when it is destroyed. A
        // log declared in an inner block therefore hears that block's changes and nothing later,
        // while the controller lives on.
        explicit SignalLog(ColorController& controller, VqQtComponents::ColorValidator* validator = nullptr)
        {
            // The signal is taken as auto because the signals carry different argument types; the
            // connected lambda takes no arguments, so Qt drops them. The name is kept as a bare
            // pointer, which holds because the callers pass string literals.
            const auto add = [this](auto signal, const char* name, ColorController& c) {
                connect(&c, signal, this, [this, name] { names.push_back(name); });
            };
            add(&ColorController::redChanged, "red", controller);
            add(&ColorController::greenChanged, "green", controller);
            add(&ColorController::blueChanged, "blue", controller);
            add(&ColorController::alphaChanged, "alpha", controller);
            add(&ColorController::hslHueChanged, "hslHue", controller);
            add(&ColorController::hslSaturationChanged, "hslSaturation", controller);
            add(&ColorController::lightnessChanged, "lightness", controller);
            add(&ColorController::hsvHueChanged, "hsvHue", controller);
            add(&ColorController::hsvSaturationChanged, "hsvSaturation", controller);
            add(&ColorController::valueChanged, "value", controller);
            add(&ColorController::colorChanged, "color", controller);
            if (validator)
            {
                connect(validator, &VqQtComponents::ColorValidator::colorAccepted, this, [this] { names.push_back("accepted"); });
                connect(validator, &VqQtComponents::ColorValidator::colorWarning, this, [this](const QString& message) {
                    names.push_back("warning");
                    warnings.push_back(message);
                });
            }
        }
        std::vector<std::string> names;
        // Texts of the warnings, in order; the matching "warning" entry in names shows where among
        // the other signals each one came.
        QStringList warnings;
    };

    using Names = std::vector<std::string>;

    class ColorControllerTest : public VqTest::EditorTest
    {
    };

    // Black has neither hue nor saturation, so the derived components start at 0 and alpha alone
    // at 1. The signal tests below rely on this start: a component that is 0 before and after a
    // change is not announced.
    TEST_F(ColorControllerTest, StartsOpaqueBlack)
    {
        ColorController controller;
        const VQ::Color color = controller.color();
        EXPECT_EQ(color.GetR(), 0.0f);
        EXPECT_EQ(color.GetA(), 1.0f);
        EXPECT_EQ(controller.hslHue(), 0.0f);
        EXPECT_EQ(controller.hslSaturation(), 0.0f);
        EXPECT_EQ(controller.lightness(), 0.0f);
        EXPECT_EQ(controller.hsvSaturation(), 0.0f);
        EXPECT_EQ(controller.value(), 0.0f);
        EXPECT_EQ(controller.validator(), nullptr);
    }

    TEST_F(ColorControllerTest, RgbDerivesBothOtherModels)
    {
        struct Case
        {
            VQ::Color rgb;
            // Expected results, with the hue as a fraction of a full turn; one number is enough
            // because both models must report the same hue.
            float hue, hsvSaturation, value, hslSaturation, lightness;
        };
        // Worked example for (0.2, 0.4, 0.8): the largest channel is 0.8, the smallest 0.2, the
        // spread 0.6. HSV saturation is 0.6 / 0.8 = 0.75, lightness (0.8 + 0.2) / 2 = 0.5, and HSL
        // saturation 0.6 / (1 - |2 * 0.5 - 1|) = 0.6. Blue is largest, so the hue is (4 + (0.2 -
        // 0.4) / 0.6) / 6 = 0.6111.
        const Case cases[] = {
            { VQ::Color(1, 1, 1, 1), 0, 0, 1, 1, 1 }, // white keeps an HSL saturation of 1
            { VQ::Color(1, 0, 0, 1), 0, 1, 1, 1, 0.5f },
            { VQ::Color(0, 0.5f, 0, 1), 1.0f / 3, 1, 0.5f, 1, 0.25f },
            { VQ::Color(0.2f, 0.4f, 0.8f, 1), 0.6111111f, 0.75f, 0.8f, 0.6f, 0.5f },
            { VQ::Color(1, 0, 1, 1), 5.0f / 6, 1, 1, 1, 0.5f },
            { VQ::Color(3, 0, 0, 1), 0, 1, 1, 1, 0.5f }, // over-bright channels are clamped for derivation
        };
        for (const Case& c : cases)
        {
            ColorController controller;
            controller.setColor(c.rgb);
            EXPECT_NEAR(controller.hsvHue(), c.hue, 1e-5f) << c.rgb.GetR() << "," << c.rgb.GetG() << "," << c.rgb.GetB();
            EXPECT_EQ(controller.hslHue(), controller.hsvHue());
            EXPECT_NEAR(controller.hsvSaturation(), c.hsvSaturation, 1e-5f);
            EXPECT_NEAR(controller.value(), c.value, 1e-5f);
            EXPECT_NEAR(controller.hslSaturation(), c.hslSaturation, 1e-5f);
            EXPECT_NEAR(controller.lightness(), c.lightness, 1e-5f);
            // For the over-bright row this reads 3 although the value checked above is 1: the
            // clamping must not reach the stored channels.
            EXPECT_EQ(controller.red(), c.rgb.GetR()); // stored as given
        }
    }

    TEST_F(ColorControllerTest, GreyLosesTheHueButZeroSaturationKeepsIt)
    {
        ColorController controller;
        controller.setColor(VQ::Color(0, 0, 1, 1));
        EXPECT_NEAR(controller.hsvHue(), 2.0f / 3, 1e-6f);
        // Saturation 0 at value 1 makes the RGB white, from which no hue could be derived. The hue
        // survives because the HSV setter treats its own model as the source, so raising the
        // saturation again brings the blue back.
        controller.setHsvSaturation(0);
        EXPECT_NEAR(controller.hsvHue(), 2.0f / 3, 1e-6f);
        controller.setHsvSaturation(1);
        EXPECT_NEAR(controller.blue(), 1.0f, 1e-6f);
        EXPECT_NEAR(controller.red(), 0.0f, 1e-6f);

        // Here RGB is the source, and a grey has no hue, so the blue hue is replaced by 0.
        controller.setColor(VQ::Color(0.5f, 0.5f, 0.5f, 1));
        EXPECT_EQ(controller.hsvHue(), 0.0f);
    }

    TEST_F(ColorControllerTest, FullTurnHueIsRed)
    {
        ColorController controller;
        // Starts from cyan so that the move to a hue of 1 is a real change of colour.
        controller.setHSV(0.5f, 1, 1);
        controller.setHsvHue(1);
        // The full turn is kept as 1 and not folded to 0, although both give red; a hue control
        // set to its upper end thus stays there.
        EXPECT_EQ(controller.hsvHue(), 1.0f);
        EXPECT_EQ(controller.hslHue(), 1.0f);
        EXPECT_NEAR(controller.red(), 1.0f, 1e-6f);
        EXPECT_NEAR(controller.green(), 0.0f, 1e-6f);
        EXPECT_NEAR(controller.blue(), 0.0f, 1e-6f);
    }

    TEST_F(ColorControllerTest, AHueBelowZeroTurnsBackFromAFullTurn)
    {
        struct Case
        {
            // A function rather than a colour, so that the static helpers and the setters of a
            // live controller can share one table.
            std::function<VQ::Color()> make;
            VQ::Color expected;
        };
        // -0.25 of a turn is the hue 0.75: violet at full saturation and value. A hair below zero is red, as zero is.
        const VQ::Color violet(0.5f, 0.0f, 1.0f, 1.0f);
        // The hue 0.75 times six sectors is 4.5, halfway from blue to magenta: blue is full, green
        // is 0 and red is 0.5. -1.25 lies one more turn back and gives the same. Adding a turn to
        // -1e-20 rounds to exactly 1.0 in double, so the wrapped hue can land on the end of the
        // range and must still come out as red.
        const Case cases[] = {
            { [] { return ColorController::fromHsv(-0.25, 1.0, 1.0); }, violet },
            { [] { return ColorController::fromHsl(-0.25, 1.0, 0.5); }, violet },
            { [] { return ColorController::fromHsv(-1.25, 1.0, 1.0); }, violet },
            { [] { return ColorController::fromHsv(-1e-20, 1.0, 1.0); }, VQ::Color(1.0f, 0.0f, 0.0f, 1.0f) },
            { []
              {
                  ColorController controller;
                  controller.setHSV(-0.25f, 1, 1);
                  return controller.color();
              },
              violet },
            { []
              {
                  ColorController controller;
                  // On black this changes no RGB channel, yet the saturation has to be remembered:
                  // if it were derived again from black, the lightness set next would give a grey
                  // and the hue would have nothing to colour.
                  controller.setHslSaturation(1);
                  controller.setLightness(0.5f);
                  controller.setHslHue(-0.25f);
                  return controller.color();
              },
              violet },
        };
        for (std::size_t i = 0; i < std::size(cases); ++i)
        {
            const VQ::Color color = cases[i].make();
            EXPECT_NEAR(color.GetR(), cases[i].expected.GetR(), 1e-5f) << "case " << i;
            EXPECT_NEAR(color.GetG(), cases[i].expected.GetG(), 1e-5f) << "case " << i;
            EXPECT_NEAR(color.GetB(), cases[i].expected.GetB(), 1e-5f) << "case " << i;
        }
    }

    TEST_F(ColorControllerTest, BrightValueGoesBeyondWhite)
    {
        ColorController controller;
        // Black has saturation 0, so the value goes to all three channels alike. Unlike setColor,
        // which clamps over-bright channels before deriving, this path carries the 2 through to
        // the lightness as well.
        controller.setValue(2);
        EXPECT_EQ(controller.red(), 2.0f);
        EXPECT_EQ(controller.green(), 2.0f);
        EXPECT_EQ(controller.blue(), 2.0f);
        EXPECT_EQ(controller.value(), 2.0f);
        EXPECT_EQ(controller.lightness(), 2.0f);
        EXPECT_EQ(controller.hslSaturation(), 0.0f);
    }

    TEST_F(ColorControllerTest, HslSettersDeriveRgbAndHsv)
    {
        ColorController controller;
        controller.setHslSaturation(1);
        controller.setLightness(0.25f);
        // With saturation 1 and lightness 0.25 the largest channel is 0.25 * (1 + 1) = 0.5 and the
        // smallest 0. A third of a turn puts the largest on green, hence the value 0.5 and HSV
        // saturation 1.
        controller.setHslHue(1.0f / 3);
        EXPECT_NEAR(controller.red(), 0.0f, 1e-6f);
        EXPECT_NEAR(controller.green(), 0.5f, 1e-6f);
        EXPECT_NEAR(controller.hsvSaturation(), 1.0f, 1e-6f);
        EXPECT_NEAR(controller.value(), 0.5f, 1e-6f);
    }

    TEST_F(ColorControllerTest, EachChangeAnnouncesTheComponentsThatChanged)
    {
        // One controller runs through all the blocks, so each starts from the colour the previous
        // one left: black, red, dark red, dark yellow. Moving or removing a block changes what the
        // later ones expect.
        ColorController controller;
        {
            SignalLog log(controller);
            controller.setColor(VQ::Color(1, 0, 0, 1));
            // Green, blue, alpha and both hues were 0 or unchanged and stay out. The order is RGB,
            // then HSL, then HSV, with the whole colour last.
            EXPECT_EQ(log.names, (Names{ "red", "hslSaturation", "lightness", "hsvSaturation", "value", "color" }));
        }
        {
            SignalLog log(controller);
            controller.setHSV(0, 1, 0.5f); // only the value differs
            // The model that was set comes first, so "value" precedes the RGB and HSL components
            // derived from it; the colour is still last.
            EXPECT_EQ(log.names, (Names{ "value", "red", "lightness", "color" }));
        }
        {
            SignalLog log(controller);
            controller.setGreen(0.5f); // dark yellow: only the hue follows
            // (0.5, 0, 0) becomes (0.5, 0.5, 0): largest and smallest channel stay 0.5 and 0, so
            // saturations, lightness and value hold while the hue moves from 0 to 1/6.
            EXPECT_EQ(log.names, (Names{ "green", "hslHue", "hsvHue", "color" }));
        }
        {
            SignalLog log(controller);
            controller.setAlpha(0.5f);
            EXPECT_EQ(log.names, (Names{ "alpha", "color" }));
        }
    }

    TEST_F(ColorControllerTest, AListenerMayDeleteTheControllerAtAnySignal)
    {
        // Each change from black is heard first on the signal of its row; the listener there
        // deletes the controller, after which nothing more may be emitted or read.
        struct Case
        {
            const char* name;
            void (ColorController::*signal)(float);
            std::function<void(ColorController&)> change;
        };
        // The signal of a row has to be the first one its change sends from black. setHSV(0, 1, 1)
        // is therefore heard on the saturation, as the hue is 0 already and is not announced.
        const Case cases[] = {
            { "setColor", &ColorController::redChanged, [](ColorController& c) { c.setColor(VQ::Color(1, 0, 0, 1)); } },
            { "setRed", &ColorController::redChanged, [](ColorController& c) { c.setRed(1); } },
            { "setLightness", &ColorController::lightnessChanged, [](ColorController& c) { c.setLightness(0.5f); } },
            { "setValue", &ColorController::valueChanged, [](ColorController& c) { c.setValue(0.5f); } },
            { "setHSV", &ColorController::hsvSaturationChanged, [](ColorController& c) { c.setHSV(0, 1, 1); } },
            { "setAlpha", &ColorController::alphaChanged, [](ColorController& c) { c.setAlpha(0.5f); } },
        };
        for (const Case& c : cases)
        {
            // The QPointer turns null when the listener deletes the object, which is how the test
            // sees that the listener ran.
            QPointer<ColorController> controller = new ColorController;
            int heardAfter = 0;
            bool deleted = false;
            QObject::connect(controller, c.signal, [&] {
                deleted = true;
                delete controller.data();
            });
            // colorChanged is the last signal of a change, so it would show a controller that goes
            // on emitting after its deletion.
            QObject::connect(controller, &ColorController::colorChanged, [&] { heardAfter += deleted ? 1 : 0; });
            c.change(*controller);
            EXPECT_TRUE(controller.isNull()) << c.name;
            EXPECT_EQ(heardAfter, 0) << c.name;
        }
    }

    TEST_F(ColorControllerTest, UnchangedInputDoesNothing)
    {
        ColorController controller;
        controller.setColor(VQ::Color(0.5f, 0.5f, 0.5f, 1));
        SignalLog log(controller);
        // Every channel is off by less than 1/255, one step of an 8-bit channel, and setColor
        // takes that for the same colour. The stored 0.5 has to stay exactly as it was and not
        // drift to the new number.
        controller.setColor(VQ::Color(0.5f + 0.9f / 255, 0.5f - 0.9f / 255, 0.5f, 1 - 0.5f / 255));
        controller.setRed(controller.red());
        // Feeding the controller its own components must not send signals, or two controls bound
        // to each other could keep setting one another.
        controller.setHSV(controller.hsvHue(), controller.hsvSaturation(), controller.value());
        EXPECT_TRUE(log.names.empty());
        EXPECT_EQ(controller.color().GetR(), 0.5f);

        ColorController black;
        SignalLog blackLog(black);
        // The step is far smaller than those setColor ignored above, but a near-black red still
        // counts as a change here.
        black.setRed(1e-9f); // against 0 only an exact 0 is equal
        EXPECT_EQ(blackLog.names.front(), "red");
    }

    TEST_F(ColorControllerTest, OpaqueRuleCorrectsAlphaAndWarnsOnce)
    {
        ColorController controller;
        VqQtComponents::RGBColorValidator validator;
        controller.setValidator(&validator);
        {
            SignalLog log(controller, &validator);
            QSignalSpy alpha(&controller, &ColorController::alphaChanged);
            // Alpha is 1 before and after, yet alphaChanged has to go out with the corrected 1, so
            // that a control showing the entered 0.5 returns to it. The rule speaks first:
            // "accepted" comes from the check of the corrected colour, then the warning, then the
            // controller's own signals.
            controller.setAlpha(0.5f);
            EXPECT_EQ(controller.alpha(), 1.0f);
            EXPECT_EQ(log.names, (Names{ "accepted", "warning", "alpha", "color" }));
            ASSERT_EQ(alpha.count(), 1);
            EXPECT_EQ(alpha.at(0).at(0).toFloat(), 1.0f);
            EXPECT_EQ(log.warnings, QStringList{ "The selected color has an alpha setting other than 255/1.0 and will be "
                                                 "used with the alpha channel set to 255/1.0" });
        }
        {
            SignalLog log(controller, &validator);
            // Alpha is valid now, so the rule accepts without a correction.
            controller.setRed(0.25f);
            EXPECT_EQ(log.names.front(), "accepted");
            EXPECT_EQ(std::count(log.names.begin(), log.names.end(), "warning"), 0);
        }
    }

    TEST_F(ColorControllerTest, OpaqueRuleInstalledLaterCorrectsSilentlyOnTheNextChange)
    {
        ColorController controller;
        controller.setAlpha(0.25f);
        VqQtComponents::RGBColorValidator validator;
        controller.setValidator(&validator);
        EXPECT_EQ(controller.alpha(), 0.25f); // installing does not validate

        QSignalSpy alpha(&controller, &ColorController::alphaChanged);
        QSignalSpy color(&controller, &ColorController::colorChanged);
        // The change of red makes the rule look at the whole colour, and alpha goes from 0.25 to
        // 1. alphaChanged stays quiet, as alpha was not the component set; a listener learns of it
        // from the colour that colorChanged carries.
        controller.setRed(0.5f);
        EXPECT_EQ(alpha.count(), 0);
        ASSERT_EQ(color.count(), 1);
        EXPECT_EQ(color.at(0).at(0).value<VQ::Color>().GetA(), 1.0f);
    }

    TEST_F(ColorControllerTest, ARuleDeletedWhileInstalledIsNoLongerAsked)
    {
        // The picker owns the rules and the controller only points at them: a rule deleted by its owner,
        // or by a listener of its own signal in the middle of a correction, must not be called again.
        {
            ColorController controller;
            auto* validator = new VqQtComponents::RGBColorValidator;
            controller.setValidator(validator);
            delete validator;
            EXPECT_EQ(controller.validator(), nullptr);
            // With the rule gone nothing corrects alpha, and 0.5 stands.
            controller.setAlpha(0.5f);
            EXPECT_EQ(controller.alpha(), 0.5f);
        }
        {
            ColorController controller;
            auto* validator = new VqQtComponents::RGBColorValidator;
            controller.setValidator(validator);
            QObject::connect(validator, &VqQtComponents::ColorValidator::colorAccepted, validator, [validator] { delete validator; });
            QSignalSpy alpha(&controller, &ColorController::alphaChanged);
            controller.setAlpha(0.5f); // the correction's own check accepts, and the listener deletes the rule
            EXPECT_EQ(controller.validator(), nullptr);
            // The correction to 1 is completed and announced once even though the rule that asked
            // for it no longer exists.
            EXPECT_EQ(controller.alpha(), 1.0f);
            ASSERT_EQ(alpha.count(), 1);
            EXPECT_EQ(alpha.at(0).at(0).toFloat(), 1.0f);
        }
    }

    TEST_F(ColorControllerTest, AListenerOfTheRuleMayDeleteTheController)
    {
        // The picker shows the rule's warning and hides it on acceptance; whoever hears either may close the picker,
        // and with it the controller, in the middle of the change that is being checked.
        struct Case
        {
            const char* name;
            // A start at 0.5 makes a later change of hue or lightness break the opaque rule and
            // warn; a start at 1 leads to acceptance alone.
            float startAlpha; // set before the rule is installed
            bool onWarning;
            std::function<void(ColorController&)> change;
        };
        const Case cases[] = {
            { "warning after setAlpha", 1.0f, true, [](ColorController& c) { c.setAlpha(0.5f); } },
            { "acceptance after setRed", 1.0f, false, [](ColorController& c) { c.setRed(1); } },
            { "acceptance after setColor", 1.0f, false, [](ColorController& c) { c.setColor(VQ::Color(0, 1, 0, 1)); } },
            { "warning after setHSV", 0.5f, true, [](ColorController& c) { c.setHSV(0.5f, 1, 1); } },
            { "warning after setLightness", 0.5f, true, [](ColorController& c) { c.setLightness(0.5f); } },
        };
        for (const Case& c : cases)
        {
            VqQtComponents::RGBColorValidator validator;
            QPointer<ColorController> controller = new ColorController;
            // Has to come before setValidator: the installed rule would correct the 0.5 at once,
            // and the change under test would have nothing left to warn about.
            controller->setAlpha(c.startAlpha);
            controller->setValidator(&validator);
            int heard = 0;
            // The rule is asked before the controller announces anything, so a controller deleted
            // by the rule's listener must not have sent a colour.
            QObject::connect(controller, &ColorController::colorChanged, [&] { ++heard; });
            const auto close = [&] { delete controller.data(); };
            if (c.onWarning)
            {
                QObject::connect(&validator, &VqQtComponents::ColorValidator::colorWarning, close);
            }
            else
            {
                QObject::connect(&validator, &VqQtComponents::ColorValidator::colorAccepted, close);
            }
            c.change(*controller);
            EXPECT_TRUE(controller.isNull()) << c.name;
            EXPECT_EQ(heard, 0) << c.name;
        }
    }

    TEST_F(ColorControllerTest, HueSaturationRuleFixesTheValue)
    {
        ColorController controller;
        VqQtComponents::HueSaturationValidator validator(1.0f);
        controller.setValidator(&validator);
        SignalLog log(controller, &validator);
        QSignalSpy value(&controller, &ColorController::valueChanged);
        // The rule holds the value at the 1 it was built with. The entered 0.3 must not reach a
        // listener: the single valueChanged carries the corrected 1.
        controller.setValue(0.3f);
        EXPECT_EQ(controller.value(), 1.0f);
        ASSERT_EQ(value.count(), 1);
        EXPECT_EQ(value.at(0).at(0).toFloat(), 1.0f);
        EXPECT_EQ(log.warnings, QStringList{ "The selected color has an invalid 'value' channel. It will be clamped to "
                                             "the default value of 1" });
    }

    TEST_F(ColorControllerTest, GradientHelpers)
    {
        // A lightness above 1 ends at plain white, whereas the HSV value of 3 further down comes
        // through unclamped.
        const VQ::Color white = ColorController::fromHsl(0.3, 1.0, 1.5);
        EXPECT_FLOAT_EQ(white.GetR(), 1.0f);
        EXPECT_FLOAT_EQ(white.GetG(), 1.0f);
        EXPECT_FLOAT_EQ(white.GetB(), 1.0f);
        const VQ::Color cyan = ColorController::fromHsv(0.5, 1.0, 1.0);
        EXPECT_FLOAT_EQ(cyan.GetR(), 0.0f);
        EXPECT_FLOAT_EQ(cyan.GetG(), 1.0f);
        EXPECT_FLOAT_EQ(cyan.GetB(), 1.0f);
        const VQ::Color bright = ColorController::fromHsv(0.0, 0.0, 3.0);
        EXPECT_FLOAT_EQ(bright.GetG(), 3.0f);
        // A hue that is not a number must not spread into the channels; the comparisons below
        // would fail on a NaN, as it equals nothing.
        const VQ::Color nan = ColorController::fromHsv(std::numeric_limits<double>::quiet_NaN(), 1, 1);
        EXPECT_FLOAT_EQ(nan.GetR(), 0.0f);
        EXPECT_FLOAT_EQ(nan.GetA(), 1.0f);
    }

    TEST_F(ColorControllerTest, ColourPropertyGoesThroughTheMetaObject)
    {
        ColorController controller;
        // setProperty returns true for a declared property alone; for an unknown name it would add
        // a dynamic one and return false.
        ASSERT_TRUE(controller.setProperty("color", QVariant::fromValue(VQ::Color(0, 1, 0, 1))));
        EXPECT_EQ(controller.property("color").value<VQ::Color>().GetG(), 1.0f);
    }

    // One component of no finite number would spread into the colour: a NaN saturation, lightness or value makes all
    // three channels NaN, an infinite one makes them infinite or NaN, and the picker hands that colour on to its owner.
    TEST_F(ColorControllerTest, AComponentOfNoFiniteNumberIsRefusedAndTheColourKept)
    {
        using Setter = std::function<void(ColorController&, float)>;
        // The single setters are member pointers that std::function calls on the controller. The
        // setHSV rows spoil one argument and give 0.5 for the others, which differ from the start
        // colour: the call must be refused as a whole, not applied for its finite parts.
        const std::pair<const char*, Setter> setters[] = {
            { "red", &ColorController::setRed },
            { "green", &ColorController::setGreen },
            { "blue", &ColorController::setBlue },
            { "alpha", &ColorController::setAlpha },
            { "hslHue", &ColorController::setHslHue },
            { "hslSaturation", &ColorController::setHslSaturation },
            { "lightness", &ColorController::setLightness },
            { "hsvHue", &ColorController::setHsvHue },
            { "hsvSaturation", &ColorController::setHsvSaturation },
            { "value", &ColorController::setValue },
            { "hsv hue", [](ColorController& c, float x) { c.setHSV(x, 0.5f, 0.5f); } },
            { "hsv saturation", [](ColorController& c, float x) { c.setHSV(0.5f, x, 0.5f); } },
            { "hsv value", [](ColorController& c, float x) { c.setHSV(0.5f, 0.5f, x); } },
        };
        const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
            -std::numeric_limits<float>::infinity() };
        // Has three different channels and a hue of 3.5 / 6, about 0.583, so a component reset to
        // 0 or a lost hue would show.
        const VQ::Color start(0.2f, 0.4f, 0.6f, 1.0f);
        for (const auto& [name, set] : setters)
        {
            for (const float value : values)
            {
                SCOPED_TRACE(std::string(name) + " " + std::to_string(value));
                ColorController controller;
                controller.setColor(start);
                const float hue = controller.hsvHue();
                // Attached after the start colour is set, so the expected list is empty.
                SignalLog log(controller);
                set(controller, value);
                EXPECT_EQ(log.names, Names{});
                EXPECT_EQ(controller.color(), start);
                EXPECT_EQ(controller.hsvHue(), hue);
                EXPECT_EQ(controller.hslHue(), hue);
            }
        }
    }
} // namespace
