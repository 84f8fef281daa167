// Numbers written to and read from text under a decimal-comma process locale,
// as an editor host or QCoreApplication leaves it: every form must hold the
// same bytes and values as under the "C" locale. The integer reader behind
// console, settings, JSON and version text keeps the strtoll/strtoull base-0
// forms of the "C" locale, whatever locale the process has been given.

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Console/ConsoleTypeHelpers.h>
#include <VqCore/Debug/Trace.h>
#include <VqCore/Debug/TraceMessageBus.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Serialization/Json/DoubleSerializer.h>
#include <VqCore/Serialization/Json/StringSerializer.h>
#include <VqCore/Serialization/Locale.h>
#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>
#include <VqCore/StringFunc/StringFunc.h>
#include <VqCore/std/string/fixed_string.h>
#include <VqCore/std/string/string.h>

#include <Common/DecimalCommaLocale.h>
#include <Console/ConsoleFixture.h>
#include <Math/MathScriptTestFixture.h>
#include <Settings/SettingsTempFolder.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Both variables are global and keep their values between tests, so the console test that changes
// them sets them back to these defaults at its end.
VQ_CVAR(float, lt_Float, 1.0f, nullptr, VQ::ConsoleFunctorFlags::Null, "A float read under a decimal-comma locale");
VQ_CVAR(VQ::Vector3, lt_Vector, VQ::Vector3(0.0f), nullptr, VQ::ConsoleFunctorFlags::Null, "A vector read under a decimal-comma locale");

namespace NumberTextLocaleTests
{
    //! What the thread's own locale makes of 0.5 right now.
    std::string ThreadHalf()
    {
        // snprintf follows the locale in force for the calling thread at this moment, so the
        // answer "0.5" or "0,5" tells which one that is.
        char text[16];
        std::snprintf(text, sizeof(text), "%.1f", 0.5);
        return text;
    }

    TEST(NumberTextLocale, SerializationScopesNestAndTheOutermostRestoresTheLocale)
    {
        VqTest::ScopedDecimalCommaLocale comma;
        // If the comma locale could not be set up, the checks below would hold without testing
        // anything, so the test stops here with the reason.
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        {
            VQ::Locale::ScopedSerializationLocale outer;
            {
                // The inner scope ends while the outer one is still open. Its end must not bring
                // the comma back, which the check after the brace shows.
                VQ::Locale::ScopedSerializationLocale inner;
                EXPECT_EQ(ThreadHalf(), "0.5");
            }
            EXPECT_EQ(ThreadHalf(), "0.5") << "the inner scope dropped the outer one";
            // This scope starts inside the outer one but outlives it, so the two do not end in the
            // reverse order of their start. Restoring whatever was in force at each scope's own
            // start would go wrong here.
            VQ::Locale::ScopedSerializationLocale overlapping;
            outer.Deactivate(); // ended before a later scope: the later one still holds
            EXPECT_EQ(ThreadHalf(), "0.5");
        }
        // By now the later scope and the already deactivated outer one have both been destroyed,
        // and the comma that was in force before them must be back.
        EXPECT_EQ(ThreadHalf(), "0,5");
    }

    TEST(NumberTextLocale, PrimitivesConvertAsTheCLocaleDoes)
    {
        struct Case
        {
            // m_read counts the bytes taken from the start of the text, leading blanks included; 0
            // means that no number was found and the end pointer stays at the start.
            const char* m_text;
            double m_value;
            std::size_t m_read;
        };
        // Under "C" the number in "0,5" ends at the comma: value 0, one byte read. " 0x1p-2" is a
        // hex float, 1 times 2 to the power of -2, so 0.25 with all 7 bytes read. In "-2.25e1x"
        // the x is left over after 7 bytes.
        const Case cases[] = {
            { "0.5", 0.5, 3 }, { "-2.25e1x", -22.5, 7 }, { " 0x1p-2", 0.25, 7 }, { "0,5", 0.0, 1 }, { "inf", HUGE_VAL, 3 }, { "abc", 0.0, 0 },
        };
        VqTest::ScopedDecimalCommaLocale comma;
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        for (const Case& c : cases)
        {
            char* end = nullptr;
            EXPECT_EQ(VQ::Locale::ParseDouble(c.m_text, &end), c.m_value) << c.m_text;
            EXPECT_EQ(static_cast<std::size_t>(end - c.m_text), c.m_read) << c.m_text;
            EXPECT_EQ(VQ::Locale::ParseFloat(c.m_text, &end), static_cast<float>(c.m_value)) << c.m_text;
        }
        char text[64];
        // 24 is the length of the text checked next: 9 + 1 + 4 + 1 + 9 characters, without the
        // closing null, as snprintf counts it.
        EXPECT_EQ(VQ::Locale::Format(text, sizeof(text), "%.7f %g %.3e", 0.1, 0.25, 1500.0), 24);
        EXPECT_STREQ(text, "0.1000000 0.25 1.500e+03");
        EXPECT_EQ(ThreadHalf(), "0,5"); // the thread keeps its locale
    }

    // Keeps the text of warnings and printf messages sent over the trace bus. It is connected from
    // construction to destruction, so it has to exist before the first trace call that is to be
    // caught.
    class Listener : public VQ::Debug::TraceMessageBus::Handler
    {
    public:
        Listener() { BusConnect(); }
        ~Listener() override { BusDisconnect(); }
        bool OnWarning(const char*, const char* message) override
        {
            // Stored as a std::string, a copy of the text, because the checks run long after the
            // trace call that passed the pointer has returned.
            m_messages.push_back(message);
            return true;
        }
        bool OnPrintf(const char*, const char* message) override
        {
            m_messages.push_back(message);
            return true;
        }
        // Answered but not stored, so the list holds one entry for each warning or printf message
        // and the count of three stays exact.
        bool OnOutput(const char*, const char*) override { return true; }
        std::vector<std::string> m_messages;
    };

    TEST(NumberTextLocale, StringFormatsAndTraceMessagesWriteADecimalPoint)
    {
        VqTest::ScopedDecimalCommaLocale comma;
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        const char* expected = "0.50|0.25|1.500000e+00";
        // The narrow and wide strings, growing and fixed, each have a format function of their
        // own, so each is checked separately.
        EXPECT_EQ(std::string(VQStd::string::format("%.2f|%g|%e", 0.5, 0.25, 1.5).c_str()), expected);
        EXPECT_EQ(std::string(VQStd::fixed_string<64>::format("%.2f|%g|%e", 0.5, 0.25, 1.5).c_str()), expected);
        EXPECT_TRUE(VQStd::wstring::format(L"%.1f", 0.5) == VQStd::wstring(L"0.5"));
        EXPECT_TRUE(VQStd::fixed_wstring<16>::format(L"%.1f", 0.5) == VQStd::fixed_wstring<16>(L"0.5"));

        Listener listener;
        VQ::Debug::Trace trace; // the product's trace
        trace.Printf("Test", "took %.2f ms", 1.25);
        trace.Warning("File.cpp", 1, "Run", "Test", "scale %f", 0.5);
        VQ::Debug::ITrace plain; // the fallback every trace starts from
        plain.Printf("Test", "took %.2f ms", 1.25);
        // An ASSERT, since the lines below index the vector. The entries are in call order: the
        // printf, the warning, then the printf of the plain trace.
        ASSERT_EQ(listener.m_messages.size(), 3u);
        // Searched for and not compared in full, because a trace may put other text around the
        // message.
        EXPECT_NE(listener.m_messages[0].find("took 1.25 ms"), std::string::npos) << listener.m_messages[0];
        EXPECT_NE(listener.m_messages[1].find("scale 0.500000"), std::string::npos) << listener.m_messages[1];
        EXPECT_NE(listener.m_messages[2].find("took 1.25 ms"), std::string::npos) << listener.m_messages[2];
    }

    TEST(NumberTextLocale, StringFunctionsReadADecimalPoint)
    {
        VqTest::ScopedDecimalCommaLocale comma;
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        EXPECT_EQ(VQ::StringFunc::ToFloat("0.5"), 0.5f);
        EXPECT_EQ(VQ::StringFunc::ToDouble("-2.25e1"), -22.5);
        EXPECT_EQ(VQ::StringFunc::ToDouble("0,5"), 0.0); // as under "C": the number ends at the comma
        double d = 0.0;
        // These functions answer whether the text is a number and also hand out its value, so both
        // results are checked.
        EXPECT_TRUE(VQ::StringFunc::LooksLikeDouble("0.25", &d));
        EXPECT_EQ(d, 0.25);
        float f = 0.0f;
        EXPECT_TRUE(VQ::StringFunc::LooksLikeFloat("-0.75", &f));
        EXPECT_EQ(f, -0.75f);
        // Commas separate the components here. A reader that followed the process locale would
        // stop at the point of "0.5" and get a 0 for the first component.
        EXPECT_TRUE(VQ::StringFunc::ToVector3("0.5,0.25,1.0") == VQ::Vector3(0.5f, 0.25f, 1.0f));
    }

    // The float, the double and two vector components are exact in binary, so they can be compared
    // exactly after a round trip. 0.1f and 1e-3f are not exact and show what seven decimals keep.
    struct Sample
    {
        VQ_TYPE_INFO(Sample, "{6B3E2A10-4C1D-4F7E-8A21-5D0C9E3B7A41}")
        float m_float = 0.5f;
        double m_double = -1234.0625;
        VQ::Vector3 m_vector{ 1.5f, -0.25f, 1e-3f };
        float m_last = 0.1f;
    };

    // Each test of this class runs once per stream type, and GetParam tells Save which text form
    // to write. Load needs no such hint, since it is given only the bytes.
    class ObjectStreamText : public ::testing::TestWithParam<VQ::DataStream::StreamType>
    {
    protected:
        ObjectStreamText()
        {
            m_context.Class<Sample>()
                ->Field("float", &Sample::m_float)
                ->Field("double", &Sample::m_double)
                ->Field("vector", &Sample::m_vector)
                ->Field("last", &Sample::m_last);
        }

        std::string Save(const Sample& sample)
        {
            VQ::IO::ByteContainerStream::Container bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            // The object stream writes into the byte stream as it goes. The bytes are copied out
            // only after Finalize, when the text is complete.
            VQ::ObjectStream* objectStream = VQ::ObjectStream::Create(&stream, m_context, GetParam());
            EXPECT_TRUE(objectStream->WriteClass(&sample, VQ::VqTypeInfo<Sample>::Uuid()));
            EXPECT_TRUE(objectStream->Finalize());
            return std::string(bytes.begin(), bytes.end());
        }

        bool Load(const std::string& text, Sample& sample)
        {
            VQ::IO::ByteContainerStream::Container bytes(text.begin(), text.end());
            VQ::IO::ByteContainerStream stream(&bytes);
            // The loader creates the object and passes it to the callback, which takes it over: it
            // copies the value out and must delete the object. If the callback does not run, the
            // caller's sample stays as it was.
            return VQ::ObjectStream::LoadBlocking(&stream, m_context,
                [&sample](void* object, const VQ::Uuid&, VQ::SerializeContext*)
                {
                    sample = *static_cast<Sample*>(object);
                    delete static_cast<Sample*>(object);
                });
        }

        VQ::SerializeContext m_context{ true, false };
    };

    TEST_P(ObjectStreamText, WritesTheCLocaleBytesAndReadsThemBack)
    {
        Sample written;
        // Taken before the comma locale is set, so this is the reference text of the "C" locale.
        const std::string cBytes = Save(written);
        // These checks look at the reference itself. Without them, two texts with the same mistake
        // in them would compare as equal further down.
        ASSERT_NE(cBytes.find("0.5000000"), std::string::npos) << cBytes;
        ASSERT_NE(cBytes.find("-1234.0625000"), std::string::npos) << cBytes;
        ASSERT_NE(cBytes.find("1.5000000 -0.2500000 0.0010000"), std::string::npos) << cBytes;

        VqTest::ScopedDecimalCommaLocale comma;
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        EXPECT_EQ(Save(written), cBytes);
        Sample read;
        // A new Sample already holds the values that were written, so they are cleared first;
        // otherwise a load that read nothing would pass.
        read.m_float = read.m_last = 0.0f;
        read.m_double = 0.0;
        read.m_vector = VQ::Vector3(0.0f);
        ASSERT_TRUE(Load(cBytes, read));
        EXPECT_EQ(read.m_float, written.m_float);
        EXPECT_EQ(read.m_double, written.m_double);
        // The third component, 0.001, is written as 0.0010000 and has no exact binary form, so the
        // vector is compared with a tolerance just below the last decimal written.
        EXPECT_TRUE(read.m_vector.IsClose(written.m_vector, 1e-7f));
        EXPECT_EQ(read.m_last, written.m_last);
    }

    INSTANTIATE_TEST_SUITE_P(TextForms, ObjectStreamText, ::testing::Values(VQ::DataStream::StreamXml, VQ::DataStream::StreamJson));

    TEST(NumberTextLocale, JsonSerializersTurnNumbersIntoTextAndBackWithADecimalPoint)
    {
        VQ::JsonDeserializerSettings settings;
        // Hands each result code back unchanged, so the outcomes the test sees are those of the
        // serializers.
        settings.m_issueCallback = [](VQStd::string_view, VQ::JsonSerializationResult::ResultCode code, VQStd::string_view) { return code; };
        // Parses one piece of JSON and gives it straight to the serializer with a fresh context.
        // Only the outcome is returned; the value lands in the target.
        const auto load = [&settings](VQ::BaseJsonSerializer& serializer, void* target, const VQ::Uuid& type, const char* json)
        {
            rapidjson::Document document;
            document.Parse(json);
            VQ::JsonDeserializerContext context(settings);
            return serializer.Load(target, type, document, context).GetResultCode().GetOutcome();
        };
        VqTest::ScopedDecimalCommaLocale comma;
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();

        VQ::JsonStringSerializer strings;
        VQStd::string text;
        // A JSON number loaded into a string is turned into text with six decimals, so 1.5 becomes
        // "1.500000". This is a conversion that would write a comma if it followed the locale.
        EXPECT_EQ(load(strings, &text, VQ::VqTypeInfo<VQStd::string>::Uuid(), "1.5"), VQ::JsonSerializationResult::Outcomes::Success);
        EXPECT_EQ(std::string(text.c_str()), "1.500000");

        struct Case
        {
            const char* m_json;
            double m_value;
        };
        // The first two are numbers inside JSON strings, which the serializer has to read from
        // text by itself. The last is a plain JSON number.
        const Case cases[] = { { "\"0.5\"", 0.5 }, { "\"-2.5e-3\"", -0.0025 }, { "0.125", 0.125 } };
        VQ::JsonDoubleSerializer doubles;
        for (const Case& c : cases)
        {
            // None of the cases is -1, so a serializer that reports success without writing is
            // caught.
            double value = -1.0;
            EXPECT_EQ(load(doubles, &value, VQ::VqTypeInfo<double>::Uuid(), c.m_json), VQ::JsonSerializationResult::Outcomes::Success) << c.m_json;
            EXPECT_EQ(value, c.m_value) << c.m_json;
        }
        // The user's own decimal comma is no number in stored text, even under that locale.
        double value = -1.0;
        EXPECT_EQ(load(doubles, &value, VQ::VqTypeInfo<double>::Uuid(), "\"3,5\""), VQ::JsonSerializationResult::Outcomes::Unsupported);
        // A refused text must leave the target alone. Reading just the 3 before the comma would be
        // wrong as well.
        EXPECT_EQ(value, -1.0);
    }

    TEST(NumberTextLocale, SettingsFilesAndTheCommandLineReadADecimalPoint)
    {
        VqTest::SettingsTempFolder folder;
        // The files are written before the comma locale is set, so only the reading happens under
        // it.
        folder.Write("values.setreg", R"({ "File": { "Half": 0.5 } })");
        folder.Write("values.cfg", "[Config]\nQuarter=0.25\n");
        VqTest::ScopedDecimalCommaLocale comma;
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();

        VQ::SettingsRegistryImpl registry;
        EXPECT_TRUE(registry.MergeSettingsFile(folder.Path("values.setreg"), VQ::SettingsRegistryInterface::Format::JsonMergePatch));
        VQ::CommandLine commandLine;
        // Each option carries a registry path and a value. The value has to be stored as a number,
        // since the loop below asks for a double.
        commandLine.Parse({ "--regset=/CommandLine/Half=0.5", "--regset=/CommandLine/Tiny=-1.5e-3" });
        VQ::SettingsRegistryMergeUtils::MergeSettingsToRegistry_CommandLine(registry, commandLine, { false, true, false, false });
        VQ::SettingsRegistryMergeUtils::ConfigParserSettings config;
        config.m_fileReaderClass = VQ::SettingsRegistryMergeUtils::ConfigParserSettings::FileReaderClass::SystemFileOnly;
        EXPECT_TRUE(VQ::SettingsRegistryMergeUtils::MergeSettingsToRegistry_ConfigFile(registry, folder.Path("values.cfg"), config));

        struct Case
        {
            const char* m_key;
            double m_value;
        };
        // One key or more from each source: the JSON file, the command line and the config file.
        // The section name of the config file becomes the parent of its keys, so Quarter in
        // [Config] is found at /Config/Quarter.
        const Case cases[] = { { "/File/Half", 0.5 }, { "/CommandLine/Half", 0.5 }, { "/CommandLine/Tiny", -1.5e-3 }, { "/Config/Quarter", 0.25 } };
        for (const Case& c : cases)
        {
            double value = 0.0;
            EXPECT_TRUE(registry.Get(value, c.m_key)) << c.m_key;
            EXPECT_EQ(value, c.m_value) << c.m_key;
        }

        VQ::IO::ByteContainerStream::Container bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        // Dumps only what lies below /CommandLine, so that name is not in the text. The -1.5e-3
        // given above comes back as -0.0015, with a point.
        EXPECT_TRUE(VQ::SettingsRegistryMergeUtils::DumpSettingsRegistryToStream(registry, "/CommandLine", stream, {}));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), R"({"Half":0.5,"Tiny":-0.0015})");
    }

    // The command is a plain function without an object of its own, so its answer is left in this
    // variable. Each run overwrites it, and it must be read before the next one.
    std::string s_doubled;
    //! A command that reads its float argument and answers with text of its own.
    void DoubleIt(const VQ::ConsoleCommandContainer& arguments)
    {
        double value = 0.0;
        // Reading and writing are both exercised: "0.5" is read as 0.5, doubled and written with
        // three decimals as "1.000". Text that is no number gives "refused" instead.
        s_doubled = VQ::ConsoleTypeHelpers::StringSetToValue(value, arguments) ? VQStd::string::format("%.3f", value * 2.0).c_str() : "refused";
    }

    class ConsoleText : public VqTests::ConsoleFixture
    {
    };

    TEST_F(ConsoleText, VariablesCommandsAndTheLogReadAndWriteADecimalPoint)
    {
        // Registers the command under its name on the console of the fixture. It is a local, so it
        // lives for the whole loop that calls it.
        VQ::ConsoleFunctor<void, false> doubleIt(*m_console, "lt_double", "", VQ::ConsoleFunctorFlags::Null, &DoubleIt);
        VqTest::ScopedDecimalCommaLocale comma;
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();

        struct Case
        {
            const char* m_command;
            // Called after the command has run, so it reads the state the command left. The
            // lambdas capture nothing, which is what lets them be plain function pointers.
            std::string (*m_result)();
            const char* m_expected;
        };
        // The first case compares the variable itself: the bool becomes the integer 1 and then the
        // text "1". The next two ask a variable for its text, and the last two look at the answer
        // of the command. 1e-7 must come back as "1e-07", with its exponent.
        const Case cases[] = {
            { "lt_float 0.25", [] { return std::to_string(static_cast<float>(lt_Float) == 0.25f); }, "1" },
            { "lt_float 1e-7", [] { VQ::CVarFixedString t; lt_Float.GetValueAsString(t); return std::string(t.c_str()); }, "1e-07" },
            { "lt_vector 0.5 -0.25 1.5", [] { VQ::CVarFixedString t; lt_Vector.GetValueAsString(t); return std::string(t.c_str()); }, "0.5 -0.25 1.5" },
            { "lt_double 0.5", [] { return s_doubled; }, "1.000" },
            { "lt_double 2.5e-1", [] { return s_doubled; }, "0.500" },
        };
        for (const Case& c : cases)
        {
            EXPECT_TRUE(m_console->PerformCommand(c.m_command).IsSuccess()) << c.m_command;
            // The result is fetched here, after PerformCommand, and not when the table is built;
            // otherwise it would show the state before the command.
            EXPECT_EQ(c.m_result(), c.m_expected) << c.m_command;
        }

        // The same conversion outside a console command, as the settings and editors call it.
        VQ::Vector3 vector(0.0f);
        EXPECT_TRUE(VQ::ConsoleTypeHelpers::StringSetToValue(vector, VQ::ConsoleCommandContainer{ "0.5", "0.25", "-1.5" }));
        EXPECT_TRUE(vector == VQ::Vector3(0.5f, 0.25f, -1.5f));

        m_logger->LogFormatted(VQ::LogLevel::Warn, "took %.2f ms", __FILE__, __func__, __LINE__, 1.25);
        // back() on an empty list is undefined, so the test stops here if nothing was logged.
        ASSERT_FALSE(m_logged.empty());
        EXPECT_EQ(m_logged.back().m_message, "took 1.25 ms");
        // Puts the global variables back to their declared defaults for tests that run later in
        // the same process.
        lt_Float = 1.0f;
        lt_Vector = VQ::Vector3(0.0f);
    }

    class ScriptText : public VqMathScriptTest::MathScriptTest
    {
    };

    TEST_F(ScriptText, NumbersPassBetweenLuaAndTheEngineWithADecimalPoint)
    {
        VqTest::ScopedDecimalCommaLocale comma;
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        // The member read holds a locale scope of its own; the rest of the script must still see "C".
        Run(R"(
            v = Vector3(1.5, 2, 3)
            x = v.x
            text = tostring(0.5) .. ' ' .. 0.25 .. ' ' .. string.format('%g', x)
            commaIsNoNumber = tonumber('0,5') == nil
            dotted = tonumber('0.5') + 0
            number = 0.125
            commaText = '0,5'
            pointText = '0.5'
        )");
        // The three parts come from three routes inside the script: tostring, joining a number to
        // a string, and string.format on the x read from the vector.
        EXPECT_EQ(std::string(Global<const char*>("text")), "0.5 0.25 1.5");
        // The script adds 0 to the result of tonumber, so the sum would have failed if '0.5' had
        // not been read as a number.
        EXPECT_EQ(Global<double>("dotted"), 0.5);
        EXPECT_TRUE(Global<bool>("commaIsNoNumber"));

        // The engine reading script values, outside any script call.
        EXPECT_EQ(std::string(Global<const char*>("number")), "0.125");
        struct Case
        {
            const char* m_global;
            bool m_isNumber;
        };
        VQ::ScriptDataContext dc;
        // Both globals are strings, so the answer depends on whether their text reads as a number:
        // '0,5' must not, '0.5' must.
        for (const Case& c : { Case{ "commaText", false }, Case{ "pointText", true } })
        {
            ASSERT_TRUE(m_script.FindGlobal(c.m_global, dc)) << c.m_global;
            EXPECT_EQ(dc.IsNumber(0, true), c.m_isNumber) << c.m_global;
            // The same context object is used for the next global, so it is cleared between the
            // two lookups.
            dc.Reset();
        }
    }
} // namespace NumberTextLocaleTests

namespace IntegerTextTests
{
    using VQ::Locale::BinaryPrefix;

    // Limits the signed reader stops at when a number is too large or too small. The unsigned
    // reader stops at UMax for either sign.
    constexpr long long SMax = LLONG_MAX;
    constexpr long long SMin = LLONG_MIN;
    constexpr unsigned long long UMax = ULLONG_MAX;
    constexpr unsigned long long Half = 9223372036854775808ull; // one past the signed maximum

    // One text with the results expected from both readers. An errno of 0 means that the reader
    // must not set it. When a number is out of range the value stays at the limit, but the digits
    // are still read to their end, so m_read is the same for both readers.
    struct Case
    {
        const char* m_text;
        int m_base;
        BinaryPrefix m_binary;
        long long m_signed;
        int m_signedErrno;
        unsigned long long m_unsigned;
        int m_unsignedErrno;
        std::size_t m_read; //!< bytes consumed, the same for both readers
    };

    constexpr BinaryPrefix No = BinaryPrefix::Refused;
    constexpr BinaryPrefix Bin = BinaryPrefix::Accepted;

    // The rows are built on the first call and shared by the tests. A minus sign is valid for the
    // unsigned reader too: the number is negated modulo 2 to the power of 64, so "-1" gives UMax
    // and "-17" gives UMax - 16. It is a range error only if the digits without the sign do not
    // fit.
    const std::vector<Case>& Cases()
    {
        // Some rows traced: "08" starts as octal and 8 is no octal digit, so one byte is read.
        // "0x" without a hex digit is just the 0. "-9223372036854775809" is one too low for the
        // signed reader, while the unsigned one gives Half - 1. "Zz" in base 36 is 35 * 36 + 35 =
        // 1295. With 63 ones the binary text is SMax and 65 bytes long, prefix included. The
        // prefix counts only in base 0 and 2, so "0b11" in base 10 is read as 0.
        static const std::vector<Case> cases = {
            // Decimal, octal and hex under base 0, with the blanks and sign in front.
            { "0", 0, No, 0, 0, 0, 0, 1 },
            { "42", 0, No, 42, 0, 42, 0, 2 },
            { "  \t\n\v\f\r-17x", 0, No, -17, 0, UMax - 16, 0, 10 },
            { "+0x1F", 0, No, 31, 0, 31, 0, 5 },
            { "0X1f", 0, No, 31, 0, 31, 0, 4 },
            { "017", 0, No, 15, 0, 15, 0, 3 },
            { "08", 0, No, 0, 0, 0, 0, 1 },
            { "0x", 0, No, 0, 0, 0, 0, 1 },
            { "-0xg", 0, No, 0, 0, 0, 0, 2 },
            { "1 ", 0, No, 1, 0, 1, 0, 1 },
            { "1_000", 0, No, 1, 0, 1, 0, 1 },
            // No digits: nothing is read, not even the blanks or the sign.
            { "", 0, No, 0, 0, 0, 0, 0 },
            { "-", 0, No, 0, 0, 0, 0, 0 },
            { "  +", 0, No, 0, 0, 0, 0, 0 },
            { "abc", 0, No, 0, 0, 0, 0, 0 },
            { "+-1", 0, No, 0, 0, 0, 0, 0 },
            { "\xA0" "5", 0, No, 0, 0, 0, 0, 0 }, // a no-break space of Latin-1 is no "C" blank
            // The limits and one past each.
            { "9223372036854775807", 0, No, SMax, 0, static_cast<unsigned long long>(SMax), 0, 19 },
            { "9223372036854775808", 0, No, SMax, ERANGE, Half, 0, 19 },
            { "-9223372036854775808", 0, No, SMin, 0, Half, 0, 20 },
            { "-9223372036854775809", 0, No, SMin, ERANGE, Half - 1, 0, 20 },
            { "18446744073709551615", 0, No, SMax, ERANGE, UMax, 0, 20 },
            { "18446744073709551616", 0, No, SMax, ERANGE, UMax, ERANGE, 20 },
            { "-18446744073709551615", 0, No, SMin, ERANGE, 1, 0, 21 },
            { "-18446744073709551616", 0, No, SMin, ERANGE, UMax, ERANGE, 21 },
            { "-1", 0, No, -1, 0, UMax, 0, 2 },
            { "0xFFFFFFFFFFFFFFFF", 0, No, SMax, ERANGE, UMax, 0, 18 },
            { "0x10000000000000000", 0, No, SMax, ERANGE, UMax, ERANGE, 19 },
            { "01777777777777777777777", 0, No, SMax, ERANGE, UMax, 0, 23 },
            { "02000000000000000000000", 0, No, SMax, ERANGE, UMax, ERANGE, 23 },
            // Given bases.
            { "ff", 16, No, 255, 0, 255, 0, 2 },
            { "0x", 16, No, 0, 0, 0, 0, 1 },
            { "0x7fz", 16, No, 127, 0, 127, 0, 4 },
            { "0x12", 10, No, 0, 0, 0, 0, 1 },
            { "012", 10, No, 12, 0, 12, 0, 3 },
            { "Zz", 36, No, 1295, 0, 1295, 0, 2 },
            { "102", 2, No, 2, 0, 2, 0, 2 },
            { "0b101", 2, No, 0, 0, 0, 0, 1 },
            { "12", 1, No, 0, EINVAL, 0, EINVAL, 0 },
            { "12", 37, No, 0, EINVAL, 0, EINVAL, 0 },
            { "12", -1, No, 0, EINVAL, 0, EINVAL, 0 },
            // Binary, where the reader is asked for it.
            { "0b101", 0, No, 0, 0, 0, 0, 1 },
            { "0b101", 0, Bin, 5, 0, 5, 0, 5 },
            { " -0B11", 0, Bin, -3, 0, UMax - 2, 0, 6 },
            { "0b2", 0, Bin, 0, 0, 0, 0, 1 },
            { "0b101", 2, Bin, 5, 0, 5, 0, 5 },
            { "0b11", 10, Bin, 0, 0, 0, 0, 1 },
            { "0x1f", 0, Bin, 31, 0, 31, 0, 4 },
            { "0b111111111111111111111111111111111111111111111111111111111111111", 0, Bin, SMax, 0, static_cast<unsigned long long>(SMax), 0, 65 },
            { "0b1000000000000000000000000000000000000000000000000000000000000000", 0, Bin, SMax, ERANGE, Half, 0, 66 },
            { "-0b1000000000000000000000000000000000000000000000000000000000000000", 0, Bin, SMin, 0, Half, 0, 67 },
            { "0b10000000000000000000000000000000000000000000000000000000000000000", 0, Bin, SMax, ERANGE, UMax, ERANGE, 67 },
        };
        return cases;
    }

    //! What both readers made of one case, errno included.
    struct Outcome
    {
        long long m_signed = 0;
        int m_signedErrno = 0;
        std::size_t m_signedRead = 0;
        unsigned long long m_unsigned = 0;
        int m_unsignedErrno = 0;
        std::size_t m_unsignedRead = 0;
    };

    Outcome Read(const Case& c)
    {
        Outcome o;
        char* end = nullptr;
        // Cleared before each reader, because a successful read leaves errno as it was and an old
        // ERANGE would be taken for a new one.
        errno = 0;
        o.m_signed = VQ::Locale::ParseLongLong(c.m_text, &end, c.m_base, c.m_binary);
        // errno and the end pointer are saved right after the call, since the second reader uses
        // both again.
        o.m_signedErrno = errno;
        o.m_signedRead = static_cast<std::size_t>(end - c.m_text);
        errno = 0;
        o.m_unsigned = VQ::Locale::ParseUnsignedLongLong(c.m_text, &end, c.m_base, c.m_binary);
        o.m_unsignedErrno = errno;
        o.m_unsignedRead = static_cast<std::size_t>(end - c.m_text);
        return o;
    }

    void ExpectTable(const char* where)
    {
        for (const Case& c : Cases())
        {
            const Outcome o = Read(c);
            // Names the locale, the text and the base, because the same table runs several times
            // and the values alone would not tell which row failed.
            const std::string label = std::string(where) + " \"" + c.m_text + "\" base " + std::to_string(c.m_base);
            // EXPECT and not ASSERT, so one wrong row does not hide the results of the rows after
            // it.
            EXPECT_EQ(o.m_signed, c.m_signed) << label;
            EXPECT_EQ(o.m_signedErrno, c.m_signedErrno) << label;
            EXPECT_EQ(o.m_signedRead, c.m_read) << label;
            EXPECT_EQ(o.m_unsigned, c.m_unsigned) << label;
            EXPECT_EQ(o.m_unsignedErrno, c.m_unsignedErrno) << label;
            EXPECT_EQ(o.m_unsignedRead, c.m_read) << label;
        }
    }

    TEST(IntegerText, ReadsTheBaseZeroFormsWithTheirLimitsAndEnd)
    {
        ExpectTable("C");
        // An address that must not be followed, not even a null one, so the reader may only write
        // to the end pointer and not read through it.
        char* end = reinterpret_cast<char*>(1);
        // Base and prefix are left to their defaults in these calls.
        EXPECT_EQ(VQ::Locale::ParseLongLong(" 12", nullptr), 12); // no end wanted
        EXPECT_EQ(VQ::Locale::ParseLongLong("x", &end), 0);
        errno = EDOM; // a success leaves errno as it was, as strtoll does
        EXPECT_EQ(VQ::Locale::ParseUnsignedLongLong("7", &end), 7u);
        EXPECT_EQ(errno, EDOM);
    }

    TEST(IntegerText, AgreesWithTheCLibraryUnderTheCLocale)
    {
        // The C library's own readers as the oracle, in the "C" locale the test program runs in. It has no binary
        // prefix (this C library takes none before C23) and answers a bad base its own way, so those are left out.
        for (const Case& c : Cases())
        {
            // Skips rows by what they ask for, so "0b101" with the prefix refused is still
            // compared: both sides read the 0 and stop at the b.
            if (c.m_binary == Bin || c.m_signedErrno == EINVAL)
            {
                continue;
            }
            // Read changes errno, so it runs before errno is cleared for the library call.
            const Outcome o = Read(c);
            char* end = nullptr;
            errno = 0;
            EXPECT_EQ(o.m_signed, std::strtoll(c.m_text, &end, c.m_base)) << c.m_text;
            // errno still holds what strtoll left, since it is cleared again only further down,
            // before strtoull.
            EXPECT_EQ(o.m_signedErrno, errno) << c.m_text;
            EXPECT_EQ(o.m_signedRead, static_cast<std::size_t>(end - c.m_text)) << c.m_text;
            errno = 0;
            EXPECT_EQ(o.m_unsigned, std::strtoull(c.m_text, &end, c.m_base)) << c.m_text;
            EXPECT_EQ(o.m_unsignedErrno, errno) << c.m_text;
            EXPECT_EQ(o.m_unsignedRead, static_cast<std::size_t>(end - c.m_text)) << c.m_text;
        }
    }

    TEST(IntegerText, ReadsTheSameUnderEveryLocaleThisMachineCanSelect)
    {
        // Only C, C.UTF-8 and POSIX are installed here, and the decimal-comma and Turkish locales the test support
        // builds: none of them makes this C library's strtoll read otherwise, so this shows the reader keeps its
        // table under each of them, not a difference from strtoll.
        for (const char* name : { "C.UTF-8", "POSIX" })
        {
            // setlocale returns a pointer to text that a later call may overwrite, so the name is
            // copied before the locale is changed.
            const std::string before = std::setlocale(LC_ALL, nullptr);
            // A null result means that the locale could not be selected and the old one is still
            // in force, so leaving the test here needs no clean-up.
            ASSERT_NE(std::setlocale(LC_ALL, name), nullptr) << name;
            ExpectTable(name);
            // Put back before the next name is tried and before the blocks below set up their own
            // locales.
            std::setlocale(LC_ALL, before.c_str());
        }
        {
            // Its own block, so this locale has ended before the Turkish one is set.
            VqTest::ScopedDecimalCommaLocale comma;
            ASSERT_TRUE(comma.Active()) << comma.WhyNot();
            ExpectTable(VqTest::DecimalCommaLocaleName);
        }
        {
            // Turkish pairs the upper and lower case of i differently from "C", so prefixes and
            // letter digits in both cases are checked under it as well.
            VqTest::ScopedTurkishLocale turkish;
            ASSERT_TRUE(turkish.Active()) << turkish.WhyNot();
            ExpectTable(VqTest::TurkishLocaleName);
        }
    }
} // namespace IntegerTextTests
