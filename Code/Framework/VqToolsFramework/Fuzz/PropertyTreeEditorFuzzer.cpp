// libFuzzer entry point for the property tree editor, as scripts drive it: the
// input is a run of operations on one reflected object (paths from its own
// list or made of input bytes, values of many kinds and bit patterns, NaN,
// infinities and out-of-range numbers included, container keys of any kind).
// Nothing may crash, overflow or reach undefined behaviour; a value written
// with the property's own type reads back the same, and a container grows or
// shrinks by one on each successful append, add or remove.
//
// An operation is [code][path byte][key kind][key: 8 bytes][value kind][value: 8 bytes].

#include "../../VqCore/Fuzz/QuietTrace.h"
#include "../../../TestSupport/Tests/Common/ReflectionApplicationStub.h"

#include <VqToolsFramework/PropertyTreeEditor/PropertyTreeEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>

#include <VqCore/Name/NameDictionary.h>
#include <VqCore/Serialization/EditContext.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <typeinfo>

namespace
{
    using VqToolsFramework::PropertyTreeEditor;
    namespace Visibility = VqToolsFramework::Visibility;

    enum class Mode : int
    {
        Off = 0,
        On = 1,
    };
    // Found by argument-dependent lookup on the type_identity argument, so this and the name
    // function below have to stay in Mode's own namespace. An enum has no body for VQ_TYPE_INFO,
    // which the two structs use instead.
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Mode>) { return VQ::Uuid::CreateString("{8B0C6D21-3E4F-4A5B-9C7D-1E2F3A4B5C60}"); }
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Mode>) { return VQ::TypeNameString("Mode"); }

    struct Offset
    {
        VQ_TYPE_INFO(Offset, "{8B0C6D21-3E4F-4A5B-9C7D-1E2F3A4B5C61}")
        float m_x = 0.0f;
    };

    // Gives the editor one property for each sort of target: integers of several widths, both
    // floating types, text, an enum, a nested class, sequences, maps and a set. The sequences
    // start with items, so removal and lookup have something to hit at once, while the maps and
    // the set start empty. The initial values return with each input, because the object is made
    // anew every time.
    struct Subject
    {
        VQ_TYPE_INFO(Subject, "{8B0C6D21-3E4F-4A5B-9C7D-1E2F3A4B5C62}")
        float m_speed = 1.0f;
        double m_precise = 0.5;
        int m_count = 3;
        int m_secret = 7;
        unsigned char m_byte = 0;
        unsigned short m_small = 0;
        long long m_big = 0;
        unsigned long long m_huge = 0;
        bool m_enabled = false;
        VQStd::string m_label = "label";
        Mode m_mode = Mode::Off;
        Offset m_offset;
        VQStd::vector<float> m_list{ 1.0f, 2.0f, 3.0f };
        VQStd::vector<VQStd::string> m_names{ "a" };
        VQStd::vector<Offset> m_offsets{ Offset{} };
        VQStd::map<int, float> m_table;
        VQStd::unordered_map<VQStd::string, int> m_byName;
        VQStd::unordered_set<int> m_set;
    };

    // Put on Speed as an attribute with the value true, so one property in the reflected set
    // carries it.
    constexpr VQ::u32 ReadOnlyId = 0x3c5ecbf8;

    //! Made before the members that use names: reflection names what it registers.
    struct NameDictionaryFirst
    {
        NameDictionaryFirst()
        {
            // A dictionary that is already there is kept; one is created only when none is ready.
            if (!VQ::NameDictionary::IsReady())
            {
                VQ::NameDictionary::Create();
            }
        }
    };

    // Registers the test types twice over: the serialize context learns their layout, and the edit
    // context gives the display names and groups that appear in the editor's paths.
    struct Reflected
    {
        Reflected()
        {
            VQ::SerializeContext& serialize = m_app.Serialize();
            serialize.Enum<Mode>()->Value("Off", Mode::Off)->Value("On", Mode::On);
            serialize.Class<Offset>()->Field("x", &Offset::m_x);
            serialize.Class<Subject>()
                ->Field("speed", &Subject::m_speed)
                ->Field("precise", &Subject::m_precise)
                ->Field("count", &Subject::m_count)
                ->Field("secret", &Subject::m_secret)
                ->Field("byte", &Subject::m_byte)
                ->Field("small", &Subject::m_small)
                ->Field("big", &Subject::m_big)
                ->Field("huge", &Subject::m_huge)
                ->Field("enabled", &Subject::m_enabled)
                ->Field("label", &Subject::m_label)
                ->Field("mode", &Subject::m_mode)
                ->Field("offset", &Subject::m_offset)
                ->Field("list", &Subject::m_list)
                ->Field("names", &Subject::m_names)
                ->Field("offsets", &Subject::m_offsets)
                ->Field("table", &Subject::m_table)
                ->Field("byName", &Subject::m_byName)
                ->Field("set", &Subject::m_set);
            VQ::EditContext* edit = serialize.CreateEditContext();
            edit->Class<Offset>("Offset", "")->DataElement(0, &Offset::m_x, "X", "");
            // Display names here are load-bearing. The group opened as "Numbers" lasts until the
            // ClassElement with an empty name, so Count is reached as "Numbers|Count" while Secret
            // has no prefix. The checks in the entry point compare against these literal paths, so
            // renaming or regrouping an element without changing them makes a check stop matching,
            // or apply to a container it was meant to skip.
            edit->Class<Subject>("Subject", "")
                ->DataElement(0, &Subject::m_speed, "Speed", "")
                ->Attribute(VQ::AttributeId(ReadOnlyId), true)
                ->ClassElement(VqToolsFramework::InstanceDataHierarchy::GroupId, "Numbers")
                ->DataElement(0, &Subject::m_precise, "Precise", "")
                ->DataElement(0, &Subject::m_count, "Count", "")
                ->ClassElement(VqToolsFramework::InstanceDataHierarchy::GroupId, "")
                ->DataElement(0, &Subject::m_secret, "Secret", "")
                ->Attribute(VQ::AttributeId(Visibility::AttributeId), Visibility::Hide)
                ->DataElement(0, &Subject::m_byte, "Byte", "")
                ->DataElement(0, &Subject::m_small, "Small", "")
                ->DataElement(0, &Subject::m_big, "Big", "")
                ->DataElement(0, &Subject::m_huge, "Huge", "", "Enormous")
                ->DataElement(0, &Subject::m_enabled, "Enabled", "")
                ->DataElement(0, &Subject::m_label, "Label", "")
                ->DataElement(0, &Subject::m_mode, "Mode", "")
                ->DataElement(0, &Subject::m_offset, "Offset", "")
                ->DataElement(0, &Subject::m_list, "List", "")
                ->DataElement(0, &Subject::m_names, "Names", "")
                ->DataElement(0, &Subject::m_offsets, "Offsets", "")
                ->DataElement(0, &Subject::m_table, "Table", "")
                ->DataElement(0, &Subject::m_byName, "ByName", "")
                ->DataElement(0, &Subject::m_set, "Set", "");
        }
        // Members are constructed in declaration order and before the constructor body, so this
        // has to stay above m_app for the dictionary to exist when reflection starts.
        NameDictionaryFirst m_names;
        VqTest::ReflectionApplicationStub m_app;
    };

    // Turns the input into operation fields. Reads past the end yield zeros or shorter text
    // instead of failing, so an operation cut off by the end of the input still runs with complete
    // arguments.
    class Reader
    {
    public:
        Reader(const std::uint8_t* data, std::size_t size)
            : m_data(data)
            , m_size(size)
        {
        }
        bool AtEnd() const { return m_offset >= m_size; }
        // The offset moves only while bytes remain, so it cannot pass m_size.
        std::uint8_t Byte() { return m_offset < m_size ? m_data[m_offset++] : 0; }
        std::uint64_t Word()
        {
            std::uint64_t word = 0;
            for (int i = 0; i < 8; ++i)
            {
                // The first byte read ends up most significant: six zero bytes followed by 01 02
                // give 258. If only a single byte 01 is left, it lands in the top byte and the
                // other seven are zero.
                word = word << 8 | Byte();
            }
            return word;
        }
        //! Up to 16 bytes of the input as text.
        std::string Text()
        {
            // The length byte is reduced to 0 through 16, then cut to what remains: a byte of 20
            // asks for 3 characters, and with 2 left the text has 2.
            const std::size_t wanted = Byte() % 17;
            const std::size_t length = std::min(wanted, m_size - std::min(m_offset, m_size));
            std::string text(reinterpret_cast<const char*>(m_data + m_offset), length);
            m_offset += length;
            return text;
        }

    private:
        const std::uint8_t* m_data;
        std::size_t m_size;
        std::size_t m_offset = 0;
    };

    //! A value of the kind the byte picks, made from the word's bits.
    VQStd::any MakeValue(std::uint8_t kind, std::uint64_t bits, Reader& reader)
    {
        // The same word is seen both ways, copied with memcpy so that every bit pattern can occur
        // without breaking aliasing rules. The double uses all 64 bits and the float the low 32:
        // 0x3F800000 gives the float 1.0, but a tiny denormal as a double.
        double asDouble = 0;
        std::memcpy(&asDouble, &bits, sizeof(asDouble));
        float asFloat = 0;
        const std::uint32_t low = static_cast<std::uint32_t>(bits);
        std::memcpy(&asFloat, &low, sizeof(asFloat));
        switch (kind % 16)
        {
        case 0: return VQStd::any();
        case 1: return VQStd::any(static_cast<int>(bits));
        case 2: return VQStd::any(static_cast<long long>(bits));
        case 3: return VQStd::any(static_cast<unsigned long long>(bits));
        case 4: return VQStd::any(asFloat);
        case 5: return VQStd::any(asDouble);
        case 6: return VQStd::any(std::numeric_limits<double>::quiet_NaN());
        case 7: return VQStd::any((bits & 1) ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity());
        case 8: return VQStd::any((bits & 1) != 0);
        case 9: return VQStd::any(VQStd::string(reader.Text().c_str()));
        // Text comes from the reader, not from the word, so this kind consumes further bytes after
        // the eight already read and shifts where the next field starts. Going through c_str()
        // ends the text at its first zero byte.
        case 10: return VQStd::any(static_cast<unsigned char>(bits));
        // The narrow kinds keep just the low bits: 300 becomes 44 here.
        case 11: return VQStd::any(static_cast<signed char>(bits));
        case 12: return VQStd::any(static_cast<unsigned short>(bits));
        case 13: return VQStd::any(Offset{ asFloat });
        // Reaches beyond float's range and, for larger words, double's: 5 gives 5e300, which is
        // still finite, while a magnitude above about 1.8e8 overflows to infinity.
        case 14: return VQStd::any(static_cast<double>(static_cast<long long>(bits)) * 1e300);
        // Small whole floats from 0 to 6, which the raw bit patterns would seldom produce.
        default: return VQStd::any(static_cast<float>(static_cast<int>(bits % 7)));
        }
    }

    // A refused count reads as 0, the same as an empty container. An edit that reports success on
    // a path whose count is refused therefore fails the checks on growth and shrinkage, since 0 is
    // seen before and after.
    unsigned long long Count(PropertyTreeEditor& editor, const std::string& path)
    {
        auto count = editor.GetContainerCount(path);
        return count.IsSuccess() ? VQStd::any_cast<unsigned long long>(count.GetValue()) : 0;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::QuietTrace trace;
    // Built on the first call and kept for the life of the process, so all inputs share one
    // reflection while each gets its own Subject.
    static Reflected* reflected = new Reflected();
    (void)reflected;

    // The editor is given this object's address, so the object is declared first and outlives it.
    Subject subject;
    PropertyTreeEditor editor(&subject, VQ::VqTypeInfo<Subject>::Uuid());
    VQStd::vector<VQStd::string> paths = editor.BuildPathsList();
    Reader reader(data, size);
    // The cap bounds the work for one input. An operation without text takes 20 bytes, so 64 of
    // them use 1280 and anything after that is ignored. Steps build on each other, because they
    // all edit the same subject.
    for (int step = 0; step < 64 && !reader.AtEnd(); ++step)
    {
        const std::uint8_t code = reader.Byte();
        const std::uint8_t pathByte = reader.Byte();
        // 0xFF reads a free-form path that may name nothing; other bytes wrap around the current
        // list, so with 20 paths a byte of 45 picks index 5.
        const std::string path = pathByte == 0xFF ? reader.Text() : std::string(paths[pathByte % paths.size()].c_str());
        const std::uint8_t keyKind = reader.Byte();
        // Key and value are read for every code, even those that use neither, which keeps the
        // field order the same for all operations.
        const VQStd::any key = MakeValue(keyKind, reader.Word(), reader);
        const std::uint8_t valueKind = reader.Byte();
        const VQStd::any value = MakeValue(valueKind, reader.Word(), reader);
        switch (code % 16)
        {
        case 0:
        {
            const bool written = editor.SetProperty(path, value).IsSuccess();
            // Only an int written to one of the two int properties is compared, since no
            // conversion between types is involved there. A failed read after a successful write
            // counts as a mismatch too.
            if (written && value.has_value() && value.type() == typeid(int) && (path == "Numbers|Count" || path == "Secret"))
            {
                auto read = editor.GetProperty(path);
                if (!read.IsSuccess() || VQStd::any_cast<int>(read.GetValue()) != VQStd::any_cast<int>(value))
                {
                    __builtin_trap(); // an int written to an int property reads back otherwise
                }
            }
            break;
        }
        case 1: editor.GetProperty(path); break;
        case 2: editor.CompareProperty(path, value); break;
        case 3: editor.HasAttribute(path, reader.Text()); break;
        case 4: editor.GetPropertyType(path); break;
        case 5: editor.IsContainer(path); break;
        case 6: editor.GetContainerCount(path); break;
        case 7: editor.ResetContainer(path); break;
        case 8:
        case 9:
        case 10:
        {
            const unsigned long long before = Count(editor, path);
            const bool changed = code % 16 == 8 ? editor.AppendContainerItem(path, value).IsSuccess()
                : code % 16 == 9                ? editor.AddContainerItem(path, key, value).IsSuccess()
                                                : editor.RemoveContainerItem(path, key).IsSuccess();
            const unsigned long long after = Count(editor, path);
            // Set, Table and ByName hold one entry per key, so a key already present need not
            // raise their count. They are left out of this check but not of the removal check
            // below.
            if (changed && code % 16 != 10 && after != before + 1 && path != "Set" && path != "Table" && path != "ByName")
            {
                __builtin_trap(); // a sequence that took an item did not grow by one
            }
            // Adding to the later count avoids subtracting from an unsigned zero: going from 3 to
            // 2 passes, and a removal reported on a count of 0 traps.
            if (changed && code % 16 == 10 && after + 1 != before)
            {
                __builtin_trap(); // a container that gave up an item did not shrink by one
            }
            break;
        }
        case 11: editor.UpdateContainerItem(path, key, value); break;
        case 12: editor.GetContainerItem(path, key); break;
        case 13:
            // The low bit of the key kind doubles as the switch. The list is rebuilt straight away
            // so that later steps pick from paths made under the new setting.
            editor.SetVisibleEnforcement((keyKind & 1) != 0);
            paths = editor.BuildPathsList();
            // Path selection takes a remainder by the list's size, so an empty list has to end the
            // run here.
            if (paths.empty())
            {
                return 0;
            }
            break;
        case 14: editor.BuildPathsListWithTypes(); break;
        default:
        {
            // A copy edits the same object through its own map.
            PropertyTreeEditor copy = editor;
            copy.SetProperty(path, value);
            break;
        }
        }
    }
    return 0;
}
