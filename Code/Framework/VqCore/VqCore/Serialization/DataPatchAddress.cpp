/*
 * Turns addresses, the lists of steps that name a place inside a reflected object, into text and
 * back, and compares and hashes them. A step built from class data gets its path text at
 * construction, and saving an address joins those texts. Loading goes the other way: the stream
 * version selects raw 64-bit keys or path text, and path text is cut at each slash and parsed
 * piece by piece into type id, key and version. The writers' format strings and the parser's
 * separators describe one stored format, so they have to change together.
 */
#include <VqCore/Serialization/DataPatchAddress.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/Internal/ApplicationContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cinttypes>
#include <cstdlib>
#include <limits>

namespace VQ::DataPatchInternal
{
    namespace
    {
        // The writers pass data() to a %s, so this has to stay a null-terminated literal. It is
        // two bytes long, which is why the parser steps over it by size() and not by one.
        constexpr std::string_view VersionSeparator = "\xC2\xB7"; // U+00B7 MIDDLE DOT
        constexpr std::string_view TypeIdOpen = "({";
        constexpr std::string_view TypeIdClose = "})";
        constexpr std::string_view MemberSeparator = "::";
        constexpr std::string_view EntrySeparator = "#";

        // Gives a step such as "Name({id})::Member·3/". The format adds only the parentheses, so
        // the braces the parser searches for have to come from the id's own text.
        VQStd::string MemberText(const char* className, const Uuid& typeId, const char* memberName, u32 version)
        {
            return VQStd::string::format("%s(%s)::%s%s%u%s", className ? className : "", typeId.ToFixedString().c_str(), memberName ? memberName : "",
                VersionSeparator.data(), version, "/");
        }

        // Key 17 becomes "17/", which LoadLegacyElement can read back, so an address loaded from
        // the old binary keys can be saved as path text.
        VQStd::string LegacyText(u64 key)
        {
            return VQStd::string::format("%llu/", static_cast<unsigned long long>(key));
        }

        //! Decimal digits from the start, stopping at the first other character; nothing when the
        //! digits pass `largest`, which would otherwise wrap onto the key or version of another step.
        VQStd::optional<u64> ParseDecimal(std::string_view text, u64 largest = ~u64{ 0 })
        {
            u64 value = 0;
            for (char c : text)
            {
                if (c < '0' || c > '9')
                {
                    break;
                }
                const u64 digit = static_cast<u64>(c - '0');
                // Tested before multiplying, so the value cannot wrap. With largest 4294967295 and
                // value 429496729, digit 5 passes because (4294967295 - 5) / 10 is 429496729, and
                // digit 6 fails because the quotient drops to 429496728.
                if (value > (largest - digit) / 10)
                {
                    return std::nullopt;
                }
                value = value * 10 + digit;
            }
            // Text without a leading digit, empty text included, ends here with 0; nullopt stands
            // for overflow alone.
            return value;
        }
    } // namespace

    AddressTypeElement::AddressTypeElement(
        u64 key, const Serialize::ClassData* classData, const Serialize::ClassElement* classElement, ElementType kind)
        : m_key(key)
        , m_isValid(true)
    {
        // Without class data there is no type id or version to print, so only a legacy step, whose
        // text is just the key, gets a text. Other kinds keep their key and count as valid, but
        // add nothing to ToPathText.
        if (!classData)
        {
            if (kind == ElementType::Legacy)
            {
                m_pathText = LegacyText(key);
            }
            return;
        }
        m_typeId = classData->m_typeId;
        m_typeVersion = classData->m_version;
        switch (kind)
        {
        case ElementType::Member:
            if (classElement)
            {
                // A string_view must not be built from a null pointer, so a missing name is
                // checked as an empty one.
                const std::string_view name = classElement->m_name ? classElement->m_name : "";
                VQ_Error("Serialization", name.find(VersionSeparator) == std::string_view::npos,
                    "Detected elementName containing restricted character \"%s\" within classElement: %s owned by class: %s while building an "
                    "address element for a DataPatch\nThis likely occured while making an override on a slice instance in the Editor\nIf "
                    "this change is pushed to slice the override will fail to load back in\nIt is recommended to remove the \"%s\" "
                    "character from the identified classElement where it is reflected to the serializer",
                    VersionSeparator.data(), classElement->m_name, classData->m_name ? classData->m_name : "", VersionSeparator.data());
                m_pathText = MemberText(classData->m_name, m_typeId, classElement->m_name, m_typeVersion);
            }
            break;
        // Entry 12 of a class at version 3 gives "Name({id})#12·3/". The key itself is stored
        // here, while a member's key is computed again from its name on loading.
        case ElementType::ContainerEntry:
            m_pathText = VQStd::string::format("%s(%s)#%" PRIu64 "%s%u%s", classData->m_name ? classData->m_name : "", m_typeId.ToFixedString().c_str(), key,
                VersionSeparator.data(), m_typeVersion, "/");
            break;
        case ElementType::Legacy:
            m_pathText = LegacyText(key);
            break;
        }
    }

    // Makes a member step under another name, with the type taken from the model. The key is the
    // checksum of the name, as in LoadAddressElementFromPath, so loading this step's text gives
    // the same key. The class name is only looked up for the text; it stays empty when the class
    // is not found, which the parser accepts because it ignores what stands before "({".
    AddressTypeElement::AddressTypeElement(std::string_view newName, u32 version, const AddressTypeElement& model, SerializeContext* context)
        : m_typeId(model.m_typeId)
        , m_key(static_cast<u32>(Crc32(newName)))
        , m_typeVersion(version)
        , m_isValid(true)
    {
        const Serialize::ClassData* classData = nullptr;
        if (SerializeContext* serializeContext = Utils::ContextOrApplications(context))
        {
            classData = serializeContext->FindClassData(m_typeId);
        }
        // The view need not end in a null character, but MemberText prints the name with %s.
        const VQStd::string name(newName.data(), newName.size());
        m_pathText = MemberText(classData ? classData->m_name : "", m_typeId, name.c_str(), version);
    }

    // Only the type id and version fields are new; the key and the path text are taken over from
    // the model unchanged.
    AddressTypeElement::AddressTypeElement(const Uuid& typeId, u32 version, const AddressTypeElement& model)
        : m_typeId(typeId)
        , m_pathText(model.m_pathText)
        , m_key(model.m_key)
        , m_typeVersion(version)
        , m_isValid(true)
    {
    }

    // Compares step by step in order; the legacy and validity marks of the two addresses play no
    // part.
    bool AddressType::operator==(const AddressType& other) const
    {
        if (size() != other.size())
        {
            return false;
        }
        for (std::size_t i = 0; i < size(); ++i)
        {
            if ((*this)[i] != other[i])
            {
                return false;
            }
        }
        return true;
    }

    VQStd::string AddressType::ToPathText() const
    {
        VQStd::string text;
        for (const AddressTypeElement& element : *this)
        {
            text += element.m_pathText;
        }
        return text;
    }

    std::size_t AddressTypeHash::operator()(const AddressType& address) const
    {
        u64 hash = 0;
        for (const AddressTypeElement& element : address)
        {
            // Only keys are mixed in, so addresses that differ just in types or versions share a
            // hash and are left to operator== to tell apart. The shifts make the order of steps
            // count. A single step with key 1 hashes to 0x9E3779BA.
            hash ^= element.m_key + 0x9E3779B9ull + (hash << 6) + (hash >> 2);
        }
        return static_cast<std::size_t>(hash);
    }

    // An address without text writes no bytes and returns 0; LoadCurrentForm reads such an empty
    // stream back as an empty address.
    std::size_t AddressTypeSerializer::Save(const void* classPtr, IO::GenericStream& stream, bool)
    {
        const VQStd::string text = static_cast<const AddressType*>(classPtr)->ToPathText();
        return text.empty() ? 0 : static_cast<std::size_t>(stream.Write(text.size(), text.data()));
    }

    bool AddressTypeSerializer::Load(void* classPtr, IO::GenericStream& stream, unsigned int version, bool)
    {
        AddressType& address = *static_cast<AddressType*>(classPtr);
        return version == 0 ? LoadLegacyForm(address, stream) : LoadCurrentForm(address, stream);
    }

    bool AddressTypeSerializer::LoadLegacyForm(AddressType& address, IO::GenericStream& stream) const
    {
        address.clear();
        address.SetLegacy(true);
        // Only whole keys are read: a trailing partial key is ignored rather than read past.
        const std::size_t count = static_cast<std::size_t>(stream.GetLength()) / sizeof(u64);
        // A stream of 20 bytes gives two keys and leaves the last 4 bytes unread.
        VQStd::vector<u64> keys(count);
        if (count != 0)
        {
            stream.Read(count * sizeof(u64), keys.data());
        }
        for (u64 key : keys)
        {
            address.emplace_back(key, nullptr, nullptr, AddressTypeElement::ElementType::Legacy);
        }
        return true;
    }

    bool AddressTypeSerializer::LoadCurrentForm(AddressType& address, IO::GenericStream& stream) const
    {
        address.clear();
        const std::size_t length = static_cast<std::size_t>(stream.GetLength());
        if (length == 0)
        {
            return true;
        }
        VQStd::string text(length, '\0');
        const std::size_t read = static_cast<std::size_t>(stream.Read(length, text.data()));
        // A short read shrinks the text to what arrived, so the zero filler is not parsed as part
        // of a step.
        text.resize(read);

        bool loaded = text.find('/') != VQStd::string::npos;
        if (loaded)
        {
            std::size_t consumed = 0;
            std::size_t start = 0;
            for (std::size_t slash = text.find('/'); slash != VQStd::string::npos; slash = text.find('/', start))
            {
                // The piece includes its slash: "5/9/" gives "5/" and "9/". A slash ends a step
                // wherever it stands, so no name inside a step may contain one.
                address.push_back(LoadAddressElementFromPath(std::string_view(text).substr(start, slash + 1 - start)));
                if (!address.back().IsValid())
                {
                    loaded = false;
                    break;
                }
                consumed += address.back().m_pathText.size();
                start = slash + 1;
            }
            // Catches text after the last slash: "5/9" consumes 2 of 3 characters and fails. The
            // sum works because both element loaders keep the piece they were given as the path
            // text.
            loaded = loaded && consumed == text.size();
        }
        if (!loaded)
        {
            VQ_Error("DataPatch::AddressTypeSerializer::Load", false,
                "DataPatch AddressType: %s failed to load.\nThis could be caused by a corrupted DataPatch AddressType on disk.\nDataPatch "
                "owning this address will fail to apply.",
                text.c_str());
            // Steps parsed before the bad one are dropped too, so a failed load leaves no partial
            // address that could match a real place.
            address.clear();
            address.SetValid(false);
        }
        return loaded;
    }

    // Saved data already is path text, so the bytes are copied as they are, and TextToData copies
    // them back for versions other than 0.
    std::size_t AddressTypeSerializer::DataToText(IO::GenericStream& in, IO::GenericStream& out, bool)
    {
        const std::size_t length = static_cast<std::size_t>(in.GetLength());
        VQStd::vector<char> bytes(length);
        in.Seek(0, IO::GenericStream::SeekMode::Begin);
        const std::size_t read = length ? static_cast<std::size_t>(in.Read(length, bytes.data())) : 0;
        return read ? static_cast<std::size_t>(out.Write(read, bytes.data())) : 0;
    }

    std::size_t AddressTypeSerializer::TextToData(const char* text, unsigned int textVersion, IO::GenericStream& stream, bool)
    {
        const std::string_view input = text ? text : "";
        if (textVersion != 0)
        {
            return input.empty() ? 0 : static_cast<std::size_t>(stream.Write(input.size(), input.data()));
        }
        // A last unpaired hexadecimal digit carries no whole byte and is dropped. A pair that is not two
        // hexadecimal digits is no byte ("-1" is not 0xFF): such a text loads nothing.
        const auto digit = [](char c) -> int
        {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };
        // Version 0 text spells the bytes of the raw keys, two digits each: "4F" becomes 0x4F, and
        // 16 digits make one key for LoadLegacyForm.
        const std::size_t pairs = input.size() / 2;
        VQStd::vector<u8> bytes;
        bytes.reserve(pairs);
        for (std::size_t i = 0; i < pairs; ++i)
        {
            const int high = digit(input[2 * i]);
            const int low = digit(input[2 * i + 1]);
            if (high < 0 || low < 0)
            {
                return 0;
            }
            bytes.push_back(static_cast<u8>((high << 4) | low));
        }
        // Written only after all pairs have been decoded, so a bad pair leaves the stream
        // untouched.
        for (const u8 byte : bytes)
        {
            stream.Write(1, &byte);
        }
        return pairs;
    }

    bool AddressTypeSerializer::CompareValueData(const void* lhs, const void* rhs)
    {
        return *static_cast<const AddressType*>(lhs) == *static_cast<const AddressType*>(rhs);
    }

    // A step becomes valid only in LoadElementFinalize or LoadLegacyElement. The early returns
    // hand back the element as constructed and rely on a default one being invalid.
    AddressTypeElement AddressTypeSerializer::LoadAddressElementFromPath(std::string_view pathElement) const
    {
        AddressTypeElement element;
        const std::size_t open = pathElement.find(TypeIdOpen);
        if (pathElement.size() <= 1 || open == std::string_view::npos)
        {
            LoadLegacyElement(element, pathElement, 1);
            return element;
        }
        const std::size_t close = pathElement.find(TypeIdClose, open);
        if (close == std::string_view::npos)
        {
            return element;
        }
        bool isMember = true;
        // "::" is tried before "#", so a member whose name contains "#" is still read as a member.
        std::size_t separator = pathElement.find(MemberSeparator, close);
        if (separator == std::string_view::npos)
        {
            isMember = false;
            separator = pathElement.find(EntrySeparator, close);
        }
        if (separator == std::string_view::npos)
        {
            return element;
        }
        // The version follows the last middle dot: one inside the member's name (reported when the step was made)
        // stays part of the name.
        const std::size_t dot = pathElement.rfind(VersionSeparator);
        const std::size_t separatorEnd = separator + (isMember ? MemberSeparator.size() : EntrySeparator.size());
        // The separator must follow the type id directly, so a "::" or "#" found further on is
        // refused. The dot must not come before the key, or the length dot - keyStart below would
        // wrap around.
        if (dot == std::string_view::npos || dot < separatorEnd || separator != close + TypeIdClose.size())
        {
            return element;
        }

        const std::string_view typeIdText = pathElement.substr(open + TypeIdOpen.size(), close - open - TypeIdOpen.size());
        element.m_typeId = Uuid::CreateStringSkipWarnings(typeIdText, true);
        const std::size_t keyStart = separatorEnd;
        const std::string_view keyText = pathElement.substr(keyStart, dot - keyStart);
        if (isMember)
        {
            element.m_key = static_cast<u64>(static_cast<u32>(Crc32(keyText)));
        }
        else if (const VQStd::optional<u64> key = ParseDecimal(keyText))
        {
            element.m_key = *key;
        }
        else
        {
            return element;
        }
        const std::size_t versionStart = dot + VersionSeparator.size();
        const std::size_t versionEnd = pathElement.size() - 1;
        // The version is what lies between the dot and the closing slash. If nothing does, the
        // empty text parses as version 0.
        LoadElementFinalize(element, pathElement,
            versionEnd > versionStart ? pathElement.substr(versionStart, versionEnd - versionStart) : std::string_view());
        return element;
    }

    void AddressTypeSerializer::LoadLegacyElement(AddressTypeElement& element, std::string_view pathElement, std::size_t trailingCount) const
    {
        const std::string_view rest = pathElement.substr(0, pathElement.size() > trailingCount ? pathElement.size() - trailingCount : 0);
        element.m_pathText.assign(pathElement.data(), pathElement.size());
        // ParseDecimal would stop at the first other character and take "12x" as 12, so the whole
        // text is checked for digits first.
        for (char c : rest)
        {
            if (c < '0' || c > '9')
            {
                return;
            }
        }
        if (const VQStd::optional<u64> key = ParseDecimal(rest))
        {
            element.m_key = *key;
            element.m_isValid = true;
        }
    }

    void AddressTypeSerializer::LoadElementFinalize(AddressTypeElement& element, std::string_view pathElement, std::string_view version) const
    {
        // The limit keeps the cast below from truncating: 4294967296 is refused and does not turn
        // into version 0.
        const VQStd::optional<u64> parsedVersion = ParseDecimal(version, std::numeric_limits<u32>::max());
        element.m_isValid = !element.m_typeId.IsNull() && parsedVersion.has_value();
        element.m_typeVersion = static_cast<u32>(parsedVersion.value_or(0));
        // The text is kept as read and not rebuilt from the fields, so LoadCurrentForm's character
        // count adds up and saving the address again writes the same bytes.
        element.m_pathText.assign(pathElement.data(), pathElement.size());
    }
} // namespace VQ::DataPatchInternal
