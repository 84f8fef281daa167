/*
 * Checks how console variables turn typed arguments into values, refuse bad ones, write themselves
 * back as text and report changes. The fixture tests send command strings to m_console or assign
 * in code, then compare the variable's value with the warnings collected in m_trace and the echo
 * lines from LoggedMessages. The variables live at namespace scope and so outlast a single test,
 * which is why a test that changes one leaves it at its starting value again. In the table-driven
 * tests the rows run in order, and a refused row often expects the value an earlier accepted row
 * left, so moving rows can change the results.
 */
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Math/Vector3.h>

#include "Console/ConsoleFixture.h"

#include <string>
#include <vector>

// Declared at namespace scope as every subsystem does: constructed before any
// console exists, they wait on the deferred list until the fixture's console
// links them, and return to it when that console is destroyed.
namespace
{
    // Counts calls of OnIntChanged across the whole process. Tests other than the callback test
    // also change ct_Int and raise it, so a test that reads it must zero it first.
    int s_intChanges = 0;
    void OnIntChanged(const int32_t&) { ++s_intChanges; }
} // namespace

// The only variable here with a change callback. The tests type its name as ct_int, ct_Int and
// CT_INT, so they also rely on lookup ignoring case.
VQ_CVAR(int32_t, ct_Int, 3, &OnIntChanged, VQ::ConsoleFunctorFlags::Null, "A test integer");
VQ_CVAR(uint8_t, ct_Byte, 7, nullptr, VQ::ConsoleFunctorFlags::Null, "A test byte");
VQ_CVAR(uint32_t, ct_Unsigned, 7, nullptr, VQ::ConsoleFunctorFlags::Null, "A test unsigned");
VQ_CVAR(bool, ct_Bool, false, nullptr, VQ::ConsoleFunctorFlags::Null, "A test switch");
VQ_CVAR(float, ct_Float, 1.0f, nullptr, VQ::ConsoleFunctorFlags::Null, "A test float");
VQ_CVAR(VQ::Vector3, ct_Vector, VQ::Vector3(0.0f, 0.0f, 0.0f), nullptr, VQ::ConsoleFunctorFlags::Null, "A test vector");
VQ_CVAR(VQ::Color, ct_Color, VQ::Color(0.0f), nullptr, VQ::ConsoleFunctorFlags::Null, "A test colour");
VQ_CVAR(VQ::CVarFixedString, ct_Text, "start", nullptr, VQ::ConsoleFunctorFlags::Null, "A test text");
VQ_CVAR(double, ct_Double, 1.0, nullptr, VQ::ConsoleFunctorFlags::Null, "A test double");

namespace
{
    using VqTests::ConsoleFixture;

    class ConsoleVariableTest : public ConsoleFixture
    {
    };

    // Prefixes choose the base, so 0x10 reads as 16 and 010 as octal 8. The rows after -42 are all
    // refused and expect -42 because that was the last value accepted.
    TEST_F(ConsoleVariableTest, IntegerVariableParsesAndRejects)
    {
        struct Case
        {
            const char* m_argument;
            int32_t m_expected;
            const char* m_warning; // empty when none is expected
        };
        // The last two rows overflow at different widths. 99999999999 fits in 64 bits but not in
        // int32_t, so the warning repeats it as typed; the longer number does not fit in 64 bits
        // either, and the warning shows the largest int64_t, 9223372036854775807, instead.
        const Case cases[] = {
            { "0x10", 16, "" },
            { "010", 8, "" },
            { "-42", -42, "" },
            // Anything after the number makes it none: "1e3" taken as 1 would set another value.
            { "12abc", -42, "Vq Console: stringstream failed to convert value 12abc to int32_t type\n" },
            { "1e3", -42, "Vq Console: stringstream failed to convert value 1e3 to int32_t type\n" },
            { "2.5", -42, "Vq Console: stringstream failed to convert value 2.5 to int32_t type\n" },
            { "word", -42, "Vq Console: stringstream failed to convert value word to int32_t type\n" },
            { "99999999999", -42, "Vq Console: attempted to assign out of range value 99999999999\n" },
            { "99999999999999999999999", -42, "Vq Console: attempted to assign out of range value 9223372036854775807\n" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_argument);
            // Without this, warnings from earlier rows would pile up and the count of one below
            // would fail from the second refused row on.
            m_trace.Clear();
            const std::string command = std::string("ct_int ") + c.m_argument;
            // A refused value is reported as a failure: the caller is not told it took effect.
            EXPECT_EQ(m_console->PerformCommand(command.c_str()).IsSuccess(), !*c.m_warning);
            EXPECT_EQ(static_cast<int32_t>(ct_Int), c.m_expected);
            if (*c.m_warning)
            {
                // Must be an ASSERT, since the next line indexes element 0 and would read past an
                // empty list if the test carried on.
                ASSERT_EQ(m_trace.Warnings().size(), 1u);
                EXPECT_EQ(m_trace.Warnings()[0], c.m_warning);
            }
            else
            {
                EXPECT_TRUE(m_trace.Warnings().empty());
            }
        }
        // Later tests take 3 as the current value: the callback test types 3 and expects no
        // change, and GetValueAsReadsTypedValues expects to read 3.
        ct_Int = 3;
    }

    TEST_F(ConsoleVariableTest, NarrowUnsignedVariableRejectsWideValues)
    {
        const VQ::PerformCommandResult wide = m_console->PerformCommand("ct_byte 300");
        ASSERT_FALSE(wide.IsSuccess());
        EXPECT_EQ(wide.GetError(), "Command \"ct_byte\" did not accept its arguments.");
        EXPECT_EQ(static_cast<uint8_t>(ct_Byte), 7);
        ASSERT_EQ(m_trace.Warnings().size(), 1u);
        EXPECT_EQ(m_trace.Warnings()[0], "Vq Console: attempted to assign out of range value 300\n");
        // 255 is the largest value a uint8_t holds, so this pins the upper edge of the range. It
        // also moves the variable away from 7, so the next refusal is checked against a fresh
        // value.
        EXPECT_TRUE(m_console->PerformCommand("ct_byte 255").IsSuccess());
        EXPECT_EQ(static_cast<uint8_t>(ct_Byte), 255);
        // A negative number is refused, not wrapped around into a small positive one.
        m_trace.Clear();
        // The number is -(2^64 - 1), which wraps to 1 in unsigned 64-bit arithmetic. A range check
        // made after wrapping would accept that 1 as a byte, so the sign has to be caught before
        // it.
        EXPECT_FALSE(m_console->PerformCommand("ct_byte -18446744073709551615").IsSuccess());
        EXPECT_EQ(static_cast<uint8_t>(ct_Byte), 255);
        ASSERT_EQ(m_trace.Warnings().size(), 1u);
        EXPECT_EQ(m_trace.Warnings()[0], "Vq Console: stringstream failed to convert value -18446744073709551615 to uint8_t type\n");
        ct_Byte = 7;
    }

    TEST_F(ConsoleVariableTest, ARefusedValueIsAFailureThatIsNotDeferredAndTheBareNameIsNot)
    {
        struct Case
        {
            const char* m_command;
            bool m_success;
            uint32_t m_value;
        };
        // The accepted maximum, 4294967295 or 2^32 - 1, has to stay last, because the rows above
        // it expect the starting value 7.
        const Case cases[] = {
            { "ct_unsigned -1", false, 7 },
            { "ct_unsigned ten", false, 7 },
            { "ct_unsigned", true, 7 }, // the bare name shows the value and sets nothing
            { "ct_unsigned 7", true, 7 }, // unchanged, still accepted
            { "ct_unsigned 4294967295", true, 4294967295u },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_command);
            EXPECT_EQ(m_console->PerformCommand(c.m_command).IsSuccess(), c.m_success);
            EXPECT_EQ(static_cast<uint32_t>(ct_Unsigned), c.m_value);
        }
        // A retry would be refused the same way: nothing waits in the deferred queue to set it later.
        EXPECT_FALSE(m_console->ExecuteDeferredConsoleCommands());
        ct_Unsigned = 7;
    }

    TEST_F(ConsoleVariableTest, BooleanVariableParsesAndRejects)
    {
        struct Case
        {
            const char* m_argument;
            bool m_expected;
            bool m_warns;
        };
        // The accepted rows alternate between true and false, so each one has to change the
        // variable to pass. The refused "yes" leaves false in place, which is also the starting
        // value, so the test needs no restore at its end.
        const Case cases[] = {
            { "TRUE", true, false }, { "0", false, false }, { "1", true, false },
            { "False", false, false }, { "yes", false, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_argument);
            m_trace.Clear();
            const std::string command = std::string("ct_bool ") + c.m_argument;
            m_console->PerformCommand(command.c_str());
            EXPECT_EQ(static_cast<bool>(ct_Bool), c.m_expected);
            // Compares the whole list, so an extra warning fails as well as a missing one. For
            // "yes" this is the check that tells a refusal from a reading as false, since the
            // value is false either way.
            EXPECT_EQ(m_trace.Warnings(), c.m_warns ? std::vector<std::string>{ "Vq Console: Invalid input for boolean variable" }
                                                    : std::vector<std::string>{});
        }
    }

    TEST_F(ConsoleVariableTest, ChangeCallbackRunsOnlyOnChange)
    {
        // Other tests assign ct_Int too and have already raised the counter if they ran first.
        s_intChanges = 0;
        m_console->PerformCommand("ct_Int 3"); // the current value
        EXPECT_EQ(s_intChanges, 0);
        // Going from 3 to 5 is a real change, so the count becomes 1; the bare name keeps it
        // there, and the assignment back to 3 makes it 2.
        m_console->PerformCommand("ct_Int 5");
        EXPECT_EQ(s_intChanges, 1);
        m_console->PerformCommand("ct_Int"); // no argument: unchanged
        EXPECT_EQ(s_intChanges, 1);
        ct_Int = 3; // code assignment follows the same rule
        EXPECT_EQ(s_intChanges, 2);
    }

    // A number followed by a zero byte and more text is no more a number than "12abc": the text after it would be
    // dropped without a word.
    TEST_F(ConsoleVariableTest, ANumberFollowedByAZeroByteIsRefused)
    {
        using namespace std::string_literals;
        // The s suffix builds each string from the literal's full length, so "12\0abc" keeps all 6
        // characters. A plain C string would end at the zero byte, which is why this test calls
        // the conversion helpers directly instead of typing a command.
        for (const std::string& text : { "12\0abc"s, "0x10\0"s, "1.5\0x"s })
        {
            SCOPED_TRACE(text.c_str());
            // The size is passed along with the pointer; a view made from the pointer alone would
            // stop at the zero byte and hold a valid number.
            const VQ::ConsoleCommandContainer arguments{ VQStd::string_view(text.data(), text.size()) };
            // The starting values differ from zero and from what the leading digits would give,
            // such as 12, 16 or 1.5, so a helper that writes before it refuses is caught by the
            // comparisons below.
            int32_t signedValue = -42;
            uint32_t unsignedValue = 42;
            float floatValue = 0.5f;
            double doubleValue = 0.25;
            VQ::Color color(0.0f);
            // Three good components come before the bad one, so a helper that stored them as it
            // went would leave a colour other than the starting one. The text 1.5 has a point and
            // exercises the float reading, while the other two exercise the byte reading.
            const VQ::ConsoleCommandContainer colour{ "1", "2", "3", VQStd::string_view(text.data(), text.size()) };
            EXPECT_FALSE(VQ::ConsoleTypeHelpers::StringSetToValue(signedValue, arguments));
            EXPECT_FALSE(VQ::ConsoleTypeHelpers::StringSetToValue(unsignedValue, arguments));
            EXPECT_FALSE(VQ::ConsoleTypeHelpers::StringSetToValue(floatValue, arguments));
            EXPECT_FALSE(VQ::ConsoleTypeHelpers::StringSetToValue(doubleValue, arguments));
            EXPECT_FALSE(VQ::ConsoleTypeHelpers::StringSetToRgbaValue(color, colour));
            VQ::Vector3 vector(0.0f, 0.0f, 0.0f);
            // The bad text is the last component here as well, which shows that 1 and 2 are not
            // stored before the third is checked.
            EXPECT_FALSE(VQ::ConsoleTypeHelpers::StringSetToValue(vector, { "1", "2", VQStd::string_view(text.data(), text.size()) }));
            EXPECT_TRUE(vector == VQ::Vector3(0.0f, 0.0f, 0.0f));
            EXPECT_EQ(signedValue, -42);
            EXPECT_EQ(unsignedValue, 42u);
            EXPECT_EQ(floatValue, 0.5f);
            EXPECT_EQ(doubleValue, 0.25);
            EXPECT_TRUE(color == VQ::Color(0.0f));
        }
    }

    TEST_F(ConsoleVariableTest, FloatAndTextValuesAndTheirEcho)
    {
        m_console->PerformCommand("ct_float 0.5");
        EXPECT_FLOAT_EQ(static_cast<float>(ct_Float), 0.5f);
        // A refused value still produces an echo line with the value held, so the list of messages
        // below has "ct_Float : 0.5" twice.
        m_console->PerformCommand("ct_float abc");
        EXPECT_FLOAT_EQ(static_cast<float>(ct_Float), 0.5f);
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "Vq Console: Invalid input for float variable" });

        // The command line is split at blanks and the pieces are joined again with single ones, so
        // the runs of blanks and the trailing blank do not reach the variable.
        m_console->PerformCommand("ct_text  two   words ");
        EXPECT_EQ(ct_Text.Get(), "two words");

        // The echo shows the value the variable holds, not what was typed.
        EXPECT_EQ(LoggedMessages(),
            (std::vector<std::string>{ "> ct_Float : 0.5", "> ct_Float : 0.5", "> ct_Text : two words" }));
        // Junk after the number, a decimal comma, or a double past its range (taken as infinity) is none either.
        for (const char* command : { "ct_float 1.5x", "ct_float 0,25", "ct_double 1e999", "ct_double -1e999", "ct_double 2.5e" })
        {
            m_trace.Clear();
            m_console->PerformCommand(command);
            // Both variables are checked after every command, whichever one it names, so ct_Float
            // must still be 0.5 from above and ct_Double still 1.0 from its declaration.
            EXPECT_FLOAT_EQ(static_cast<float>(ct_Float), 0.5f) << command;
            EXPECT_EQ(static_cast<double>(ct_Double), 1.0) << command;
            EXPECT_EQ(m_trace.Warnings().size(), 1u) << command;
        }
        ct_Float = 1.0f;
        ct_Text = VQ::CVarFixedString("start");
    }

    TEST_F(ConsoleVariableTest, NumbersReadBackExactlyFromTheirValueText)
    {
        struct Case
        {
            const char* m_command;
            const char* m_text;
        };
        // The texts are the short forms that read back to the same value. Float components must be
        // written at float precision: 0.1f widened to double would print as roughly 0.10000000149.
        // The last float and vector rows also set the values that the refusals further down expect
        // to find unchanged.
        const Case cases[] = {
            { "ct_double 1e300", "1e+300" },
            { "ct_double 1e-7", "1e-07" },
            { "ct_double 0.1", "0.1" },
            { "ct_float 1e-7", "1e-07" },
            { "ct_float 3.4028235e38", "3.4028235e+38" },
            { "ct_vector 1e-7 -0.1 1e30", "1e-07 -0.1 1e+30" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_command);
            m_console->PerformCommand(c.m_command);
            // Takes the characters before the first blank as the variable's name, so every row
            // needs an argument after it.
            const std::string name(c.m_command, std::string(c.m_command).find(' '));
            VQ::CVarFixedString text;
            ASSERT_EQ(m_console->FindCommand(name.c_str())->GetValueAsString(text), VQ::GetValueResult::Success);
            EXPECT_EQ(std::string(text.c_str()), c.m_text);
        }
        m_console->PerformCommand("ct_double 1e300");
        VQ::CVarFixedString text;
        ct_Double.GetValueAsString(text);
        // Moves the variable away from 1e300, so the final comparison passes only if the saved
        // text really sets it again.
        m_console->PerformCommand("ct_double 2");
        m_console->PerformCommand((std::string("ct_double ") + text.c_str()).c_str());
        EXPECT_EQ(static_cast<double>(ct_Double), 1e300);

        // A float variable refuses what a float cannot hold instead of taking an infinity.
        m_trace.Clear();
        // 1e300 is an ordinary double but far above the largest finite float, about 3.4028235e38.
        m_console->PerformCommand("ct_float 1e300");
        EXPECT_EQ(static_cast<float>(ct_Float), 3.4028235e38f) << "as it was";
        EXPECT_EQ(m_trace.Warnings(),
            std::vector<std::string>{ "Vq Console: Invalid input for float variable: 1e+300 is beyond the largest value, 3.4028235e+38" });
        // Vector components are held to the float range too, and one that is too large refuses the
        // whole vector, leaving the value from the last table row.
        m_console->PerformCommand("ct_vector 1 1e300 3");
        EXPECT_TRUE(ct_Vector.Get() == VQ::Vector3(1e-7f, -0.1f, 1e30f));
        ct_Float = 1.0f;
        ct_Double = 1.0;
        ct_Vector = VQ::Vector3(0.0f);
    }

    TEST_F(ConsoleVariableTest, VectorVariableTakesOneArgumentPerComponent)
    {
        m_console->PerformCommand("ct_vector 1 2");
        EXPECT_TRUE(ct_Vector.Get() == VQ::Vector3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "Vq Console: Not enough arguments provided to VQ::Vector3 StringSetToValue()" });

        // Arguments beyond the third are ignored, so the 9 appears neither in the value nor in the
        // echo.
        m_console->PerformCommand("ct_vector 1 2 3.5 9");
        EXPECT_TRUE(ct_Vector.Get() == VQ::Vector3(1.0f, 2.0f, 3.5f));
        EXPECT_EQ(LoggedMessages().back(), "> ct_Vector : 1 2 3.5");

        // Starts at 9 in every component, so the comparison fails if the read reports success
        // without writing.
        VQ::Vector3 read(9.0f);
        EXPECT_EQ(m_console->GetValueAs("ct_vector", read), VQ::GetValueResult::Success);
        EXPECT_TRUE(read == VQ::Vector3(1.0f, 2.0f, 3.5f));

        // A component that is no number leaves the vector as it was, where it used to become 0.
        for (const char* command : { "ct_vector 1 x 3.5", "ct_vector 1 2 3.5x", "ct_vector 0,5 1 2", "ct_vector 1 2 1e999" })
        {
            m_trace.Clear();
            m_console->PerformCommand(command);
            EXPECT_TRUE(ct_Vector.Get() == VQ::Vector3(1.0f, 2.0f, 3.5f)) << command;
            EXPECT_EQ(m_trace.Warnings().size(), 1u) << command;
        }
        ct_Vector = VQ::Vector3(0.0f, 0.0f, 0.0f);
    }

    TEST_F(ConsoleVariableTest, ColorVariableTakesBytesOrFloats)
    {
        struct Case
        {
            const char* m_arguments;
            VQ::Color m_expected;
            const char* m_warning; // empty when none is expected
        };
        // The start colour differs from every accepted result in the table, so a refused row
        // cannot be mistaken for an accepted one.
        const VQ::Color start(0.25f, 0.5f, 0.75f, 1.0f);
        // FromU32 takes the first component from the lowest byte. In the first row 255, 0, 0x80
        // and -1 become FF, 00, 80 and FF, giving 0xFF8000FF. In the second, 256 keeps only 00,
        // octal 010 is 8 and 0x103 keeps 03, giving 0x03020800.
        const Case cases[] = {
            // Integers are bytes: hexadecimal and octal read, only the low 8 bits kept.
            { "255 0 0x80 -1", VQ::Color::FromU32(0xFF8000FFu), "" },
            { "256 010 2 0x103", VQ::Color::FromU32(0x03020800u), "" },
            // A byte that is no number leaves the colour as it was, where it used to become 0.
            { "255 0 0 x", start, "Vq Console: Invalid component 3 for VQ::Color StringSetToValue(): \"x\" is not an integer" },
            { "255 0 9z 1", start, "Vq Console: Invalid component 2 for VQ::Color StringSetToValue(): \"9z\" is not an integer" },
            // One point anywhere turns all four into floats.
            { "1 2 3 4.0", VQ::Color(1.0f, 2.0f, 3.0f, 4.0f), "" },
            // A float component that is no number leaves the colour as it was.
            { "0.5 1 0 x", start, "Vq Console: Invalid component 3 for VQ::Color StringSetToValue(): \"x\" is not a finite number" },
            { "1 2 3", start, "Vq Console: Not enough arguments provided to VQ::Color StringSetToValue()" },
            { "0.5 1", start, "Vq Console: Not enough arguments provided to VQ::Color StringSetToValue()" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_arguments);
            // Set again for each row, so a refused row is compared with a known colour and the
            // rows do not depend on their order.
            ct_Color = start;
            m_trace.Clear();
            const std::string command = std::string("ct_color ") + c.m_arguments;
            m_console->PerformCommand(command.c_str());
            EXPECT_TRUE(ct_Color.Get().IsClose(c.m_expected, 1e-6f));
            EXPECT_EQ(m_trace.Warnings(), *c.m_warning ? std::vector<std::string>{ c.m_warning } : std::vector<std::string>{});
        }

        // The third byte, 0x80, is 128 / 255 or about 0.5019608, a value that needs all its digits
        // to survive the trip through text.
        ct_Color = VQ::Color::FromU32(0xFF8000FFu);
        VQ::CVarFixedString text;
        ct_Color.GetValueAsString(text);
        EXPECT_EQ(text, "1.0 0.0 0.5019608 1.0") << "every component keeps a point, so the text reads back as floats";
        // The points in the text matter here: a colour written as "1 0 0 1" would be read back as
        // bytes, and its 1 would become 1 / 255. The comparison that follows is exact, without the
        // tolerance used in the table.
        m_console->PerformCommand((std::string("ct_color ") + text.c_str()).c_str());
        EXPECT_TRUE(ct_Color.Get() == VQ::Color::FromU32(0xFF8000FFu));
        ct_Color = VQ::Color(0.0f);
    }

    TEST_F(ConsoleVariableTest, GetValueAsReadsTypedValues)
    {
        // The type asked for may be wider than the variable's own: an int32_t is read here into an
        // int64_t.
        int64_t wide = 0;
        EXPECT_EQ(m_console->GetValueAs("CT_INT", wide), VQ::GetValueResult::Success);
        EXPECT_EQ(wide, 3);
        VQ::CVarFixedString text;
        EXPECT_EQ(m_console->GetValueAs("ct_text", text), VQ::GetValueResult::Success);
        EXPECT_EQ(text, "start");
        bool flag = true;
        // The variable exists, but its text "start" is no boolean, so the result differs from the
        // one for an unknown name below.
        EXPECT_EQ(m_console->GetValueAs("ct_text", flag), VQ::GetValueResult::TypeNotConvertible);
        EXPECT_EQ(m_console->GetValueAs("ct_missing", flag), VQ::GetValueResult::ConsoleVarNotFound);
        // A member-function command has an empty value text.
        int32_t number = 9;
        EXPECT_EQ(m_console->GetValueAs("LoggerSystemComponent.SetLevel", number), VQ::GetValueResult::TypeNotConvertible);
        EXPECT_EQ(number, 9);
    }

    // A text variable reads back as the text it holds: an empty text, runs of blanks and blanks at either
    // end are values like any other.
    TEST_F(ConsoleVariableTest, GetValueAsReadsATextVariableAsItIs)
    {
        // The values are assigned in code because typing them as a command would merge the runs of
        // blanks. The read target starts as "unchanged", so even the empty value has to be written
        // to pass.
        for (const char* value : { "", "two  words", " leading", "trailing ", "one" })
        {
            ct_Text = VQ::CVarFixedString(value);
            VQ::CVarFixedString read("unchanged");
            EXPECT_EQ(m_console->GetValueAs("ct_text", read), VQ::GetValueResult::Success) << '"' << value << '"';
            EXPECT_EQ(read, value);
        }
        ct_Text = VQ::CVarFixedString("start");
    }

    TEST_F(ConsoleVariableTest, NameValueStringOfVariablesAndCommands)
    {
        VQ::CVarFixedString text;
        // The result tells the two kinds apart: true with the name and value for a variable, false
        // with the name alone for a command.
        EXPECT_TRUE(ct_Bool.GetFunctor().GetNameValueString(text));
        EXPECT_EQ(text, std::string("ct_Bool ") + (ct_Bool ? "true" : "false"));
        VQ::ConsoleFunctorBase* command = m_console->FindCommand("loggersystemcomponent.setlevel");
        ASSERT_NE(command, nullptr);
        // The same text object is used again, so this also shows that the call replaces earlier
        // contents. The command was looked up in lower case, yet the text has the name's own
        // capitals.
        EXPECT_FALSE(command->GetNameValueString(text));
        EXPECT_EQ(text, "LoggerSystemComponent.SetLevel");
    }

    // Uses plain TEST because the function only maps a result to text and needs no console.
    TEST(ConsoleVariable, GetEnumStringTexts)
    {
        EXPECT_STREQ(VQ::GetEnumString(VQ::GetValueResult::Success), "GetValueResult::Success");
        EXPECT_STREQ(VQ::GetEnumString(VQ::GetValueResult::ConsoleVarNotFound),
            "GetValueResult::ConsoleVarNotFound : ConsoleFunctor command could not be found");
        // A value without a text of its own gives an empty string rather than null; EXPECT_STREQ
        // treats the two as different.
        EXPECT_STREQ(VQ::GetEnumString(static_cast<VQ::GetValueResult>(7)), "");
    }
} // namespace
