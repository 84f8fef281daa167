/*
 * Checks a device's driver version against a per-vendor minimum and a list of versions with known
 * issues. Versions are written as text in JSON; on loading, ConvertDriverVersion packs each into a
 * 32-bit number in the vendor's own layout. ValidateDriverVersion then compares that number with
 * the one in the device descriptor. The packing depends on the vendor, so the vendor must be known
 * before a text is converted, and numbers of different vendors can't be compared.
 */
#include <Lumora/RHI.Reflect/PhysicalDeviceDriverInfoSerializer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/Locale.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <limits>
#include <string>

namespace VQ::RHI
{
    namespace
    {
        using StringList = VQStd::vector<VQStd::string>;

        //! Pieces stay as read (before any cut to 32 bits) so that the encoder can tell a piece that does not fit its field.
        VQStd::vector<long> SplitVersion(std::string_view text)
        {
            // The result has at least one element: "1.2.5000" gives 1, 2 and 5000, a text without
            // dots gives one piece, and a trailing dot adds an empty last piece.
            VQStd::vector<long> parts;
            std::size_t start = 0;
            while (true)
            {
                const std::size_t dot = text.find('.', start);
                const std::string piece(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
                // Saturated at a long's bounds, as strtol gives it, so that a huge piece still fails its field.
                const long long read = Locale::ParseLongLong(piece.c_str(), nullptr, 10);
                parts.push_back(static_cast<long>(
                    std::clamp<long long>(read, std::numeric_limits<long>::min(), std::numeric_limits<long>::max())));
                if (dot == std::string_view::npos)
                {
                    return parts;
                }
                start = dot + 1;
            }
        }

        //! A piece wider than its field would spill into its neighbour's bits (AMD 1.2.5000 would read as 1.3.904) and make
        //! the validator compare against another driver; such a text is treated like one in an unknown format.
        bool FitsField(long piece, unsigned bits)
        {
            // A 10-bit field takes 0 to 1023; 1024 and negative pieces are refused.
            return piece >= 0 && static_cast<unsigned long>(piece) < (1ul << bits);
        }
    } // namespace

    // Chooses the packing by vendor and by the number of pieces. Higher pieces go into higher
    // bits, so a plain comparison of two results from the same vendor orders the versions.
    uint32_t ConvertDriverVersion(VendorId vendorId, std::string_view readableVersion)
    {
        const VQStd::vector<long> p = SplitVersion(readableVersion);
        // To be used once the piece count and the field widths have been checked: it neither tests
        // the index nor reports a value cut to 32 bits.
        const auto u = [&p](std::size_t i)
        {
            return static_cast<uint32_t>(p[i]);
        };
        switch (vendorId)
        {
        case VendorId::nVidia:
            // The size test comes first so that the pieces after it exist. 456.71 becomes 456 <<
            // 22 | 71 << 14, which is 1913765888.
            if (p.size() == 2 && FitsField(p[0], 10) && FitsField(p[1], 8))
            {
                return u(0) << 22 | u(1) << 14;
            }
            if (p.size() == 4 && FitsField(p[2], 32) && FitsField(p[3], 32) && FitsField((p[2] % 10) * 100 + p[3] / 100, 10))
            {
                // Windows form a.b.cd.efgh: the driver is d ef.gh.
                return ((u(2) % 10) * 100 + u(3) / 100) << 22 | (u(3) % 100) << 14;
            }
            break;
        case VendorId::Intel:
            if (p.size() == 2 && FitsField(p[0], 18) && FitsField(p[1], 14))
            {
                return u(0) << 14 | u(1);
            }
            // The first two pieces are left out, so 31.0.100.9466 and 100.9466 both give 100 << 14
            // | 9466, which is 1647866.
            if (p.size() == 4 && FitsField(p[2], 18) && FitsField(p[3], 14))
            {
                return u(2) << 14 | u(3);
            }
            break;
        default:
            // Ten, ten and twelve bits: 1.2.3 becomes 4194304 + 8192 + 3 = 4202499.
            if (p.size() == 3 && FitsField(p[0], 10) && FitsField(p[1], 10) && FitsField(p[2], 12))
            {
                return u(0) << 22 | u(1) << 12 | u(2);
            }
            break;
        }
        // Reached when the piece count or a width fits none of the vendor's forms. The copy
        // provides the terminating null that %s needs and a string_view does not promise.
        const std::string text(readableVersion);
        VQ_Warning("PhysicalDeviceDriverInfoSerializer", false, "Vendor %s version %s is using an unknown format.", ToString(vendorId),
            text.c_str());
        return 0;
    }

    VQ::Uuid PhysicalDeviceDriverInfo::TYPEINFO_Uuid()
    {
        // This id links the type to its JSON serializer: Reflect registers the serializer under
        // it, and Load and Store compare against it.
        static const VQ::Uuid s_id = VQ::Uuid::CreateString("{0063AFB9-C4F1-40F5-9F46-FEC631732F55}");
        return s_id;
    }

    void PhysicalDeviceDriverInfo::Reflect(VQ::ReflectContext* context)
    {
        // The two kinds of context are served by separate calls: a JSON registration context gets
        // the serializer, a serialize context gets the type itself.
        if (auto* registration = VQ::RttiCast<VQ::JsonRegistrationContext>(context))
        {
            registration->Serializer<JsonPhysicalDeviceDriverInfoSerializer>()->HandlesTypeId(TYPEINFO_Uuid());
        }
        else if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // No fields are listed, because reading and writing go through
            // JsonPhysicalDeviceDriverInfoSerializer.
            serializeContext->Class<PhysicalDeviceDriverInfo>()->Version(1);
            // The serializer loads the issue list through this container type.
            VQ::SerializeGenericTypeInfo<StringList>::GetGenericInfo()->Reflect(serializeContext);
        }
    }

    // Prints the minimum and, if there are entries, the versions with issues as one message.
    // ValidateDriverVersion calls it after its own warning, so the user sees the full requirements
    // and not just the failed check.
    void PhysicalDeviceDriverInfo::PrintRequiredDiverInfo() const
    {
        std::string text = "Vendor ";
        text += ToString(m_vendorId);
        text += " must have a minimum version of ";
        text += m_minVersion.m_readableVersion.c_str();
        if (!m_versionsWithIssues.empty())
        {
            text += ".\nAnd the following versions are known to have issues with Lumora: ";
            for (std::size_t i = 0; i < m_versionsWithIssues.size(); ++i)
            {
                text += i == 0 ? "" : ", ";
                text += m_versionsWithIssues[i].m_readableVersion.c_str();
            }
        }
        text += ".\n";
        // The text is passed as an argument, not as the format, so a percent sign in a version
        // string is printed as it stands.
        VQ_Printf("RHISystem", "%s", text.c_str());
    }

    VQ::Uuid JsonPhysicalDeviceDriverInfoSerializer::TYPEINFO_Uuid()
    {
        static const VQ::Uuid s_id = VQ::Uuid::CreateString("{E7C48E1F-7483-4451-897D-34472611E824}");
        return s_id;
    }

    VQ::JsonSerializationResult::Result JsonPhysicalDeviceDriverInfoSerializer::Load(
        void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context)
    {
        namespace JSR = VQ::JsonSerializationResult;
        VQ_Assert(outputValueTypeId == PhysicalDeviceDriverInfo::TYPEINFO_Uuid(),
            "Unable to deserialize PhysicalDeviceDriverInfo to json because the provided type is %s",
            outputValueTypeId.ToString<VQStd::string>().c_str());
        // The target is another type's object: loading into it as a driver record would write over its memory.
        if (outputValueTypeId != PhysicalDeviceDriverInfo::TYPEINFO_Uuid())
        {
            return context.Report(JSR::Tasks::ReadField, JSR::Outcomes::Catastrophic, "Unable to load a physical device driver Info here.");
        }

        auto* info = static_cast<PhysicalDeviceDriverInfo*>(outputValue);
        JSR::ResultCode result(JSR::Tasks::ReadField);
        // Set before reading so that a document without a vendor leaves Unknown here and not a
        // value from earlier use of the object.
        info->m_vendorId = VendorId::Unknown;
        StringList versionsWithIssues;
        result.Combine(ContinueLoadingFromJsonObjectField(&info->m_vendorId, VQ::VqTypeInfo<VendorId>::Uuid(), inputValue, "vendor", context));
        result.Combine(ContinueLoadingFromJsonObjectField(
            &info->m_minVersion.m_readableVersion, VQ::VqTypeInfo<VQStd::string>::Uuid(), inputValue, "minVersion", context));
        result.Combine(ContinueLoadingFromJsonObjectField(
            &versionsWithIssues, VQ::VqTypeInfo<StringList>::Uuid(), inputValue, "versionsWithIssues", context));

        // Conversion waits until the fields have been read, because the vendor selects the
        // packing: 100.9466 is valid for Intel but has too few pieces for the default layout.
        info->m_minVersion.m_versionNumber = ConvertDriverVersion(info->m_vendorId, info->m_minVersion.m_readableVersion);
        for (const VQStd::string& version : versionsWithIssues)
        {
            // Number and text are kept together: the number is for comparing, the text for
            // messages and for Store.
            info->m_versionsWithIssues.push_back({ ConvertDriverVersion(info->m_vendorId, version), version });
        }
        return context.Report(result,
            result.GetProcessing() == JSR::Processing::Completed ? "Successfully loaded physical device driver Info."
                                                                 : "Partially loaded physical device driver Info.");
    }

    VQ::JsonSerializationResult::Result JsonPhysicalDeviceDriverInfoSerializer::Store(rapidjson::Value& outputValue, const void* inputValue,
        [[maybe_unused]] const void* defaultValue, const VQ::Uuid& valueTypeId, VQ::JsonSerializerContext& context)
    {
        namespace JSR = VQ::JsonSerializationResult;
        VQ_Assert(valueTypeId == PhysicalDeviceDriverInfo::TYPEINFO_Uuid(),
            "Unable to serialize PhysicalDeviceDriverInfo to json because the provided type is %s", valueTypeId.ToString<VQStd::string>().c_str());
        // The cast below holds for this type alone, so an object of another type is turned away
        // before it is read.
        if (valueTypeId != PhysicalDeviceDriverInfo::TYPEINFO_Uuid())
        {
            return context.Report(JSR::Tasks::WriteValue, JSR::Outcomes::Catastrophic, "Unable to store a physical device driver Info here.");
        }

        const auto* info = static_cast<const PhysicalDeviceDriverInfo*>(inputValue);
        JSR::ResultCode result(JSR::Tasks::WriteValue);
        StringList versionsWithIssues;
        // Just the texts are written. The packed numbers can be derived from them and the vendor,
        // and Load does so.
        for (const PhysicalDeviceDriverInfo::DriverVersion& version : info->m_versionsWithIssues)
        {
            versionsWithIssues.push_back(version.m_readableVersion);
        }
        // Vendor is the one field given a default to compare with; the other two pass null in that
        // place.
        const VendorId defaultVendor = VendorId::Unknown;
        result.Combine(ContinueStoringToJsonObjectField(
            outputValue, "vendor", &info->m_vendorId, &defaultVendor, VQ::VqTypeInfo<VendorId>::Uuid(), context));
        result.Combine(ContinueStoringToJsonObjectField(
            outputValue, "minVersion", &info->m_minVersion.m_readableVersion, nullptr, VQ::VqTypeInfo<VQStd::string>::Uuid(), context));
        result.Combine(ContinueStoringToJsonObjectField(
            outputValue, "versionsWithIssues", &versionsWithIssues, nullptr, VQ::VqTypeInfo<StringList>::Uuid(), context));
        return context.Report(result,
            result.GetProcessing() == JSR::Processing::Completed ? "Successfully stored physical device driver Info."
                                                                 : "Partially stored physical device driver Info.");
    }

    VQ::Uuid PhysicalDeviceDriverValidator::TYPEINFO_Uuid()
    {
        static const VQ::Uuid s_id = VQ::Uuid::CreateString("{EA11001D-5A5D-43D6-A90C-77E5E44273FC}");
        return s_id;
    }

    void PhysicalDeviceDriverValidator::Reflect(VQ::ReflectContext* context)
    {
        // The driver record is the value type of m_driverInfo and is registered first. For a JSON
        // registration context this call is all that happens, as the cast below then gives null.
        PhysicalDeviceDriverInfo::Reflect(context);
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<PhysicalDeviceDriverValidator>()->Version(1)->Field("driverInfo", &PhysicalDeviceDriverValidator::m_driverInfo);
        }
    }

    // The checks run from missing data to the minimum and then to the known issues, and the first
    // that applies decides the result. A driver below the minimum is thus reported as such even if
    // it is also on the issue list.
    PhysicalDeviceDriverValidator::ValidationResult PhysicalDeviceDriverValidator::ValidateDriverVersion(
        const PhysicalDeviceDescriptor& descriptor) const
    {
        constexpr const char* Window = "PhysicalDeviceDriverValidator";
        // With no records at all the answer is MissingInfo without a warning; the warning below is
        // for a vendor absent from a list that has others.
        if (m_driverInfo.empty())
        {
            return ValidationResult::MissingInfo;
        }
        const auto found = m_driverInfo.find(descriptor.m_vendorId);
        if (found == m_driverInfo.end())
        {
            VQ_Warning(Window, false, "Unable to verify driver versions. Vendor %s infomation is not provided in PhysicalDeviceDriverInfo.setreg.",
                ToString(descriptor.m_vendorId));
            return ValidationResult::MissingInfo;
        }
        const PhysicalDeviceDriverInfo& info = found->second;
        if (info.m_vendorId != found->first)
        {
            // The record's numbers were encoded for the vendor it names (none at all when it names none): compared with
            // this adapter's driver they would pass or fail it on numbers of another encoding.
            VQ_Warning(Window, false,
                "Unable to verify driver versions. Vendor %s infomation in PhysicalDeviceDriverInfo.setreg names the vendor %s.",
                ToString(descriptor.m_vendorId), ToString(info.m_vendorId));
            return ValidationResult::MissingInfo;
        }
        // Equal to the minimum is enough. For a minimum of 100.9466 from Intel, stored as 1647866,
        // a driver numbered 1647865 is too old and 1647866 goes on to the issue list.
        if (descriptor.m_driverVersion < info.m_minVersion.m_versionNumber)
        {
            VQ_Warning(Window, false, "Vendor %s should use a driver version higher than or equal to %s.", ToString(descriptor.m_vendorId),
                info.m_minVersion.m_readableVersion.c_str());
            info.PrintRequiredDiverInfo();
            return ValidationResult::BelowMinimumVersion;
        }
        for (const PhysicalDeviceDriverInfo::DriverVersion& version : info.m_versionsWithIssues)
        {
            // An issue entry covers exactly one version: neighbouring versions need entries of
            // their own.
            if (descriptor.m_driverVersion == version.m_versionNumber)
            {
                VQ_Warning(Window, false, "Vendor %s driver version %s is known to have some issues with Lumora.", ToString(descriptor.m_vendorId),
                    version.m_readableVersion.c_str());
                info.PrintRequiredDiverInfo();
                return ValidationResult::KnownIssue;
            }
        }
        return ValidationResult::Valid;
    }
} // namespace VQ::RHI
