/*
 * Exposes math functions, Uuid, a random generator, Crc32 and the interpolation modes to scripts
 * through a behavior context. Small wrappers give the library calls plain signatures that can be
 * bound by address, and ReflectMathScript runs the registration functions one after another. Where
 * a plain signature is not enough, such as two results, optional arguments or arguments of several
 * types, a function taking a ScriptDataContext is attached as an override and reads the arguments
 * itself. Those overrides share the wrappers' helpers, so both routes agree on hashing and on sine
 * and cosine.
 */
#include <VqCore/Math/MathScriptReflection.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/MathApprox.h>
#include <VqCore/Math/NumberConversion.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace VQ
{
    // Overloads picked by the type_identity argument give this type its id and name without
    // touching the type itself. The id is fixed text, so it stays the same between runs and
    // builds.
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<InterpolationMode>)
    {
        // A function-local static, so the text is parsed on the first call and later calls copy
        // the result.
        static const Uuid s_id = Uuid::CreateString("{3095F41E-C2C6-474A-BB05-68B228097626}");
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<InterpolationMode>) { return TypeNameString("InterpolationMode"); }

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<SimpleLcgRandom>)
    {
        static const Uuid s_id = Uuid::CreateString("{52BD3FA7-C15D-41FA-BC85-0FD4D310F688}");
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<SimpleLcgRandom>) { return TypeNameString("SimpleLcgRandom"); }

    namespace
    {
        namespace Attr = Script::Attributes;

        // Serves both as the script property FloatEpsilon and as the absolute tolerance in
        // LerpInverse; changing it changes both.
        constexpr float FloatEpsilon = 1.1920929e-7f;
        constexpr float Pi = 3.1415927f;

        const Attr::ScopeFlags CommonScope = Attr::ScopeFlags::Common;
        const Attr::ExcludeFlags ListAndDocumentation = Attr::ExcludeFlags::ListAndDocumentation;

        float DegToRad(float degrees) { return degrees * Pi / 180.0f; }
        float RadToDeg(float radians) { return radians * 180.0f / Pi; }
        float Sin(float x) { return std::sin(x); }
        float Cos(float x) { return std::cos(x); }
        float Tan(float x) { return std::tan(x); }
        float ArcSin(float x) { return std::asin(x); }
        float ArcCos(float x) { return std::acos(x); }
        float ArcTan(float x) { return std::atan(x); }
        float ArcTan2(float y, float x) { return std::atan2(y, x); }
        float Ceil(float x) { return std::ceil(x); }
        float Floor(float x) { return std::floor(x); }
        // Halves go away from zero whatever the rounding mode: 2.5 gives 3 and -2.5 gives -3.
        float Round(float x) { return std::round(x); }
        float Sqrt(float x) { return std::sqrt(x); }
        float Pow(float x, float y) { return std::pow(x, y); }
        // Goes by the sign bit, so the result is not 0 for a zero: 0.0 gives 1 and -0.0 gives -1.
        float Sign(float x) { return std::signbit(x) ? -1.0f : 1.0f; }
        // A comparison with NaN is false, so b comes back when either argument is NaN: Min(NaN, 1)
        // is 1 but Min(1, NaN) is NaN. Max behaves the same way.
        float Min(float a, float b) { return a < b ? a : b; }
        float Max(float a, float b) { return a > b ? a : b; }
        // t is not clamped, so values outside 0 to 1 extrapolate: Lerp(2, 10, 0.25) is 4 and
        // Lerp(2, 10, 1.5) is 14.
        float Lerp(float a, float b, float t) { return a + (b - a) * t; }
        // Undoes Lerp: LerpInverse(2, 10, 4) is 2 / 8 = 0.25, and a value outside the ends gives a
        // result outside 0 to 1. Ends within FloatEpsilon of each other return 0 to avoid dividing
        // by almost nothing; the tolerance is absolute, so the ends 0 and 1e-8 count as equal.
        float LerpInverse(float a, float b, float value) { return std::fabs(a - b) <= FloatEpsilon ? 0.0f : (value - a) / (b - a); }
        // min is tested first and so wins for a value below it even if the bounds are swapped:
        // Clamp(5, 10, 0) is 10. A NaN value fails both tests and passes through unchanged.
        float Clamp(float value, float min, float max) { return value < min ? min : (max < value ? max : value); }
        bool IsEven(int value) { return (value & 1) == 0; }
        // Tests the low bit, which also holds for negative numbers; value % 2 == 1 would miss -3,
        // whose remainder is -1.
        bool IsOdd(int value) { return (value & 1) != 0; }
        // The remainder takes the dividend's sign, as a - trunc(a / b) * b would; fmod is exact
        // where that product rounds away the remainder (1e10 mod 3).
        float Mod(float a, float b) { return std::fmod(a, b); }
        // Returns through references, which suits C++ callers. Scripts go through
        // MathGetSinCosGeneric, which calls this and hands back two results.
        void GetSinCos(float angle, float& sine, float& cosine) { MathApprox::SinCos(angle, sine, cosine); }
        // The tolerance is absolute and inclusive: a difference equal to it still counts as close.
        // With a NaN anywhere the comparison is false. Scripts that leave the tolerance out get
        // the default given at registration, about 1.19e-7.
        bool IsClose(double a, double b, double tolerance) { return tolerance >= std::fabs(a - b); }
        float Abs(float x) { return std::fabs(x); }
        // A zero divisor is not caught here; under IEEE arithmetic it gives an infinity, or NaN
        // for 0 / 0.
        float DivideByNumber(float source, float divisor) { return source / divisor; }

        //! The CRC-32 of the lower-cased text; 0 for a null or empty text.
        Crc32 TextCrc(const char* text) { return text && *text ? Crc32(text, std::strlen(text), true) : Crc32(); }

        VQStd::string UuidToString(const Uuid& id) { return id.ToString<VQStd::string>(); }
        bool UuidLessThan(const Uuid& self, const Uuid& other) { return self < other; }
        bool UuidEqual(const Uuid& self, const Uuid& other) { return self == other; }
        Uuid UuidClone(const Uuid& id) { return id; }
        bool UuidIsNull(const Uuid& id) { return id.IsNull(); }
        // A null text is turned into an empty view, because a string_view must not be built from a
        // null pointer. UuidCreateName does the same.
        Uuid UuidCreateString(const char* text) { return Uuid::CreateString(text ? std::string_view(text) : std::string_view()); }
        Uuid UuidCreateName(const char* text) { return Uuid::CreateName(text ? std::string_view(text) : std::string_view()); }

        u32 Crc32Value(const Crc32* crc) { return static_cast<u32>(*crc); }
        VQStd::string Crc32ToString(const Crc32& crc)
        {
            // The text takes 10 characters and a terminator, so 16 bytes are enough for any 32-bit
            // value. Padding keeps the width constant: 255 becomes 0x000000ff.
            char buffer[16];
            std::snprintf(buffer, sizeof(buffer), "0x%08x", static_cast<u32>(crc));
            return VQStd::string(buffer);
        }
        bool Crc32Equal(const Crc32& self, Crc32 other) { return static_cast<u32>(self) == static_cast<u32>(other); }
        Crc32 Crc32Clone(const Crc32& crc) { return crc; }
        void Crc32Add(Crc32& crc, const char* text)
        {
            // A null or empty text leaves the checksum as it was. Otherwise the text is added with
            // the same lower-casing flag as in TextCrc, and without its terminating zero.
            if (text && *text)
            {
                crc.Add(text, std::strlen(text), true);
            }
        }
        // Replaces the checksum rather than extending it, unlike Crc32Add; a null or empty text
        // resets it to a default Crc32.
        void Crc32SetString(Crc32* crc, const char* text) { *crc = TextCrc(text); }

        void ReflectMathGlobals(BehaviorContext& context)
        {
            // The unary plus turns the lambda into a plain function pointer. The null setter makes
            // the property read-only.
            context.Property("FloatEpsilon", +[]() { return FloatEpsilon; }, nullptr);

            using Overrides1 = VQStd::array<BehaviorParameterOverrides, 1>;
            using Overrides2 = VQStd::array<BehaviorParameterOverrides, 2>;
            using Overrides3 = VQStd::array<BehaviorParameterOverrides, 3>;
            // An Attribute call belongs to the entry just before it in the chain: the first two
            // describe the class, the later ones the method above them. Inserting a method between
            // another method and its attributes would therefore move the attributes to the wrong
            // one.
            context.Class<MathGlobals>("Math")
                ->Attribute(Attr::Scope, CommonScope)
                ->Attribute(Attr::Module, "math")
                ->Method("DegToRad", &DegToRad, nullptr, Overrides1{ BehaviorParameterOverrides("Degrees") })
                ->Method("RadToDeg", &RadToDeg, nullptr, Overrides1{ BehaviorParameterOverrides("Radians") })
                ->Method("Sin", &Sin)
                ->Method("Cos", &Cos)
                ->Method("Tan", &Tan)
                ->Method("ArcSin", &ArcSin)
                ->Method("ArcCos", &ArcCos)
                ->Method("ArcTan", &ArcTan)
                ->Method("ArcTan2", &ArcTan2)
                ->Method("Ceil", &Ceil)
                ->Method("Floor", &Floor)
                ->Method("Round", &Round)
                ->Method("Sqrt", &Sqrt)
                ->Method("Pow", &Pow)
                ->Method("Sign", &Sign)
                ->Method("Min", &Min)
                ->Method("Max", &Max)
                ->Method("Lerp", &Lerp, nullptr,
                    Overrides3{ BehaviorParameterOverrides("a"), BehaviorParameterOverrides("b"), BehaviorParameterOverrides("t") })
                ->Attribute(Attr::ToolTip, "Returns a linear interpolation between two values 'a' and 'b'")
                ->Method("LerpInverse", &LerpInverse, nullptr,
                    Overrides3{ BehaviorParameterOverrides("a"), BehaviorParameterOverrides("b"), BehaviorParameterOverrides("value") })
                ->Attribute(Attr::ToolTip, "Returns a value t where Lerp(a,b,t)==value (or 0 if a==b)")
                ->Method("Clamp", &Clamp)
                ->Method("IsEven", &IsEven)
                ->Method("IsOdd", &IsOdd, nullptr, Overrides1{ BehaviorParameterOverrides("Value") })
                ->Method("Mod", &Mod)
                ->Method("GetSinCos", &GetSinCos)
                ->Attribute(Attr::ExcludeFrom, ListAndDocumentation)
                ->Attribute(Attr::MethodOverride, &Internal::MathGetSinCosGeneric)
                ->Method("IsClose", &IsClose, nullptr, BehaviorMakeDefaultValues(1.1920928955078125e-07))
                ->Method("Abs", &Abs)
                ->Method("Divide By Number", &DivideByNumber, nullptr,
                    Overrides2{ BehaviorParameterOverrides("Source", "The source value gets divided."),
                        BehaviorParameterOverrides("Divisor", "The value that divides Source.") })
                ->Attribute(Attr::ExplicitOverload, ExplicitOverloadInfo("Divide By Number (/)", "Math"))
                ->Attribute(Attr::OperatorOverride, Attr::OperatorType::Div)
                ->Attribute(Attr::OverloadArgumentGroup, OverloadArgumentGroupInfo({ "DivideGroup", "" }, { "DivideGroup" }));
        }

        void ReflectUuid(BehaviorContext& context)
        {
            // Two constructor overrides are registered: one gets the script's arguments, the other
            // takes just the storage and builds a default Uuid in place. CreateString keeps its
            // one-argument function and adds UuidCreateStringGeneric as an override, since scripts
            // may pass a length as well.
            context.Class<Uuid>("Uuid")
                ->Attribute(Attr::Scope, CommonScope)
                ->Attribute(Attr::Module, "math")
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->Attribute(Attr::ConstructorOverride, &Internal::ScriptUuidConstructor)
                ->Attribute(Attr::GenericConstructorOverride, +[](Uuid* id) { ::new (static_cast<void*>(id)) Uuid(); })
                ->Method("ToString", &UuidToString)
                ->Attribute(Attr::Operator, Attr::OperatorType::ToString)
                ->Method("LessThan", &UuidLessThan)
                ->Attribute(Attr::Operator, Attr::OperatorType::LessThan)
                ->Attribute(Attr::ExcludeFrom, ListAndDocumentation)
                ->Method("Equal", &UuidEqual)
                ->Attribute(Attr::Operator, Attr::OperatorType::Equal)
                ->Method("Clone", &UuidClone)
                ->Attribute(Attr::ExcludeFrom, ListAndDocumentation)
                ->Method("IsNull", &UuidIsNull)
                ->Method("Create", &Uuid::Create)
                ->Attribute(Attr::ExcludeFrom, ListAndDocumentation)
                ->Method("CreateNull", &Uuid::CreateNull)
                ->Attribute(Attr::ExcludeFrom, ListAndDocumentation)
                ->Method("CreateString", &UuidCreateString)
                ->Attribute(Attr::MethodOverride, &Internal::UuidCreateStringGeneric)
                ->Attribute(Attr::ExcludeFrom, ListAndDocumentation)
                ->Method("CreateName", &UuidCreateName)
                ->Attribute(Attr::ExcludeFrom, ListAndDocumentation)
                ->Method("CreateRandom", &Uuid::CreateRandom);
        }

        void ReflectRandom(BehaviorContext& context)
        {
            // Unlike Uuid and Crc32 below, this class gets no common scope, module or value
            // storage attribute.
            context.Class<SimpleLcgRandom>("Random")
                ->Attribute(Attr::ExcludeFrom, ListAndDocumentation)
                ->Attribute(Attr::ConstructorOverride, &Internal::ScriptRandomConstructor)
                ->Method("SetSeed", &SimpleLcgRandom::SetSeed, nullptr, VQStd::array<BehaviorParameterOverrides, 1>{ BehaviorParameterOverrides("Seed") })
                ->Method("GetRandom", &SimpleLcgRandom::GetRandom)
                ->Method("GetRandomFloat", &SimpleLcgRandom::GetRandomFloat);
        }

        void ReflectCrc32(BehaviorContext& context)
        {
            // Of the two properties, value has no setter and stringValue has no getter: a script
            // reads the number and assigns a text to be hashed. CreateCrc32 uses TextCrc, as the
            // script constructor does for a string, so both give the same checksum for the same
            // text.
            context.Class<Crc32>()
                ->Attribute(Attr::Scope, CommonScope)
                ->Attribute(Attr::Module, "math")
                ->Attribute(Attr::ExcludeFrom, ListAndDocumentation)
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->Attribute(Attr::ConstructorOverride, &Internal::ScriptCrc32Constructor)
                ->ConstructorWithClass<Crc32, const VQStd::string&>()
                ->Property("value", &Crc32Value, nullptr)
                ->Method("ToString", &Crc32ToString)
                ->Attribute(Attr::Operator, Attr::OperatorType::ToString)
                ->Method("Equal", &Crc32Equal)
                ->Attribute(Attr::Operator, Attr::OperatorType::Equal)
                ->Attribute(Attr::ExcludeFrom, ListAndDocumentation)
                ->Method("Clone", &Crc32Clone)
                ->Attribute(Attr::ExcludeFrom, ListAndDocumentation)
                ->Method("Add", &Crc32Add)
                ->Attribute(Attr::MethodOverride, &Internal::Crc32AddGeneric)
                ->Attribute(Attr::ExcludeFrom, ListAndDocumentation)
                ->Property("stringValue", nullptr, &Crc32SetString)
                ->Method("CreateCrc32", &TextCrc, nullptr,
                    VQStd::array<BehaviorParameterOverrides, 1>{ BehaviorParameterOverrides("", "String to compute to Crc32") });
        }

        void ReflectInterpolationMode(BehaviorContext& context)
        {
            // The enumerators are registered one by one, so a new mode stays unknown to scripts
            // until it is added here.
            context.Class<InterpolationMode>()
                ->Attribute(Attr::ExcludeFrom, ListAndDocumentation)
                ->Enum<InterpolationMode::NoInterpolation>("NoInterpolation")
                ->Attribute(Attr::ClassConstantValue, true)
                ->Enum<InterpolationMode::LinearInterpolation>("LinearInterpolation")
                ->Attribute(Attr::ClassConstantValue, true);
        }
    } // namespace

    namespace Internal
    {
        // Entry point for MathReflect, which calls it when the context is a behavior context.
        void ReflectMathScript(BehaviorContext& context)
        {
            ReflectMathGlobals(context);
            ReflectUuid(context);
            ReflectRandom(context);
            ReflectCrc32(context);
            ReflectInterpolationMode(context);
        }

        void MathGetSinCosGeneric(ScriptDataContext& dc)
        {
            float angle = 0.0f;
            dc.ReadArg(0, angle);
            float sine = 0.0f;
            float cosine = 0.0f;
            GetSinCos(angle, sine, cosine);
            // The push order is the order in which the script receives the results: sine first,
            // then cosine. Swapping the lines would silently swap the values in scripts.
            dc.PushResult(sine);
            dc.PushResult(cosine);
        }

        // self points to raw storage, so a default Uuid is built there before the arguments are
        // looked at. Each early return then leaves a constructed object, and the final assignment
        // has a live one to write to.
        void ScriptUuidConstructor(Uuid* self, ScriptDataContext& dc)
        {
            ::new (static_cast<void*>(self)) Uuid();
            // No argument, or more than one, quietly keeps the default Uuid; a single argument
            // that is not a string also keeps it, but with a warning.
            if (dc.GetNumArguments() != 1)
            {
                return;
            }
            if (!dc.IsString(0))
            {
                VQ_Warning("Script", false, "You should provide only 1 string containing the Uuid in allowed formats!");
                return;
            }
            const char* text = nullptr;
            dc.ReadArg(0, text);
            *self = Uuid::CreateString(std::string_view(text ? text : "", text ? std::strlen(text) : 0));
        }

        void UuidCreateStringGeneric(ScriptDataContext& dc)
        {
            const int count = dc.GetNumArguments();
            // Returning without a PushResult leaves the script with no result from this call, both
            // for a wrong count and for the wrong types below.
            if (count != 1 && count != 2)
            {
                return;
            }
            // The second argument is examined just when there are two, so a call with the text
            // alone is not rejected for lacking a number.
            if (!dc.IsString(0) || (count == 2 && !dc.IsNumber(1)))
            {
                VQ_Warning("Script", false,
                    "CreateString can have one parameter (null terminated string) or two parameters string and stringLength "
                    "CreateString(string 'uuid', number stringLen = 0)!");
                return;
            }
            const char* text = nullptr;
            dc.ReadArg(0, text);
            std::size_t length = text ? std::strlen(text) : 0;
            if (count == 2)
            {
                u32 requested = 0;
                // The requested length can shorten the text but not extend it: of 38 characters, a
                // request for 36 parses the first 36 and a request for 100 parses the 38 there
                // are.
                dc.ReadArg(1, requested);
                // Never past the script's text.
                length = requested < length ? requested : length;
            }
            dc.PushResult(Uuid::CreateString(std::string_view(text ? text : "", length)));
        }

        // The generator is constructed with its default seed before anything is checked, so it is
        // usable whichever path is taken. SetSeed runs just for a single argument that converts to
        // u64.
        void ScriptRandomConstructor(SimpleLcgRandom* self, ScriptDataContext& dc)
        {
            ::new (static_cast<void*>(self)) SimpleLcgRandom();
            if (dc.GetNumArguments() != 1)
            {
                return;
            }
            float seed = 0.0f;
            // A seed no 64-bit unsigned integer holds (NaN, negative, too large) is no seed either.
            const NumberConversion::Checked<u64> whole = dc.IsNumber(0) && dc.ReadArg(0, seed)
                ? NumberConversion::ToInteger<u64>(seed)
                : NumberConversion::Checked<u64>::Failure();
            // Empty when the argument is not a number, could not be read or does not fit u64; the
            // three cases share one warning and keep the default seed.
            if (!whole)
            {
                VQ_Warning("Script", false, "You should provde only 1 number containing the random seed!");
                return;
            }
            self->SetSeed(whole.GetValue());
        }

        // Builds a default Crc32 in the raw storage, then tries the first argument as a text, as
        // another Crc32 and as a number, in that order. An argument that fits none of them leaves
        // the default in place, without a warning; further arguments are ignored.
        void ScriptCrc32Constructor(Crc32* self, ScriptDataContext& dc)
        {
            ::new (static_cast<void*>(self)) Crc32();
            if (dc.GetNumArguments() < 1)
            {
                return;
            }
            // Tested before the number, so a text made of digits such as "123" is hashed as text
            // and not taken as the value 123.
            if (dc.IsString(0))
            {
                const char* text = nullptr;
                dc.ReadArg(0, text);
                *self = TextCrc(text);
                return;
            }
            const Crc32* other = nullptr;
            // Both the outcome of the read and the pointer are checked, so a null is not
            // dereferenced and falls through to the number test.
            if (dc.ReadArg(0, other) && other)
            {
                *self = *other;
                return;
            }
            if (dc.IsNumber(0))
            {
                u32 value = 0;
                // A number goes to the Crc32 constructor as a u32, without passing through the
                // text hashing of TextCrc.
                dc.ReadArg(0, value);
                *self = Crc32(value);
            }
        }

        void Crc32AddGeneric(Crc32* self, ScriptDataContext& dc)
        {
            // Anything but a string in first place leaves the checksum unchanged and gives no
            // warning. Crc32Add deals with a null or empty text.
            if (dc.GetNumArguments() >= 1 && dc.IsString(0))
            {
                const char* text = nullptr;
                dc.ReadArg(0, text);
                Crc32Add(*self, text);
            }
        }
    } // namespace Internal
} // namespace VQ
