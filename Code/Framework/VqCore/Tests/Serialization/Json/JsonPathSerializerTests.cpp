/*
 * Checks how path values travel to and from JSON strings by calling the path serializer directly
 * instead of going through a whole JSON system. The fixture's Load and Store give each call its
 * own context and reduce the result to an outcome or a std::string, which the tests compare with
 * literals. The shared document serves as an allocator for stored output and long input strings.
 * The last test goes through a registration context instead, to see both path types registered and
 * then removed.
 */
#include <VqCore/IO/Path/PathReflect.h>
#include <VqCore/Serialization/Json/PathSerializer.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    using namespace VQ::JsonSerializationResult;

    class JsonPathSerializerTest : public ::testing::Test
    {
    protected:
        template<class PathType>
        Outcomes Load(PathType& path, const rapidjson::Value& input)
        {
            VQ::JsonDeserializerContext context(m_load);
            return m_serializer.Load(&path, VQ::VqTypeInfo<PathType>::Uuid(), input, context).GetResultCode().GetOutcome();
        }

        // PathType is deduced from both pointer and reference, so a caller without a default must
        // cast nullptr to the right pointer type.
        template<class PathType>
        std::string Store(const PathType& path, const PathType* defaultPath, bool keepDefaults = false)
        {
            VQ::JsonSerializerSettings settings;
            settings.m_keepDefaults = keepDefaults;
            settings.m_issueCallback = [](VQStd::string_view, ResultCode code, VQStd::string_view) { return code; };
            VQ::JsonSerializerContext context(settings, m_document.GetAllocator());
            // A new Value is JSON null and stays so when the serializer writes nothing. That lets
            // "(nothing)" be told apart from "", the text of an empty path.
            rapidjson::Value output;
            m_serializer.Store(output, &path, defaultPath, VQ::VqTypeInfo<PathType>::Uuid(), context);
            return output.IsString() ? output.GetString() : "(nothing)";
        }

        JsonPathSerializerTest()
        {
            m_load.m_issueCallback = [](VQStd::string_view, ResultCode code, VQStd::string_view) { return code; };
        }

        VQ::JsonPathSerializer m_serializer;
        VQ::JsonDeserializerSettings m_load;
        rapidjson::Document m_document;
    };

    TEST_F(JsonPathSerializerTest, PathsAreWrittenWithForwardSlashesAndLoadWithThem)
    {
        const VQ::IO::Path windows("a\\b\\c", '\\');
        EXPECT_EQ("a/b/c", Store(windows, static_cast<const VQ::IO::Path*>(nullptr)));
        // The path equals its default, so it is left out unless keepDefaults is set.
        EXPECT_EQ("(nothing)", Store(windows, &windows));
        EXPECT_EQ("a/b/c", Store(windows, &windows, true));
        EXPECT_EQ("", Store(VQ::IO::FixedMaxPath(), static_cast<const VQ::IO::FixedMaxPath*>(nullptr)));

        // Starts with a backslash separator to show that a load replaces the separator along with
        // the text.
        VQ::IO::Path loaded("old", '\\');
        EXPECT_EQ(Outcomes::Success, Load(loaded, rapidjson::Value("x/y")));
        EXPECT_EQ("x/y", std::string(loaded.Native()));
        EXPECT_EQ('/', loaded.PreferredSeparator());

        const std::string longText(1500, 'p');
        EXPECT_EQ(Outcomes::Success, Load(loaded, rapidjson::Value(longText.c_str(), m_document.GetAllocator())));
        EXPECT_EQ(1500u, loaded.Native().size());
    }

    TEST_F(JsonPathSerializerTest, FixedPathsTakeAtMostTheirCapacityAndStringsOnly)
    {
        VQ::IO::FixedMaxPath fixed("keep");
        // 1024 characters fill the fixed path exactly; 1025 below is the first length refused.
        const std::string fits(1024, 'f');
        EXPECT_EQ(Outcomes::Success, Load(fixed, rapidjson::Value(fits.c_str(), m_document.GetAllocator())));
        EXPECT_EQ(1024u, fixed.Native().size());
        const std::string tooLong(1025, 'f');
        // Put back to a short text so that a refused load which cut or cleared the path would
        // show.
        fixed = VQ::IO::FixedMaxPath("keep");
        EXPECT_EQ(Outcomes::Invalid, Load(fixed, rapidjson::Value(tooLong.c_str(), m_document.GetAllocator())));
        EXPECT_EQ("keep", std::string(fixed.Native().c_str()));

        rapidjson::Document kinds;
        kinds.Parse(R"([null,true,5,[],{"a":1}])");
        for (const rapidjson::Value& kind : kinds.GetArray())
        {
            EXPECT_EQ(Outcomes::Unsupported, Load(fixed, kind));
        }
        EXPECT_EQ("keep", std::string(fixed.Native().c_str()));
    }

    TEST_F(JsonPathSerializerTest, OtherTypesAreRefusedAndPathReflectionRegistersBoth)
    {
        // Must exist before the load, so that the assert raised there is recorded.
        VqTest::RecordingTrace trace;
        int notAPath = 0;
        VQ::JsonDeserializerContext context(m_load);
        EXPECT_EQ(Outcomes::TypeMismatch,
                  m_serializer.Load(&notAPath, VQ::VqTypeInfo<int>::Uuid(), rapidjson::Value("x"), context).GetResultCode().GetOutcome());
        EXPECT_TRUE(trace.HasAssert("Unable to serialize json string to a path of type"));

        VQ::JsonRegistrationContext registration;
        VQ::IO::PathReflect(&registration);
        EXPECT_NE(nullptr, registration.GetSerializerForType(VQ::VqTypeInfo<VQ::IO::Path>::Uuid()));
        EXPECT_NE(nullptr, registration.GetSerializerForType(VQ::VqTypeInfo<VQ::IO::FixedMaxPath>::Uuid()));
        // In remove mode the same reflect call takes out what it registered before.
        registration.EnableRemoveReflection();
        VQ::IO::PathReflect(&registration);
        EXPECT_TRUE(registration.GetRegisteredSerializers().empty());
    }
} // namespace
