/*
 * Checks how driver versions are turned into comparable numbers and how an adapter's driver is
 * judged with them. Settings JSON is loaded into driver records by a JSON serializer, which
 * encodes the version texts by the rules of the record's vendor; the validator then looks up the
 * adapter's vendor and compares numbers. Numbers of different vendors are not comparable, and 0
 * stands for a text that could not be read. The fixture must register both the types and the
 * serializer before a record is loaded, and it takes the serializer out again afterwards.
 */
#include <Lumora/RHI.Reflect/PhysicalDeviceDriverInfoSerializer.h>

#include "ReflectedRecordTest.h"

#include <Tests/Support/ScopedSettingsRegistry.h>

#include <algorithm>
#include <array>

namespace
{
    using namespace VQ::RHI;
    using RhiTest::ClassLayout;
    using Result = PhysicalDeviceDriverValidator::ValidationResult;

    class PhysicalDeviceTest : public RhiTest::ReflectedRecordTest
    {
    protected:
        void SetUp() override
        {
            ReflectVendorIdEnums(&m_serialize);
            PhysicalDeviceDescriptor::Reflect(&m_serialize);
            PhysicalDeviceDriverValidator::Reflect(&m_serialize);
            // The driver record goes to the registration context and not to m_serialize alone,
            // because its JSON form is handled by a serializer of its own.
            PhysicalDeviceDriverInfo::Reflect(&m_registration);
        }

        void TearDown() override
        {
            // With removal enabled the same Reflect call takes back what SetUp registered. The
            // mode has to be switched off again, or later Reflect calls on this context would also
            // remove.
            m_registration.EnableRemoveReflection();
            PhysicalDeviceDriverInfo::Reflect(&m_registration);
            m_registration.DisableRemoveReflection();
        }

        // Sets the two fields that the driver checks here depend on and leaves the others at their
        // defaults. The version is the encoded number, not the readable text.
        static PhysicalDeviceDescriptor Adapter(VendorId vendor, uint32_t driverVersion)
        {
            PhysicalDeviceDescriptor descriptor;
            descriptor.m_vendorId = vendor;
            descriptor.m_driverVersion = driverVersion;
            return descriptor;
        }

        //! A validator read from the settings the way the system reads it.
        PhysicalDeviceDriverValidator FromSettings(const std::string& driverInfoJson)
        {
            VqFrameworkTest::ScopedSettingsRegistry registry;
            // Both contexts must be in place before GetObject runs: one describes the validator's
            // fields, the other supplies the serializer for the driver records.
            registry->SetContext(&m_serialize);
            registry->SetContext(&m_registration);
            // The given JSON is wrapped in four nested objects, which the four closing braces end,
            // so that it sits at the path read back below.
            EXPECT_TRUE(registry->MergeSettings(R"({"ZENO": {"Lumora": {"RHI": {"PhysicalDeviceDriverInfo": )" + driverInfoJson + "}}}}",
                VQ::SettingsRegistryInterface::Format::JsonMergePatch));
            PhysicalDeviceDriverValidator validator;
            EXPECT_TRUE(registry->GetObject(&validator, PhysicalDeviceDriverValidator::TYPEINFO_Uuid(), "/ZENO/Lumora/RHI/PhysicalDeviceDriverInfo"));
            return validator;
        }
    };

    // Three encodings. Intel keeps the last two pieces, as third << 14 | fourth. nVidia uses major
    // << 22 | minor << 14, and a four-piece text is first reduced to that form: the last digit of
    // 15 and then 3623 give 53623, which is 536.23. The other vendors here use major << 22 | minor
    // << 12 | patch, where an empty or non-numeric piece counts as 0 as long as there are three
    // pieces.
    TEST_F(PhysicalDeviceTest, VersionsAreEncodedPerVendor)
    {
        struct Case
        {
            VendorId m_vendor;
            const char* m_text;
            uint32_t m_number;
        };
        const Case cases[] = {
            { VendorId::nVidia, "31.0.15.3623", 536u << 22 | 23u << 14 },
            { VendorId::nVidia, "536.23", 536u << 22 | 23u << 14 },
            { VendorId::Intel, "30.0.101.1994", 101u << 14 | 1994u },
            { VendorId::Intel, "101.1994", 101u << 14 | 1994u },
            { VendorId::AMD, "1.2.3", 1u << 22 | 2u << 12 | 3u },
            { VendorId::Unknown, "1..2", 1u << 22 | 2u },
            { VendorId::Apple, "x.7.1", 7u << 12 | 1u },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(ConvertDriverVersion(c.m_vendor, c.m_text), c.m_number) << c.m_text;
        }
        EXPECT_TRUE(m_trace.Warnings().empty());
        // Too few pieces is what makes the format unknown: 23.5 would be a full version for
        // nVidia, but AMD needs three pieces. The result is 0 with a warning.
        EXPECT_EQ(ConvertDriverVersion(VendorId::AMD, "23.5"), 0u);
        EXPECT_EQ(ConvertDriverVersion(VendorId::nVidia, ""), 0u);
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "PhysicalDeviceDriverInfoSerializer: Vendor AMD version 23.5 is using an unknown format.",
                                          "PhysicalDeviceDriverInfoSerializer: Vendor nVidia version  is using an unknown format." }));
        EXPECT_STREQ(ToString(static_cast<VendorId>(0x1234)), "Unknown");
    }

    // The shifts leave 10, 10 and 12 bits for the general form, 10 and 8 for nVidia and 18 and 14
    // for Intel, so the largest pieces are 1023, 1023 and 4095, then 1023 and 255, then 262143 and
    // 16383. In the last row 4294967397 is 2^32 + 101, which cut to 32 bits would pass for 101.
    TEST_F(PhysicalDeviceTest, PiecesWiderThanTheirFieldAreAnUnknownFormat)
    {
        struct Case
        {
            VendorId m_vendor;
            const char* m_text;
        };
        // Each would otherwise spill into a neighbouring field or wrap past 32 bits and name another driver.
        const Case cases[] = {
            { VendorId::AMD, "1.2.5000" },
            { VendorId::AMD, "1.1024.0" },
            { VendorId::Qualcomm, "1024.0.0" },
            { VendorId::AMD, "1.-1.0" },
            { VendorId::nVidia, "1030.0" },
            { VendorId::nVidia, "536.256" },
            { VendorId::nVidia, "31.0.15.99999" },
            { VendorId::Intel, "101.16384" },
            { VendorId::Intel, "30.0.262144.1" },
            { VendorId::Intel, "30.0.4294967397.1" },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(ConvertDriverVersion(c.m_vendor, c.m_text), 0u) << c.m_text;
        }
        EXPECT_EQ(m_trace.Warnings().size(), std::size(cases));
        // The largest value of each field is still accepted, which fixes the limits from the other
        // side.
        EXPECT_EQ(ConvertDriverVersion(VendorId::nVidia, "1023.255"), 1023u << 22 | 255u << 14);
        EXPECT_EQ(ConvertDriverVersion(VendorId::AMD, "1023.1023.4095"), 1023u << 22 | 1023u << 12 | 4095u);
        EXPECT_EQ(ConvertDriverVersion(VendorId::Intel, "262143.16383"), 262143u << 14 | 16383u);
    }

    TEST_F(PhysicalDeviceTest, ValidatorJudgesTheAdaptersDriver)
    {
        // Without any record the answer is MissingInfo and there is no warning. The warning
        // further down appears when records exist but the adapter's vendor is not among them.
        EXPECT_EQ(FromSettings("{}").ValidateDriverVersion(Adapter(VendorId::nVidia, 1)), Result::MissingInfo);
        EXPECT_TRUE(m_trace.Warnings().empty());

        const PhysicalDeviceDriverValidator validator = FromSettings(R"({"driverInfo": {
            "nVidia": {"vendor": "nVidia", "minVersion": "31.0.15.3623", "versionsWithIssues": ["31.0.15.3000", "536.40"]},
            "Intel": {"vendor": "Intel", "minVersion": "101.1994"}}})");
        ASSERT_EQ(validator.m_driverInfo.size(), 2u);
        const PhysicalDeviceDriverInfo& nvidia = validator.m_driverInfo.at(VendorId::nVidia);
        ASSERT_EQ(nvidia.m_versionsWithIssues.size(), 2u);
        // The short and the four-piece spelling may be mixed within one record, since both end up
        // as the same kind of number.
        EXPECT_EQ(nvidia.m_versionsWithIssues[1].m_versionNumber, 536u << 22 | 40u << 14);

        const uint32_t minimum = 536u << 22 | 23u << 14;
        // Drops whatever loading reported, so that the lists below hold the reports of the
        // validation calls alone.
        m_trace.Clear();
        // The minimum itself is valid; the comparison is not a strict one.
        EXPECT_EQ(validator.ValidateDriverVersion(Adapter(VendorId::nVidia, minimum)), Result::Valid);
        EXPECT_EQ(validator.ValidateDriverVersion(Adapter(VendorId::Intel, 101u << 14 | 2000u)), Result::Valid);
        EXPECT_TRUE(m_trace.Reports().empty());

        // 536.40 lies above the minimum of 536.23 and is refused only because it is listed. The
        // reports quote the versions as they were written in the settings, not as numbers.
        EXPECT_EQ(validator.ValidateDriverVersion(Adapter(VendorId::nVidia, 536u << 22 | 40u << 14)), Result::KnownIssue);
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "PhysicalDeviceDriverValidator: Vendor nVidia driver version 536.40 is known to "
                                                                "have some issues with Lumora." });
        EXPECT_EQ(m_trace.Printfs(), std::vector<std::string>{ "RHISystem: Vendor nVidia must have a minimum version of 31.0.15.3623.\nAnd the "
                                                               "following versions are known to have issues with Lumora: 31.0.15.3000, 536.40.\n" });
        m_trace.Clear();
        // Below the minimum wins over a listed issue.
        EXPECT_EQ(validator.ValidateDriverVersion(Adapter(VendorId::nVidia, 530u << 22)), Result::BelowMinimumVersion);
        EXPECT_EQ(validator.ValidateDriverVersion(Adapter(VendorId::nVidia, 0)), Result::BelowMinimumVersion);
        EXPECT_EQ(m_trace.Warnings().front(),
            "PhysicalDeviceDriverValidator: Vendor nVidia should use a driver version higher than or equal to 31.0.15.3623.");
        m_trace.Clear();
        EXPECT_EQ(validator.ValidateDriverVersion(Adapter(VendorId::AMD, 5)), Result::MissingInfo);
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "PhysicalDeviceDriverValidator: Unable to verify driver versions. Vendor AMD "
                                                                "infomation is not provided in PhysicalDeviceDriverInfo.setreg." });
    }

    // In the first case AMD 23.5.2 would be compared with 536 << 22 and look far too old. In the
    // second the record has no vendor, so the two-piece text gives 0, and a minimum of 0 would let
    // every driver through. Both must count as missing information.
    TEST_F(PhysicalDeviceTest, ARecordFiledUnderAnotherVendorJudgesNoAdapter)
    {
        // The numbers of a record are encoded by the vendor it names; judged against an adapter of the vendor it is
        // filed under, they compare drivers of two encodings. A record that names no vendor encodes nothing at all.
        struct Case
        {
            const char* m_settings;
            VendorId m_adapterVendor;
            uint32_t m_driverVersion;
        };
        const Case cases[] = {
            // A current AMD driver 23.5.2 against an nVidia-encoded minimum.
            { R"({"driverInfo": {"AMD": {"vendor": "nVidia", "minVersion": "536.23"}}})", VendorId::AMD, 23u << 22 | 5u << 12 | 2u },
            // An old nVidia driver against a minimum that, read without a vendor, became 0.
            { R"({"driverInfo": {"nVidia": {"minVersion": "536.23", "versionsWithIssues": ["530.10"]}}})", VendorId::nVidia, 530u << 22 | 10u << 14 },
        };
        for (const Case& c : cases)
        {
            const PhysicalDeviceDriverValidator validator = FromSettings(c.m_settings);
            ASSERT_EQ(validator.m_driverInfo.size(), 1u) << c.m_settings;
            // Loading can warn about versions it cannot encode, as in the second case, so the
            // trace is emptied before the one expected warning is counted.
            m_trace.Clear();
            EXPECT_EQ(validator.ValidateDriverVersion(Adapter(c.m_adapterVendor, c.m_driverVersion)), Result::MissingInfo) << c.m_settings;
            ASSERT_EQ(m_trace.Warnings().size(), 1u) << c.m_settings;
            EXPECT_NE(m_trace.Warnings().front().find("PhysicalDeviceDriverInfo.setreg"), std::string::npos) << m_trace.Warnings().front();
            EXPECT_TRUE(m_trace.Printfs().empty()) << c.m_settings;
        }
    }

    TEST_F(PhysicalDeviceTest, TheDriverInfoSerializerTouchesNoObjectOfAnotherType)
    {
        // What the serializer is handed in place of a driver record: another object's bytes.
        alignas(PhysicalDeviceDriverInfo) std::array<unsigned char, sizeof(PhysicalDeviceDriverInfo)> other{};
        const VQ::Uuid otherType = VQ::VqTypeInfo<uint32_t>::Uuid();
        JsonPhysicalDeviceDriverInfoSerializer serializer;
        namespace JSR = VQ::JsonSerializationResult;
        // Passes the result code through unchanged, so that the checks see what the serializer
        // itself decided.
        const auto keepResult = [](std::string_view, JSR::ResultCode result, std::string_view) { return result; };

        rapidjson::Document input;
        // A well-formed record, so that the type id is the one reason for refusing it.
        input.Parse(R"({"vendor": "AMD", "versionsWithIssues": []})");
        VQ::JsonDeserializerSettings loadSettings;
        loadSettings.m_serializeContext = &m_serialize;
        loadSettings.m_registrationContext = &m_registration;
        loadSettings.m_issueCallback = keepResult;
        VQ::JsonDeserializerContext loadContext(loadSettings);
        EXPECT_EQ(serializer.Load(other.data(), otherType, input, loadContext).GetResultCode().GetProcessing(), JSR::Processing::Halted);
        EXPECT_TRUE(std::all_of(other.begin(), other.end(), [](unsigned char byte) { return byte == 0; })) << "the other object was written";

        rapidjson::Document output;
        VQ::JsonSerializerSettings storeSettings;
        storeSettings.m_serializeContext = &m_serialize;
        storeSettings.m_registrationContext = &m_registration;
        // With defaults kept, a serializer that went on would have fields to write even for a
        // record of zeros, which the check on output would notice.
        storeSettings.m_keepDefaults = true;
        storeSettings.m_issueCallback = keepResult;
        VQ::JsonSerializerContext storeContext(storeSettings, output.GetAllocator());
        EXPECT_EQ(serializer.Store(output, other.data(), nullptr, otherType, storeContext).GetResultCode().GetProcessing(), JSR::Processing::Halted);
        EXPECT_FALSE(output.IsObject()) << "the other object was read as a driver record";

        const std::string otherText = otherType.ToString<std::string>();
        // One assert per call, the load first, each naming the type id it was given.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{
                                         "Unable to deserialize PhysicalDeviceDriverInfo to json because the provided type is " + otherText,
                                         "Unable to serialize PhysicalDeviceDriverInfo to json because the provided type is " + otherText }));
    }

    // With no listed versions the second sentence of the message is left out, instead of ending in
    // an empty list.
    TEST_F(PhysicalDeviceTest, RequirementsPrintWithoutAnIssueList)
    {
        PhysicalDeviceDriverInfo info;
        ASSERT_TRUE(LoadJson(R"({"vendor": "nVidia", "minVersion": "536.23"})", info));
        EXPECT_EQ(info.m_minVersion.m_versionNumber, 536u << 22 | 23u << 14);
        info.PrintRequiredDiverInfo();
        EXPECT_EQ(m_trace.Printfs(), std::vector<std::string>{ "RHISystem: Vendor nVidia must have a minimum version of 536.23.\n" });
    }

    // The JSON form holds the readable texts and not the numbers; the numbers are worked out again
    // from the text and the vendor on loading. That is why an unreadable entry such as bad
    // survives the trip as text with number 0 instead of being dropped.
    TEST_F(PhysicalDeviceTest, DriverRecordsSurviveJson)
    {
        PhysicalDeviceDriverInfo info;
        ASSERT_TRUE(LoadJson(R"({"vendor": "AMD", "minVersion": "22.11.2", "versionsWithIssues": ["23.1.1", "bad"]})", info));
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "PhysicalDeviceDriverInfoSerializer: Vendor AMD version bad is using an unknown format." });
        const std::string stored = StoreJson(info);
        EXPECT_EQ(stored, R"({"vendor":"AMD","minVersion":"22.11.2","versionsWithIssues":["23.1.1","bad"]})");
        PhysicalDeviceDriverInfo loaded;
        ASSERT_TRUE(LoadJson(stored, loaded));
        EXPECT_EQ(loaded.m_vendorId, VendorId::AMD);
        EXPECT_EQ(loaded.m_minVersion.m_versionNumber, info.m_minVersion.m_versionNumber);
        ASSERT_EQ(loaded.m_versionsWithIssues.size(), 2u);
        EXPECT_EQ(loaded.m_versionsWithIssues[0].m_versionNumber, 23u << 22 | 1u << 12 | 1u);
        EXPECT_EQ(loaded.m_versionsWithIssues[1].m_readableVersion, "bad");
        EXPECT_EQ(loaded.m_versionsWithIssues[1].m_versionNumber, 0u);
    }

    // A broken field costs that field and not the rest of the record. 4318 is 0x10DE, the number
    // of nVidia, so a vendor may be given as a number; an unknown name gives Unknown. In the Intel
    // list the number 1 is kept as text and null is skipped, which leaves 2 entries.
    TEST_F(PhysicalDeviceTest, OddDriverRecordsLoadWhatTheyCan)
    {
        struct Case
        {
            const char* m_json;
            VendorId m_vendor;
            const char* m_minimum;
            std::size_t m_issues;
        };
        const Case cases[] = {
            { R"({"vendor": 4318, "minVersion": "536.23"})", VendorId::nVidia, "536.23", 0 },
            { R"({"vendor": "NoSuchVendor", "minVersion": "1.2.3"})", VendorId::Unknown, "1.2.3", 0 },
            // Numbers read as their text; a string is no list.
            { R"({"vendor": "AMD", "minVersion": 12, "versionsWithIssues": "1.2.3"})", VendorId::AMD, "12", 0 },
            { R"({"vendor": "Intel", "versionsWithIssues": [1, "101.2000", null]})", VendorId::Intel, "", 2 },
            { R"([1, 2, 3])", VendorId::Unknown, "", 0 },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            PhysicalDeviceDriverInfo info;
            // The result is left unchecked, as some of these inputs are malformed; what matters is
            // the state of the record afterwards.
            LoadJson(c.m_json, info);
            EXPECT_EQ(info.m_vendorId, c.m_vendor) << c.m_json;
            EXPECT_EQ(info.m_minVersion.m_readableVersion, c.m_minimum) << c.m_json;
            EXPECT_EQ(info.m_versionsWithIssues.size(), c.m_issues) << c.m_json;
            // Whatever was loaded, the number must match the text under the vendor that was loaded
            // with it, also when the text is empty or has too few pieces.
            EXPECT_EQ(info.m_minVersion.m_versionNumber, ConvertDriverVersion(info.m_vendorId, info.m_minVersion.m_readableVersion.c_str()));
        }
        // Whatever loaded, the validator judges every adapter without failing.
        const PhysicalDeviceDriverValidator validator = FromSettings(R"({"driverInfo": {"AMD": {"vendor": "AMD", "minVersion": "garbage"}}})");
        // The text has one piece and so gives 0, and no unsigned driver version is below that.
        EXPECT_EQ(validator.ValidateDriverVersion(Adapter(VendorId::AMD, 0)), Result::Valid) << "an unparseable minimum accepts every driver";
    }

    TEST_F(PhysicalDeviceTest, StoredLayouts)
    {
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{22052601-3C81-4FD2-AD46-1AE00F01E95E}")),
            (ClassLayout{ "PhysicalDeviceDescriptor", 1, { "m_description", "m_type", "m_vendorId", "m_deviceId", "m_driverVersion",
                "m_heapSizePerLevel" } }));
        // The field list is empty because the record's contents go through its JSON serializer and
        // not through reflected fields.
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{0063AFB9-C4F1-40F5-9F46-FEC631732F55}")), (ClassLayout{ "VQ::RHI::PhysicalDeviceDriverInfo", 1, {} }));
        EXPECT_EQ(Layout(VQ::Uuid::CreateString("{EA11001D-5A5D-43D6-A90C-77E5E44273FC}")),
            (ClassLayout{ "VQ::RHI::PhysicalDeviceDriverValidator", 1, { "driverInfo" } }));
        const auto vendors = EnumValues(VQ::Uuid::CreateString("{12E63C56-976A-4575-B89F-1AE8C6D104D4}"));
        ASSERT_EQ(vendors.size(), 9u);
        // Checks the registration order as well as the numbers: nVidia is the third entry and
        // Apple the last of nine.
        EXPECT_EQ(vendors[2], (std::pair<std::string, VQ::u64>{ "nVidia", 0x10DE }));
        EXPECT_EQ(vendors[8], (std::pair<std::string, VQ::u64>{ "Apple", 0x106B }));
        EXPECT_STREQ(JsonPhysicalDeviceDriverInfoSerializer().RTTI_GetTypeName(), "VQ::RHI::JsonPhysicalDeviceDriverInfoSerializer");

        PhysicalDeviceDescriptor adapter = Adapter(VendorId::Intel, 77);
        adapter.m_description = "Integrated";
        adapter.m_type = PhysicalDeviceType::GpuDiscrete;
        adapter.m_heapSizePerLevel = { 1u << 30, 1u << 28 };
        for (const PhysicalDeviceDescriptor& loaded : RoundTrips(adapter))
        {
            EXPECT_EQ(loaded.m_description, "Integrated");
            EXPECT_EQ(loaded.m_vendorId, VendorId::Intel);
            EXPECT_EQ(loaded.m_type, PhysicalDeviceType::GpuDiscrete);
            EXPECT_EQ(loaded.m_heapSizePerLevel[1], 1u << 28);
        }
    }
} // namespace
